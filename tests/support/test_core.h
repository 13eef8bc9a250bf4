// A program core for tests of windows: scripted links (none unless a script
// is given), a hand-moved clock and a player that records.
#pragma once

#include <QCoreApplication>
#include <memory>

#include "app/orvane_core.h"
#include "platform/scripted_link_source.h"
#include "test_support.h"
#include "util/clock.h"

namespace orvane::test {

// The files of a core that keeps everything in home, its settings in
// home/Orvane.conf, with the languages of the source tree.
inline TCoreFiles HomeCoreFiles(const QString& home) {
    return TCoreFiles{home, home + QStringLiteral("/Orvane.conf"),
                      SourceDataDir() + QStringLiteral("/language"),
                      home + QStringLiteral("/unsaved.txt")};
}

// Ticks a second apart, each with the notifications it queued, up to the
// script's time.
inline void TickUntil(TOrvaneCore& core, const TScriptedLinkSource& script, TManualClock& clock,
                      int seconds) {
    while (script.ElapsedMs() < qint64(seconds) * 1000) {
        core.Loop().Tick();
        QCoreApplication::processEvents();
        clock.AdvanceMs(1000);
    }
}

struct TTestCore {
    explicit TTestCore(const QString& script = QString(),
                       TDateTime start = EncodeDateTime(2024, 3, 13, 12, 0, 0))
        : Clock(start) {
        auto source = std::make_unique<TScriptedLinkSource>(Clock);
        source->LoadText(script);
        Core = std::make_unique<TOrvaneCore>(std::move(source), Clock, Player);
    }
    TManualClock Clock;
    TRecordingSoundPlayer Player;
    std::unique_ptr<TOrvaneCore> Core;
};

}  // namespace orvane::test
