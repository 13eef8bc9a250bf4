// The six sound events, their text form in the settings, and the call that
// plays one. The player and the beep are hooks, so tests hear nothing and see
// what would have played.
#pragma once

#include <QString>
#include <array>
#include <functional>

namespace orvane {

class TSettingsStore;

enum TSoundEvent : int {
    SndClick = 0,
    SndReminder = 1,
    SndConnect = 2,
    SndDisconnect = 3,
    SndDrop = 4,
    SndRestriction = 5,
};
inline constexpr int SoundCount = 6;

struct TSound {
    bool Enabled = true;
    QString FileName;
    QString Description;  // shown on the options page, in the current language
};

// "1!" or "0!" followed directly by the file name.
QString SoundToText(const TSound& sound);
// Never fails. Words split at "!" (runs count as one, no empty words): word 1
// "1" enables, word 2 is the file; without a file the sound is disabled.
void SoundFromText(TSound& sound, const QString& text);
// "1!" and the absolute path of the event's file in the data folder; empty for
// a number outside 0..5.
QString DefaultSoundText(int event);

// The program-wide list: exactly six sounds, numbered by event.
class TSounds {
  public:
    TSounds();
    static constexpr int Count = SoundCount;
    TSound& operator[](int event) { return Items[event]; }
    const TSound& operator[](int event) const { return Items[event]; }

    // Descriptions from the messages "Sound0" ... "Sound5".
    void SetDescriptions();
    // Sound<n> of the section "Options"; a missing or empty value gives the default.
    void Load(TSettingsStore& store);
    // Writes Sound0 ... Sound5; stops at the first value that cannot be written
    // and answers false then.
    bool Save(TSettingsStore& store) const;

  private:
    std::array<TSound, SoundCount> Items;
};

TSounds& Sounds();

// Plays the event's sound and returns at once; a sound still playing stops.
// Nothing happens for a number outside 0..5, a disabled sound or one without a
// file; a file that is missing or cannot be played gives the beep instead.
void PlayEventSound(int event);

// What actually plays a wave file.
class TSoundPlayer {
  public:
    virtual ~TSoundPlayer() = default;
    // Starts the file and returns at once, replacing a sound still playing.
    virtual void Play(const QString& fileName) = 0;
};
// Installs a player (not owned); nullptr restores the real one. Returns the
// previously installed one (nullptr for the real one).
TSoundPlayer* SetSoundPlayer(TSoundPlayer* player);

// The desktop's plain beep. Without a handler (no window system yet) it writes
// the bell character to standard error.
void Beep();
using TBeepHandler = std::function<void()>;
TBeepHandler SetBeepHandler(TBeepHandler handler);

}  // namespace orvane
