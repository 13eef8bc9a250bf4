/*
 * Turns a text script into link events and works out which links exist, with their states and
 * counters, at a given moment. Parse checks each line by itself, sorts the events by time and then
 * walks them to see that a link is present when an event names it. At replays that list from the
 * start on each call, merged with the caller's hang-ups, so it keeps nothing between calls and can
 * be asked for an earlier moment too. Counters are not stepped along: TLive describes each as a
 * straight line, which is evaluated when an event changes it and when the snapshot is taken.
 */
#include "platform/link_timeline.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <limits>

namespace orvane {

namespace {

// As milliseconds this is 1e12, which fits a qint64 with plenty of room.
constexpr double MaxSeconds = 1e9;
constexpr qint64 MaxBytes = 1000000000000000LL;  // a petabyte is plenty for a script

// Splits a line into words; '#' outside quotes ends it. False on an open quote.
bool SplitWords(const QString& line, QStringList* words) {
    // The words found before an open quote stay in the list, so the result has to be checked
    // before the list is used.
    words->clear();
    QString word;
    bool inWord = false;
    bool quoted = false;
    for (QChar c : line) {
        // Inside quotes spaces and '#' are plain characters. There is no escape, so a word cannot
        // contain a quote itself.
        if (quoted) {
            if (c == u'"')
                quoted = false;
            else
                word += c;
            continue;
        }
        if (c == u'#') break;
        // A carriage return counts as a space too, so lines ending in CR LF split the same way.
        if (c.isSpace()) {
            if (inWord) words->append(word);
            word.clear();
            inWord = false;
        } else if (c == u'"') {
            // Set at the opening quote already, so that "" yields an empty word instead of none.
            // Quoted and bare parts that touch make one word: a"b c"d becomes ab cd.
            inWord = true;
            quoted = true;
        } else {
            inWord = true;
            word += c;
        }
    }
    if (quoted) return false;
    if (inWord) words->append(word);
    return true;
}

bool IsDigits(const QString& s) {
    if (s.isEmpty()) return false;
    for (QChar c : s)
        if (c < u'0' || c > u'9') return false;
    return true;
}

bool ParseCount(const QString& s, qint64 max, qint64* out) {
    // Eighteen digits always fit a qint64, so the conversion cannot overflow. Leading zeros count
    // towards the length. A value above max is still written to out, so only a true result makes
    // out usable.
    if (!IsDigits(s) || s.size() > 18) return false;
    *out = s.toLongLong();
    return *out <= max;
}

bool ParseSeconds(const QString& s, qint64* ms) {
    // Digits are needed on both sides of the point: 1.5 gives 1500 ms, while .5, 5., -1 and 1e3
    // are refused.
    static const QRegularExpression form(QStringLiteral("^[0-9]+(\\.[0-9]+)?$"));
    if (!form.match(s).hasMatch()) return false;
    double v = s.toDouble();
    if (v > MaxSeconds) return false;
    *ms = qRound64(v * 1000.0);
    return true;
}

// A link while the timeline is replayed: its counters are base + delta *
// elapsed / span since T0, elapsed held at span when Bounded (a ramp).
struct TLive {
    TTimelineLink Link;
    qint64 T0 = 0;
    qint64 BaseTx = 0, BaseRx = 0;
    qint64 DeltaTx = 0, DeltaRx = 0;
    qint64 Span = 1;
    bool Bounded = true;

