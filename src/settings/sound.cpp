#include "settings/sound.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSoundEffect>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <cstdio>

#include "settings/settings_store.h"
#include "util/message_lookup.h"
#include "util/numbers.h"
#include "util/paths.h"

namespace orvane {

namespace {

const char* const SoundNames[SoundCount] = {"click",      "reminder", "connect",
                                            "disconnect", "drop",     "restriction"};

// Words of a stored value: runs of "!" are one separator, so no word is empty.
QStringList SplitWords(const QString& text) { return text.split(u'!', Qt::SkipEmptyParts); }

// A wave file starts with a RIFF (or big-endian RIFX) header naming WAVE.
bool LooksLikeWave(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray head = file.read(12);
    return head.size() == 12 && (head.startsWith("RIFF") || head.startsWith("RIFX")) &&
           head.mid(8, 4) == "WAVE";
}

// QSoundEffect plays asynchronously; one effect for every event, so a new sound
// stops the one still playing. It lives under the application object, which
// tears it down before the audio system goes.
class TEffectPlayer : public TSoundPlayer {
  public:
    void Play(const QString& fileName) override {
        if (!QCoreApplication::instance() || !LooksLikeWave(fileName)) {
            Beep();
            return;
        }
        if (!Effect) {
            Effect = new QSoundEffect(QCoreApplication::instance());
            QObject::connect(Effect, &QSoundEffect::statusChanged, Effect,
                             [effect = Effect.data()] {
                                 if (effect->status() == QSoundEffect::Error) Beep();
                             });
        }
        Effect->stop();
        const QUrl url = QUrl::fromLocalFile(fileName);
        if (Effect->source() == url && Effect->status() == QSoundEffect::Error) {
            Beep();  // the same unplayable file once more: no new status will come
            return;
        }
        Effect->setSource(url);
        Effect->play();
        // A damaged file can leave the effect loading for ever without an error.
        const quint64 started = ++Started;
        QTimer::singleShot(LoadTimeoutMs, Effect, [this, started] {
            if (started != Started || !Effect) return;
            const QSoundEffect::Status status = Effect->status();
            if (status == QSoundEffect::Loading || status == QSoundEffect::Null) {
                Effect->stop();
                Beep();
            }
        });
    }

  private:
    static constexpr int LoadTimeoutMs = 2000;
    QPointer<QSoundEffect> Effect;
    quint64 Started = 0;
};

TSoundPlayer*& InstalledPlayer() {
    static TSoundPlayer* player = nullptr;
    return player;
}

TSoundPlayer& Player() {
    static TEffectPlayer real;
    return InstalledPlayer() ? *InstalledPlayer() : real;
}

TBeepHandler& BeepHandler() {
    static TBeepHandler handler;
    return handler;
}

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

TSounds::TSounds() = default;

void TSounds::SetDescriptions() {
    for (int n = 0; n < Count; ++n) Items[n].Description = Message(SoundKey(n));
}

void TSounds::Load(TSettingsStore& store) {
    for (int n = 0; n < Count; ++n) {
        QString text = store.ReadText(QStringLiteral("Options"), SoundKey(n), QString());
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

TSounds& Sounds() {
    static TSounds sounds;
    return sounds;
}

void PlayEventSound(int event) {
    if (event < 0 || event >= SoundCount) return;
    const TSound& sound = Sounds()[event];
    if (!sound.Enabled || sound.FileName.isEmpty()) return;
    if (!QFileInfo(sound.FileName).isFile()) {
        Beep();
        return;
    }
    Player().Play(sound.FileName);
}

TSoundPlayer* SetSoundPlayer(TSoundPlayer* player) {
    TSoundPlayer* previous = InstalledPlayer();
    InstalledPlayer() = player;
    return previous;
}

void Beep() {
    if (BeepHandler()) {
        BeepHandler()();
        return;
    }
    std::fputs("\a", stderr);
    std::fflush(stderr);
}

TBeepHandler SetBeepHandler(TBeepHandler handler) {
    TBeepHandler previous = std::move(BeepHandler());
    BeepHandler() = std::move(handler);
    return previous;
}

}  // namespace orvane
