// The program's own sound player, on Qt Multimedia: what it refuses before
// touching audio. Whether a good file is heard depends on the machine's audio.
#include <gtest/gtest.h>

#include "platform/sound_player_multimedia.h"
#include "test_support.h"

using namespace orvane;

namespace {

TEST(SoundPlayer, TellsWaveFilesByTheirHeader) {
    const QString dir = test::NewTempDir();
    const struct {
        QByteArray Bytes;
        bool Wave;
    } cases[] = {
        {QByteArray("RIFF\x24\0\0\0WAVEfmt ", 16), true},
        {QByteArray("RIFX\x24\0\0\0WAVEfmt ", 16), true},  // big-endian
        {QByteArray("RIFF\x24\0\0\0AVI LIST", 16), false},
        {QByteArray("RIFF"), false},  // cut short
        {QByteArray("plain text, no sound at all"), false},
    };
    int n = 0;
    for (const auto& c : cases) {
        const QString file = test::WriteFile(dir + QStringLiteral("/%1.wav").arg(n++), c.Bytes);
        EXPECT_EQ(LooksLikeWave(file), c.Wave) << c.Bytes.constData();
    }
    EXPECT_FALSE(LooksLikeWave(dir + QStringLiteral("/missing.wav")));
}

TEST(SoundPlayer, AFileThatIsNoWaveBeepsAtOnce) {
    int beeps = 0;
    TMultimediaSoundPlayer player([&] { ++beeps; });
    player.Play(test::WriteFile(test::NewTempDir() + QStringLiteral("/t.wav"), "plain text"));
    EXPECT_EQ(beeps, 1);
    player.Play(QStringLiteral("/no/such/file.wav"));
    EXPECT_EQ(beeps, 2);
}

}  // namespace
