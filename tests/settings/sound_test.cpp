/*
 * Checks the text form of a sound setting, a flag and a path joined by "!", the wave files shipped
 * with the program, and the list that plays sounds for events. The first tests work on lone TSound
 * values and files on disk. The later ones give a TSounds list a recording player, so what would
 * be heard is compared as paths and a count of beeps. The last takes the list through a settings
 * store and back, in that same text form.
 */
#include "settings/sound.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QStringList>

#include "platform/sound_player.h"
#include "settings/settings_store.h"
#include "test_support.h"
#include "util/message_lookup.h"
#include "util/paths.h"

using namespace orvane;

namespace {

struct TTextCase {
    const char* Text;
    bool Enabled;
    const char* FileName;
};

TEST(SoundText, Reading) {
    // Word 1 is the flag and word 2 the path, and being enabled takes both a flag of 1 and a path:
    // "2!/a.wav" still yields /a.wav but stays off.
    const TTextCase cases[] = {
        {"1!/snd/click.wav", true, "/snd/click.wav"},
        {"0!C:\\a.wav", false, "C:\\a.wav"},
        {"1!", false, ""},                       // no file: disabled
        {"1!!C:\\a.wav", true, "C:\\a.wav"},     // a run of "!" is one separator
        {"!C:\\a.wav", false, ""},               // the path becomes word 1
        {"1!C:\\x!y.wav", true, "C:\\x"},        // "!" in a name does not survive
        {" 1 ! /a b.wav \t", true, "/a b.wav"},  // words are trimmed
        {"", false, ""},
        {"2!/a.wav", false, "/a.wav"},
        {"!!!", false, ""},
    };
    for (const auto& c : cases) {
        TSound s;
        // The text holds no description, so reading one must leave this field as it was.
        s.Description = QStringLiteral("kept");
        SoundFromText(s, QString::fromUtf8(c.Text));
        EXPECT_EQ(s.Enabled, c.Enabled) << c.Text;
        EXPECT_EQ(s.FileName, QString::fromUtf8(c.FileName)) << c.Text;
        EXPECT_EQ(s.Description, QStringLiteral("kept"));
    }
}

TEST(SoundText, WritingReadsBack) {
    for (bool enabled : {true, false}) {
        TSound s;
        s.Enabled = enabled;
        s.FileName = QStringLiteral("/home/u/Музыка/ding.wav");
        const QString text = SoundToText(s);
        EXPECT_EQ(text, (enabled ? QStringLiteral("1!") : QStringLiteral("0!")) + s.FileName);
        TSound back;
        SoundFromText(back, text);
        EXPECT_EQ(back.Enabled, enabled);
        EXPECT_EQ(back.FileName, s.FileName);
    }
}

TEST(SoundText, DefaultsAreAbsolutePathsOfTheShippedFiles) {
    // One name for each index below SoundCount, in index order, as names[n] is read with no bounds
    // check.
    const char* names[] = {"click", "reminder", "connect", "disconnect", "drop", "restriction"};
    for (int n = 0; n < SoundCount; ++n) {
        const QString text = DefaultSoundText(n);
        ASSERT_TRUE(text.startsWith(QStringLiteral("1!"))) << qPrintable(text);
        const QString file = text.mid(2);
        EXPECT_TRUE(QFileInfo(file).isAbsolute()) << qPrintable(file);
        EXPECT_TRUE(file.endsWith(QStringLiteral("sounds/") + QLatin1String(names[n]) +
                                  QStringLiteral(".wav")));
        EXPECT_TRUE(QFileInfo(file).isFile()) << qPrintable(file);
    }
    EXPECT_EQ(DefaultSoundText(-1), QString());
    EXPECT_EQ(DefaultSoundText(6), QString());
}

// The shipped files are what QSoundEffect plays everywhere: plain PCM WAV,
// 16-bit mono at 22050 Hz, short.
TEST(SoundFiles, ShippedWavesArePlainShortPcm) {
    for (const char* name : {"click", "reminder", "connect", "disconnect", "drop", "restriction"}) {
        const QByteArray wav = test::ReadFile(test::SourceDataDir() + QStringLiteral("/sounds/") +
                                              QLatin1String(name) + QStringLiteral(".wav"));
        SCOPED_TRACE(name);
        // The fixed offsets below need a whole 44-byte header, and a shorter file must stop the
        // test before they read past its end.
        ASSERT_GE(wav.size(), 44);
        // Wave numbers are little-endian. The bytes 22 56 (hex) give 0x22 | 0x56 << 8 = 0x5622 =
        // 22050; the uint8_t casts keep a byte above 0x7F from turning negative and filling the
        // upper bits.
        auto u16 = [&](int at) { return uint16_t(uint8_t(wav[at]) | uint8_t(wav[at + 1]) << 8); };
        auto u32 = [&](int at) { return uint32_t(u16(at)) | uint32_t(u16(at + 2)) << 16; };
        EXPECT_EQ(wav.left(4), QByteArray("RIFF"));
        EXPECT_EQ(wav.mid(8, 8), QByteArray("WAVEfmt "));
        EXPECT_EQ(u16(20), 1);  // PCM
        EXPECT_EQ(u16(22), 1);  // mono
        EXPECT_EQ(u32(24), 22050u);
        EXPECT_EQ(u16(34), 16);
        // The data chunk directly after the format chunk makes offset 40 its size in bytes.
        EXPECT_EQ(wav.mid(36, 4), QByteArray("data"));
        // Mono 16-bit samples take two bytes, so 22050 bytes of data last 0.5 seconds.
        const double seconds = u32(40) / (22050.0 * 2);
        EXPECT_GT(seconds, 0.01);
        EXPECT_LE(seconds, 1.0);
    }
}

// Records what would play and every beep; sets the six sounds to known values.
using TRecordingPlayer = test::TRecordingSoundPlayer;

class PlaySound : public ::testing::Test {
  protected:
    void SetUp() override {
        // Four bytes will do as nothing decodes them, but the file has to exist: a missing one
        // beeps.
        Wav = test::WriteFile(test::NewTempDir() + QStringLiteral("/a.wav"), "RIFF");
        for (int n = 0; n < SoundCount; ++n) SoundFromText(List[n], QStringLiteral("1!") + Wav);
    }
    void PlayEventSound(int event) { List.PlayEventSound(event); }