    // The counter at moment t, worked out from the start of the current stretch. With base 1000,
    // delta 4000 and span 2000, 500 ms after T0 it is 1000 + 4000 * 500 / 2000 = 2000. Span is a
    // divisor and must never be 0.
    qint64 Value(qint64 base, qint64 delta, qint64 t) const {
        qint64 elapsed = qMax<qint64>(0, t - T0);
        if (Bounded) elapsed = qMin(elapsed, Span);
        // The limits of a script allow a delta of 1e15 bytes over 1e12 ms; that product needs more
        // than 64 bits. Multiplying before dividing keeps the fraction of a span that has passed.
        __int128 v = __int128(base) + __int128(delta) * elapsed / Span;
        if (v < 0) return 0;
        if (v > std::numeric_limits<qint64>::max()) return std::numeric_limits<qint64>::max();
        return qint64(v);
    }
    // Ends the current stretch at t and makes the value reached there the new base, so a change of
    // rate causes no jump. Both bases must be computed before T0, the deltas and Span are reset,
    // since Value reads them.
    void Freeze(qint64 t) {
        BaseTx = Value(BaseTx, DeltaTx, t);
        BaseRx = Value(BaseRx, DeltaRx, t);
        T0 = t;
        DeltaTx = DeltaRx = 0;
        Span = 1;
        Bounded = true;
    }
};

}  // namespace

// The pointer leads into this snapshot's own list and is good only as long as that list is
// unchanged. Null means that no link has the handle at that moment.
const TTimelineLink* TTimelineSnapshot::Find(TLinkHandle handle) const& {
    for (const TTimelineLink& l : Links)
        if (l.Entry.Handle == handle) return &l;
    return nullptr;
}

// Returns true only when no line had an error. The events that passed the checks are kept in
// either case, so a script with a bad line can still be replayed without it.
bool TLinkTimeline::Parse(const QString& text) {
    EventList.clear();
    ErrorList.clear();
    QList<QPair<int, QString>> errors;  // by line, for the order of the messages
    const QStringList lines = text.split(u'\n');
    for (int n = 0; n < lines.size(); ++n) {
        const int lineNo = n + 1;
        // Only records the message; the code that calls it has to leave the line itself.
        auto fail = [&](const QString& why) { errors.append({lineNo, why}); };
        QStringList w;
        if (!SplitWords(lines[n], &w)) {
            fail(QStringLiteral("a quote is not closed"));
            continue;
        }
        if (w.isEmpty()) continue;
        TTimelineEvent e;
        e.Line = lineNo;
        if (!ParseSeconds(w[0], &e.TimeMs)) {
            fail(QStringLiteral("\"%1\" is not a time in seconds").arg(w[0]));
            continue;
        }
        if (w.size() < 2) {
            fail(QStringLiteral("no event after the time"));
            continue;
        }
        const QString verb = w[1].toLower();
        struct TVerb {
            const char* Name;
            TTimelineEvent::TKind Kind;
            int MinArgs, MaxArgs;  // after the verb
        };
        // The counts include the link handle. So appear takes 4 values (handle, entry name, device
        // type, device name) or 5 with a state, and ramp takes handle, two byte counts and a
        // duration. For fail the one value is the error code.
        static const TVerb verbs[] = {
            {"appear", TTimelineEvent::Appear, 4, 5},
            {"state", TTimelineEvent::State, 2, 2},
            {"error", TTimelineEvent::Error, 2, 2},
            {"counters", TTimelineEvent::Counters, 3, 3},
            {"ramp", TTimelineEvent::Ramp, 4, 4},
            {"rate", TTimelineEvent::Rate, 3, 3},
            {"disappear", TTimelineEvent::Disappear, 1, 1},
            {"fail", TTimelineEvent::Fail, 1, 1},
        };
        const TVerb* v = nullptr;
        for (const TVerb& candidate : verbs)
            if (verb == QLatin1String(candidate.Name)) v = &candidate;
        if (!v) {
            fail(QStringLiteral("unknown event \"%1\"").arg(w[1]));
            continue;
        }
        const QStringList a = w.mid(2);
        if (a.size() < v->MinArgs || a.size() > v->MaxArgs) {
            fail(QStringLiteral("\"%1\" takes %2 values, not %3")
                     .arg(verb, v->MinArgs == v->MaxArgs
                                    ? QString::number(v->MinArgs)
                                    : QStringLiteral("%1 or %2").arg(v->MinArgs).arg(v->MaxArgs))
                     .arg(a.size()));
            continue;
        }
        e.Kind = v->Kind;
        auto parseCode = [&](const QString& s, const char* what, int* out) {
            qint64 value = 0;
            // Capped at the largest int, so the cast below loses nothing.
            if (!ParseCount(s, std::numeric_limits<int>::max(), &value)) {
                fail(QStringLiteral("\"%1\" is not a valid %2").arg(s, QLatin1String(what)));
                return false;
            }
            *out = int(value);
            return true;
        };
        // A number is taken as it stands, even one the state table does not know; other text must
        // be a state name. Both 8192 and Connected give 8192, and a name with spaces needs quotes
        // in the script.
        auto parseState = [&](const QString& s, int* out) {
            if (IsDigits(s)) return parseCode(s, "state", out);
            *out = LinkStateByName(s);
            if (*out >= 0) return true;
            fail(QStringLiteral("\"%1\" is not a state").arg(s));
            return false;
        };
        auto parseBytes = [&](const QString& s, qint64* out) {
            if (ParseCount(s, MaxBytes, out)) return true;
            fail(QStringLiteral("\"%1\" is not a byte count").arg(s));
            return false;
        };
        // Handled before the handle is read, because this event belongs to the whole enumeration
        // and names no link.
        if (e.Kind == TTimelineEvent::Fail) {
            if (!parseCode(a[0], "error code", &e.Value)) continue;
            EventList.append(e);
            continue;
        }
        qint64 handle = 0;
        // The upper limit is the largest 32-bit value, so the cast to TLinkHandle keeps the
        // number.
        if (!ParseCount(a[0], 0xFFFFFFFFLL, &handle) || handle == 0) {
            fail(QStringLiteral("\"%1\" is not a link handle (1 to 4294967295)").arg(a[0]));
            continue;
        }
        e.Handle = TLinkHandle(handle);
        bool ok = true;
        switch (e.Kind) {
            case TTimelineEvent::Appear:
                e.EntryName = a[1];
                e.DeviceType = a[2];
                e.DeviceName = a[3];
                // The state of a link whose appear line names none.
                e.Value = LsConnectDevice;
                if (a.size() > 4) ok = parseState(a[4], &e.Value);
                break;
            case TTimelineEvent::State:
                ok = parseState(a[1], &e.Value);
                break;
            case TTimelineEvent::Error:
                ok = parseCode(a[1], "error code", &e.Value);
                break;
            case TTimelineEvent::Counters:
            case TTimelineEvent::Rate:
                // The && stops at the first bad count, so the line gets one message, not two.
                ok = parseBytes(a[1], &e.Tx) && parseBytes(a[2], &e.Rx);
                break;
            case TTimelineEvent::Ramp:
                ok = parseBytes(a[1], &e.Tx) && parseBytes(a[2], &e.Rx);
                if (ok && !ParseSeconds(a[3], &e.DurationMs)) {
                    fail(QStringLiteral("\"%1\" is not a duration in seconds").arg(a[3]));
                    ok = false;
                }
                break;
            default:
                break;
        }
        if (ok) EventList.append(e);
    }

    // Lines may come in any order; events of the same moment keep theirs.
    std::stable_sort(
        EventList.begin(), EventList.end(),
        [](const TTimelineEvent& a, const TTimelineEvent& b) { return a.TimeMs < b.TimeMs; });
    // Follows the links in time order, not in line order, so this must come after the sort. A
    // refused event does not change the set: after a second appear the first link simply goes on.
    // An appear line that was dropped above makes the later events of its link fail here as well.
    QSet<TLinkHandle> present;
    QList<TTimelineEvent> valid;
    for (const TTimelineEvent& e : EventList) {
        if (e.Kind != TTimelineEvent::Fail) {
            const bool isPresent = present.contains(e.Handle);
            if (e.Kind == TTimelineEvent::Appear && isPresent) {
                errors.append({e.Line, QStringLiteral("link %1 is already there").arg(e.Handle)});
                continue;
            }
            if (e.Kind != TTimelineEvent::Appear && !isPresent) {
                errors.append({e.Line, QStringLiteral("link %1 has not appeared").arg(e.Handle)});
                continue;
            }
            if (e.Kind == TTimelineEvent::Appear) present.insert(e.Handle);
            if (e.Kind == TTimelineEvent::Disappear) present.remove(e.Handle);
        }
        valid.append(e);
    }
    EventList = valid;
    // The messages of the second walk were added after those of the first; sorting by line mixes
    // them into the order of the script.
    std::stable_sort(errors.begin(), errors.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& e : errors)
        ErrorList.append(QStringLiteral("line %1: %2").arg(e.first).arg(e.second));
    return ErrorList.isEmpty();
}

bool TLinkTimeline::LoadFile(const QString& fileName) {
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly)) {
        // Drops the events of an earlier load, so a failed one does not leave the old script
        // running.
        EventList.clear();
        ErrorList = {QStringLiteral("%1: cannot be read (%2)").arg(fileName, f.errorString())};
        return false;
    }
    // A timeline is a few lines; a huge file is not one.
    const QByteArray bytes = f.read(4 * 1024 * 1024);
    bool ok = Parse(QString::fromUtf8(bytes));
    for (QString& e : ErrorList) e = fileName + QStringLiteral(", ") + e;
    return ok;
}

