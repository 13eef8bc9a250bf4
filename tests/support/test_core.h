// A program core for tests of windows: scripted links (none unless a script
// is given), a hand-moved clock and a player that records.
#pragma once

#include <memory>

#include "app/orvane_core.h"
#include "platform/scripted_link_source.h"
#include "test_support.h"
#include "util/clock.h"

namespace orvane::test {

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
