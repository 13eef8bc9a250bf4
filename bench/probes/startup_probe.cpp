// The program's start as main() makes it, on the offscreen platform: prints the
// milliseconds from the start of the event loop to the end of the first tick.
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <cstdio>
#include <memory>

#include "app/orvane_core.h"
#include "app/orvane_main_form.h"
#include "platform/sound_player.h"
#include "platform/system_clock.h"
#include "platform/system_link_source.h"
#include "util/paths.h"

using namespace orvane;

namespace {
class TSilentPlayer : public TSoundPlayer {
  public:
    void Play(const QString&) override {}
    void Beep() override {}
};
}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    SeedHomeFolder();
    const TSystemClock clock;
    TSilentPlayer player;
    TOrvaneCore core(std::make_unique<TSystemLinkSource>(QStringLiteral("/")), clock, player);
    TOrvaneMainForm form(core);
    form.show();
    QElapsedTimer running;
    QObject::connect(&core.Loop(), &TPollLoop::FirstTickDone, &app, [&] {
        std::printf("%.3f\n", double(running.nsecsElapsed()) / 1e6);
        std::fflush(stdout);
        app.exit(0);  // the main window refuses a plain close
    });
    form.StartPolling();
    running.start();
    return app.exec();
}
