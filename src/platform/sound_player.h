// What plays a wave file and rings the desktop's bell. The program gives the
// core its Qt Multimedia player (sound_player_multimedia.h); tests give one
// that records.
#pragma once

#include <QString>

namespace orvane {

class TSoundPlayer {
  public:
    virtual ~TSoundPlayer() = default;
    // Starts the file and returns at once, replacing a sound still playing. A
    // file that cannot be played gives the beep instead.
    virtual void Play(const QString& fileName) = 0;
    // The desktop's plain beep.
    virtual void Beep() = 0;
};

// The beep of a program without windows: the bell character on standard error.
void TerminalBell();

// Whether the file starts like a wave file (a RIFF or RIFX header naming WAVE).
bool LooksLikeWave(const QString& fileName);

}  // namespace orvane
