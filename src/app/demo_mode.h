// "orvane --demo": the whole program on the built-in timeline of scripted
// links, in folders of its own, so the user's log and options stay untouched.
#pragma once

#include <QString>

namespace orvane {

inline constexpr char DemoArgument[] = "--demo";

// QDir::tempPath() + "/orvane-demo-<uid>", as the temporary folder is before
// PrepareDemoEnvironment changes it.
QString DemoFolder();

// Must run before anything reads the home folder, the settings or the
// temporary folder. Points ORVANE_HOME at the demo folder (whatever it was),
// XDG_CONFIG_HOME at its "config" (the demo's own settings file) and TMPDIR at
// its "tmp". The demo's instance socket has a name of its own (TSingleInstance),
// so it neither blocks nor is blocked by a running Orvane.
// A demo folder that is not a private folder of this user (another user made
// it first, or it is a link) is not used: a fresh one is made beside it.
// Returns the folder used; empty when none could be made (the environment is
// then left alone and the demo must not start).
QString PrepareDemoEnvironment();

}  // namespace orvane
