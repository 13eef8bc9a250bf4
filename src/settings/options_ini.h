// LoadIni and SaveIni: every option between the store and TOptions, with the
// places where the price rules, restriction rules and sounds plug in.
#pragma once

#include <functional>

namespace orvane {

class TOptions;
class TSettingsStore;

// Each list adds its own load and save; a hook left empty is passed over (and
// a list without a save hook keeps what the store holds for it).
struct TIniHooks {
    // Reads Price<i> for i below PriceCount; adds one to *step per value read.
    std::function<void(TSettingsStore&, int* step)> LoadPriceRules;  // step 200, 201, ...
    std::function<void(TSettingsStore&)> LoadRestRules;              // step 300
    std::function<void(TSettingsStore&)> LoadSounds;                 // step 600
    // Write Price<k> (k counting the written rules only) and PriceCount, and
    // answer k; a negative answer or an exception is a failure.
    std::function<int(TSettingsStore&)> SavePriceRules;
    std::function<int(TSettingsStore&)> SaveRestRules;  // Rest<j>, RestCount
    std::function<bool(TSettingsStore&)> SaveSounds;    // false is a failure
    std::function<void()> TotalsRequested;              // after the price rules were read
    // SaveIni's failure signal: the desktop's beep.
    std::function<void()> Beep;
};

// The numbered value names beyond the written ones are removed up to this number.
inline constexpr int StaleRuleLimit = 100;

// Loads in numbered steps through the setters, so change handlers run; writes
// "Options.LoadIni: <step>" to the diagnostic log when it ends (0 when it
// completed) and passes a failure on, after that line, to the caller.
void LoadIni(TSettingsStore& store, TOptions& options, const TIniHooks& hooks = {});
// Writes everything, to disk once at the end; a failure stops the saving and
// beeps. Returns false then.
bool SaveIni(TSettingsStore& store, const TOptions& options, const TIniHooks& hooks = {});

}  // namespace orvane