TTimelineSnapshot TLinkTimeline::At(qint64 ms,
                                    const QList<QPair<qint64, TLinkHandle>>& hangUps) const {
    // In order of appearance, which becomes the order of the snapshot.
    QList<TLive> live;
    QHash<TLinkHandle, int> appearances;
    int enumError = 0;
    auto find = [&live](TLinkHandle h) -> TLive* {
        for (TLive& l : live)
            if (l.Link.Entry.Handle == h) return &l;
        return nullptr;
    };
    auto remove = [&live](TLinkHandle h) {
        for (int i = 0; i < live.size(); ++i)
            if (live[i].Link.Entry.Handle == h) {
                live.removeAt(i);
                return;
            }
    };
    int i = 0, j = 0;
    // Merges two lists by time, each with its own index. EventList is sorted by Parse; hangUps
    // must come in ascending time, since the loop stops looking at a list when its next entry lies
    // after ms. Entries at exactly ms still count.
    while (true) {
        const bool eventDue = i < EventList.size() && EventList[i].TimeMs <= ms;
        const bool hangUpDue = j < hangUps.size() && hangUps[j].first <= ms;
        if (!eventDue && !hangUpDue) break;
        // A hang-up comes after the script's events of the same moment.
        if (hangUpDue && (!eventDue || hangUps[j].first < EventList[i].TimeMs)) {
            remove(hangUps[j].second);
            ++j;
            continue;
        }
        const TTimelineEvent& e = EventList[i++];
        if (e.Kind == TTimelineEvent::Fail) {
            // Holds until a later fail event replaces it, so "fail 0" ends the failure. The links
            // are replayed all the same.
            enumError = e.Value;
            continue;
        }
        if (e.Kind == TTimelineEvent::Appear) {
            remove(e.Handle);
            TLive l;
            l.Link.Entry.Handle = e.Handle;
            l.Link.Entry.EntryName = e.EntryName;
            l.Link.Entry.DeviceType = e.DeviceType;
            l.Link.Entry.DeviceName = e.DeviceName;
            // Each appearance is a link of its own, also under a handle used before.
            l.Link.Entry.Instance =
                QStringLiteral("script %1 %2").arg(e.Handle).arg(++appearances[e.Handle]);
            l.Link.State = e.Value;
            l.T0 = e.TimeMs;
            live.append(l);
            continue;
        }
        TLive* l = find(e.Handle);
        if (!l) continue;  // hung up before the script ended it
        switch (e.Kind) {
            case TTimelineEvent::State:
                l->Link.State = e.Value;
                break;
            case TTimelineEvent::Error:
                l->Link.Error = e.Value;
                break;
            case TTimelineEvent::Counters:
                // Freeze also clears the deltas, so a running ramp or rate ends here and the
                // counter rests at the new value.
                l->Freeze(e.TimeMs);
                l->BaseTx = e.Tx;
                l->BaseRx = e.Rx;
                break;
            case TTimelineEvent::Ramp:
                l->Freeze(e.TimeMs);
                // A ramp without length would make Span 0, so it sets the target at once.
                // Durations that round to 0 ms, such as 0.0004, come here too.
                if (e.DurationMs <= 0) {
                    l->BaseTx = e.Tx;
                    l->BaseRx = e.Rx;
                } else {
                    // The target is an absolute count, so the delta is what is still missing from
                    // the frozen base, and may be negative. Once Span has passed the value is
                    // exactly the target.
                    l->DeltaTx = e.Tx - l->BaseTx;
                    l->DeltaRx = e.Rx - l->BaseRx;
                    l->Span = e.DurationMs;
                }
                break;
            case TTimelineEvent::Rate:
                l->Freeze(e.TimeMs);
                l->DeltaTx = e.Tx;
                l->DeltaRx = e.Rx;
                // The deltas are bytes per second, and time runs in ms. Without the bound the
                // growth goes on past the first second: rate 1 800 3200 adds 18400 and 73600 bytes
                // in 23 seconds.
                l->Span = 1000;
                l->Bounded = false;
                break;
            case TTimelineEvent::Disappear:
                // The pointer l is no longer valid after this, so nothing may use it before the
                // next event.
                remove(e.Handle);
                break;
            default:
                break;
        }
    }
    TTimelineSnapshot s;
    s.EnumError = enumError;
    for (const TLive& l : live) {
        TTimelineLink link = l.Link;
        link.Tx = l.Value(l.BaseTx, l.DeltaTx, ms);
        link.Rx = l.Value(l.BaseRx, l.DeltaRx, ms);
        s.Links.append(link);
    }
    return s;
}

// The same syntax as a script file, to be run through Parse. The events of link 2 may stand after
// the later ones of link 1, because Parse sorts by time. Link 2 names no state when it appears and
// so starts as LsConnectDevice until 33 s.
QString DemoTimeline() {
    return QStringLiteral(R"(# Orvane demo: a dial-up call and a mobile link.
# The call dials for 12 seconds, holds the line while it authenticates,
# connects at 17 s, moves traffic in a few bursts and hangs up at 120 s.
0     appear 1 "Demo Dial-Up" modem ttyS0 "Connecting device"
12    state 1 "Start authenticating"
17    state 1 Connected
17    rate 1 800 3200
40    rate 1 2600 14000
70    rate 1 400 1500
90    rate 1 3100 22000
112   rate 1 150 600
120   disappear 1

# The mobile link comes up at 30 s, has no separate telephone phase,
# and stays with changing traffic.
30    appear 2 "Demo Mobile" wwan wwan0
33    state 2 Connected
33    rate 2 1500 9000
100   rate 2 6000 42000
160   rate 2 900 5000
240   rate 2 3500 26000
400   rate 2 700 3800
)");
}

}  // namespace orvane
