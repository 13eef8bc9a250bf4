// LoadIni and SaveIni: every option between the store and TOptions, with the
// places where the price rules, restriction rules and sounds plug in.
#pragma once

#include <functional>

namespace orvane {

class TOptions;
class TSettingsStore;

// Each list adds its own load and save; the steps that bring them fill these in.
struct TIniHooks {
    std::function<void(TSettingsStore&, int* step)> LoadPriceRules;  // step 200, 201, ...
    std::function<void(TSettingsStore&)> LoadRestRules;              // step 300
    std::function<void(TSettingsStore&)> LoadSounds;                 // step 600
    std::function<void(TSettingsStore&)> SavePriceRules;             // writes Price<k>, PriceCount
    std::function<void(TSettingsStore&)> SaveRestRules;              // writes Rest<j>, RestCount
    std::function<void(TSettingsStore&)> SaveSounds;
    std::function<void()> TotalsRequested;  // after the price rules were read
};

// Loads in numbered steps; writes "Options.LoadIni: <step>" to the diagnostic log
// when it ends, and passes a failure on (after the line) to the caller.
void LoadIni(TSettingsStore& store, TOptions& options, const TIniHooks& hooks = {});
// Writes everything; a failure stops the saving and beeps. Returns false then.
bool SaveIni(TSettingsStore& store, const TOptions& options, const TIniHooks& hooks = {});

}  // namespace orvane