    // Player stands before List because List is built from it, and members are built in order of
    // declaration.
    TRecordingPlayer Player;
    TSounds List{Player};
    QString Wav;
};

TEST_F(PlaySound, PlaysTheEventsFile) {
    // A file of its own for one event shows that both the choice of file and the order of playing
    // are right.
    List[SndConnect].FileName =
        test::WriteFile(test::NewTempDir() + QStringLiteral("/c.wav"), "RIFF");
    PlayEventSound(SndConnect);
    PlayEventSound(SndClick);
    EXPECT_EQ(Player.Played, (QStringList{List[SndConnect].FileName, Wav}));
    EXPECT_EQ(Player.Beeps, 0);
}

TEST_F(PlaySound, SilentCases) {
    // Each of these two breaks one condition only: the first keeps its path, the second its
    // enabled flag. Neither may beep, unlike a missing file.
    List[SndDrop].Enabled = false;
    List[SndReminder].FileName.clear();
    for (int event : {-1, SoundCount, int(SndDrop), int(SndReminder), 1000, INT32_MIN})
        PlayEventSound(event);
    EXPECT_TRUE(Player.Played.isEmpty());
    EXPECT_EQ(Player.Beeps, 0);
}

TEST_F(PlaySound, MissingFileBeeps) {
    List[SndRestriction].FileName = Wav + QStringLiteral(".gone");
    PlayEventSound(SndRestriction);
    EXPECT_TRUE(Player.Played.isEmpty());
    EXPECT_EQ(Player.Beeps, 1);
}

TEST(Sounds, DescriptionsFromMessages) {
    TMessageTable messages;
    for (int n = 0; n < SoundCount; ++n)
        messages.Set(QStringLiteral("Sound%1").arg(n), QStringLiteral("text of Sound%1").arg(n));
    TRecordingPlayer player;
    TSounds sounds(player);
    sounds.SetDescriptions(messages);
    for (int n = 0; n < SoundCount; ++n)
        EXPECT_EQ(sounds[n].Description, QStringLiteral("text of Sound") + QString::number(n));
}

TEST(Sounds, LoadUsesDefaultsForMissingOrEmptyValuesAndSaveWritesThemBack) {
    TSettingsStore store(test::NewTempDir() + QStringLiteral("/o.ini"));
    store.WriteText(QStringLiteral("Options"), QStringLiteral("Sound0"),
                    QStringLiteral("0!/x/click.wav"));
    store.WriteText(QStringLiteral("Options"), QStringLiteral("Sound1"), QString());
    store.WriteText(QStringLiteral("Options"), QStringLiteral("Sound5"), QStringLiteral("1!"));
    TRecordingPlayer player;
    TSounds sounds(player);
    sounds.Load(store);
    EXPECT_FALSE(sounds[0].Enabled);
    EXPECT_EQ(sounds[0].FileName, QStringLiteral("/x/click.wav"));
    // Sound1 was stored empty and 2 to 4 were never stored; both cases must end at the default.
    for (int n : {1, 2, 3, 4}) {
        TSound def;
        SoundFromText(def, DefaultSoundText(n));
        EXPECT_TRUE(sounds[n].Enabled);
        EXPECT_EQ(sounds[n].FileName, def.FileName);
    }
    // A stored "1!" is kept as the user left it: disabled, no file.
    EXPECT_FALSE(sounds[5].Enabled);
    EXPECT_TRUE(sounds[5].FileName.isEmpty());

    ASSERT_TRUE(sounds.Save(store));
    EXPECT_EQ(store.ReadText(QStringLiteral("Options"), QStringLiteral("Sound0"), QString()),
              QStringLiteral("0!/x/click.wav"));
    EXPECT_EQ(store.ReadText(QStringLiteral("Options"), QStringLiteral("Sound2"), QString()),
              DefaultSoundText(2));
    // Loading "1!" turned the flag off for want of a path, so the flag written back is 0.
    EXPECT_EQ(store.ReadText(QStringLiteral("Options"), QStringLiteral("Sound5"), QString()),
              QStringLiteral("0!"));
}

}  // namespace
