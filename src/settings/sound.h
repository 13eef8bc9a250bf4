// The six sound events, their text form in the settings, and the call that
// plays one through the player the program gives (tests give one that records).
#pragma once

#include <QString>
#include <array>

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

class TMessageLookup;
class TSoundPlayer;

// The six sounds of the run, numbered by event, and the one way they play:
// through the player the list was given.
class TSounds {
  public:
    explicit TSounds(TSoundPlayer& player);
    static constexpr int Count = SoundCount;
    TSound& operator[](int event) { return Items[event]; }
    const TSound& operator[](int event) const { return Items[event]; }

    // Descriptions from the messages "Sound0" ... "Sound5".
    void SetDescriptions(const TMessageLookup& messages);
    // Sound<n> of the section "Options"; a missing or empty value gives the default.
    void Load(TSettingsStore& store);
    // Writes Sound0 ... Sound5; stops at the first value that cannot be written
    // and answers false then.
    bool Save(TSettingsStore& store) const;

    // Plays the event's sound and returns at once; a sound still playing stops.
    // Nothing happens for a number outside 0..5, a disabled sound or one without
    // a file; a file that is missing gives the beep instead.
    void PlayEventSound(int event);
    void Beep();

  private:
    TSoundPlayer& Player;
    std::array<TSound, SoundCount> Items;
};

}  // namespace orvane
