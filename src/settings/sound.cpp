/*
 * Turns six event sounds into settings text and back, and plays them through the player the list
 * was given. Load reads one value per event, puts the default text in place of an empty one and
 * parses the result into the slot with the event's number; Save formats the same slots again.
 * PlayEventSound looks only at the slots, so Load has to run first: a fresh slot is enabled but
 * has no file and stays silent. The player is held by reference and must outlive the list.
 */
#include "settings/sound.h"

#include <QFileInfo>
#include <QStringList>

#include "platform/sound_player.h"
#include "settings/settings_store.h"
#include "util/message_lookup.h"
#include "util/numbers.h"
#include "util/paths.h"

namespace orvane {

namespace {

// Indexed by event number, so the order must match TSoundEvent: event 4 gives "sounds/drop.wav".
const char* const SoundNames[SoundCount] = {"click",      "reminder", "connect",
                                            "disconnect", "drop",     "restriction"};

// Words of a stored value: runs of "!" are one separator, so no word is empty.
QStringList SplitWords(const QString& text) { return text.split(u'!', Qt::SkipEmptyParts); }

QString SoundKey(int event) { return QStringLiteral("Sound") + QString::number(event); }

}  // namespace

QString SoundToText(const TSound& sound) {
    return (sound.Enabled ? QStringLiteral("1!") : QStringLiteral("0!")) + sound.FileName;
}

void SoundFromText(TSound& sound, const QString& text) {
    const QStringList words = SplitWords(text);
    sound.Enabled = !words.isEmpty() && TrimBlanks(words[0]) == QLatin1String("1");
    sound.FileName = words.size() > 1 ? TrimBlanks(words[1]) : QString();
    if (sound.FileName.isEmpty()) sound.Enabled = false;
}

QString DefaultSoundText(int event) {
    if (event < 0 || event >= SoundCount) return QString();
    const QString file = DataFile(QStringLiteral("sounds/") + QLatin1String(SoundNames[event]) +
                                  QLatin1String(".wav"));
    return QStringLiteral("1!") + QFileInfo(file).absoluteFilePath();
}

TSounds::TSounds(TSoundPlayer& player) : Player(player) {}

void TSounds::SetDescriptions(const TMessageLookup& messages) {
    for (int n = 0; n < Count; ++n) Items[n].Description = messages.Message(SoundKey(n));
}

void TSounds::Load(TSettingsStore& store) {
    for (int n = 0; n < Count; ++n) {
        QString text = store.ReadText(QStringLiteral("Options"), SoundKey(n), QString());
        // A sound without a file is saved as "0!" or "1!", which is not empty, so this default
        // does not replace it.
        if (text.isEmpty()) text = DefaultSoundText(n);
        SoundFromText(Items[n], text);
    }
}

bool TSounds::Save(TSettingsStore& store) const {
    for (int n = 0; n < Count; ++n)
        if (!store.WriteText(QStringLiteral("Options"), SoundKey(n), SoundToText(Items[n])))
            return false;
    return true;
}

void TSounds::PlayEventSound(int event) {
    if (event < 0 || event >= SoundCount) return;
    const TSound& sound = Items[event];
    if (!sound.Enabled || sound.FileName.isEmpty()) return;
    // Tested at each play, so a file removed after Load leads to the beep.
    if (!QFileInfo(sound.FileName).isFile()) {
        Player.Beep();
        return;
    }
    Player.Play(sound.FileName);
}

void TSounds::Beep() { Player.Beep(); }

}  // namespace orvane
