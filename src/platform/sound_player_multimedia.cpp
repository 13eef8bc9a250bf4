#include "platform/sound_player_multimedia.h"

#include <QCoreApplication>
#include <QSoundEffect>
#include <QTimer>
#include <QUrl>

namespace orvane {

TMultimediaSoundPlayer::TMultimediaSoundPlayer(std::function<void()> beep)
    : BeepFunction(std::move(beep)) {}

// The effect lives under the application object, so a player that outlives
// the application leaves it to be torn down with it; otherwise it goes here,
// while the audio system is still up.
TMultimediaSoundPlayer::~TMultimediaSoundPlayer() { delete Effect.data(); }

void TMultimediaSoundPlayer::Beep() {
    if (BeepFunction)
        BeepFunction();
    else
        TerminalBell();
}

void TMultimediaSoundPlayer::Play(const QString& fileName) {
    // Qt 6.4's QSoundEffect never reports a damaged file, so the header is checked here.
    if (!QCoreApplication::instance() || !LooksLikeWave(fileName)) {
        Beep();
        return;
    }
    if (!Effect) {
        Effect = new QSoundEffect(QCoreApplication::instance());
        QObject::connect(Effect, &QSoundEffect::statusChanged, Effect, [this] {
            if (Effect && Effect->status() == QSoundEffect::Error) Beep();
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

}  // namespace orvane
