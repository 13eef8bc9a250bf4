// The program's sound player: one QSoundEffect for every event, so a new sound
// stops the one still playing. Built into orvane_sound, which only the
// program links.
#pragma once

#include <QPointer>
#include <functional>

#include "platform/sound_player.h"

class QSoundEffect;

namespace orvane {

class TMultimediaSoundPlayer : public TSoundPlayer {
  public:
    // beep: the desktop's bell (the terminal bell when empty).
    explicit TMultimediaSoundPlayer(std::function<void()> beep = {});
    ~TMultimediaSoundPlayer() override;

    void Play(const QString& fileName) override;
    void Beep() override;

  private:
    static constexpr int LoadTimeoutMs = 2000;
    std::function<void()> BeepFunction;
    QPointer<QSoundEffect> Effect;
    quint64 Started = 0;
};

}  // namespace orvane
