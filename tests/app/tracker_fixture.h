// A tracker on a scripted timeline with a hand-moved clock, a log in a private
// folder and a recorder of the sounds played.
#pragma once

#include <gtest/gtest.h>

#include <QList>
#include <QSignalSpy>
#include <memory>

#include "app/connection_tracker.h"
#include "log/zu_log.h"
#include "platform/scripted_link_source.h"
#include "settings/options.h"
#include "test_support.h"
#include "util/clock.h"
#include "util/message_lookup.h"

namespace orvane::test {

class TrackerTest : public testing::Test {
  protected:
    // 10 March 2024, 10:00:00.
    static TDateTime StartTime() { return EncodeDateTime(2024, 3, 10, 10, 0, 0); }

    TrackerTest()
        : Dir(NewTempDir(QStringLiteral("tracker"))),
          Clock(StartTime()),
          Source(Clock),
          Log(Dir + QStringLiteral("/orvane.txt"), Clock, &Options) {
        MakeTracker();
    }

    // A new tracker on the same source, log and state file: the program started again.
    void MakeTracker() {
        Tracker.reset();
        Tracker = std::make_unique<TConnectionTracker>(
            Source, Log, Options, Clock, Messages, [this](int event) { Sounds.append(event); },
            StateFile());
        Written = std::make_unique<QSignalSpy>(Tracker.get(), &TConnectionTracker::RecordWritten);
    }

    void Script(const char* text) {
        ASSERT_TRUE(Source.LoadText(QString::fromUtf8(text)))
            << Source.Errors().join(u'\n').toStdString();
    }

    // A poll at the script's time now (unless one ran at this moment), then one
    // each tick until (and at) the moment.
    void PollUntil(double seconds, qint64 tickMs = 1000) {
        if (LastPollMs != Source.ElapsedMs()) Poll();
        while (Source.ElapsedMs() + tickMs <= qint64(seconds * 1000)) {
            Clock.AdvanceMs(tickMs);
            Poll();
        }
    }
    void Poll() {
        Tracker->PollConnections();
        LastPollMs = Source.ElapsedMs();
    }
    void Advance(double seconds) { Clock.AdvanceSeconds(seconds); }

    QString StateFile() const { return Dir + QStringLiteral("/orvane.sav"); }
    QByteArray LogFileBytes() const { return ReadFile(Log.FileName()); }
    const TLogRecord& Record(int i) const { return *Log.Records().at(i); }
    TRasConnection& Connection(int i) const { return Tracker->Connection(i); }

    QString Dir;
    TManualClock Clock;
    TScriptedLinkSource Source;
    TOptions Options;
    TMessageTable Messages;
    TZuLog Log;
    QList<int> Sounds;
    std::unique_ptr<TConnectionTracker> Tracker;
    std::unique_ptr<QSignalSpy> Written;
    qint64 LastPollMs = -1;
};

}  // namespace orvane::test
