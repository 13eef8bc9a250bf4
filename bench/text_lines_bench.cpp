// A language file and a settings file that each hold one 10 MB line, against
// reading 10 MB of ordinary lines with the bounded reader, and against reading
// those two files the way the program did before lines had a limit.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <functional>

#include "lang/lng_list.h"
#include "settings/settings_store.h"
#include "util/crc.h"
#include "util/message_box.h"
#include "util/text_lines.h"

using namespace orvane;

namespace {

// 10 << 20 is 10,485,760 bytes. The one long line and the whole file of ordinary lines are both
// made to this size, so the ratio of their times compares equal amounts of input.
constexpr qsizetype LongLineBytes = 10 << 20;
// Time against reading as many bytes of ordinary lines; peak memory added.
constexpr double TargetRatio = 3.0;
constexpr double TargetPeakMb = 32.0;

using SteadyClock = std::chrono::steady_clock;

double SecondsSince(SteadyClock::time_point start) {
    return std::chrono::duration<double>(SteadyClock::now() - start).count();
}

// Finds the line that begins with the field, cuts the field off, trims the blanks and takes the
// first word. The field must carry its colon: with "VmRSS:" a line reading "VmRSS:   5120 kB"
// gives 5120. A file that does not open or a field that is not there gives -1.
long StatusKb(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qsizetype(qstrlen(field))).trimmed().split(' ').value(0).toLong();
    return -1;
}

// The most memory the step held at once beyond what was resident before, in
// MB; -1 when the kernel does not let the peak be reset.
double PeakMb(const std::function<void()>& step) {
    // Free heap pages go back to the kernel first. Otherwise memory freed by earlier steps would
    // still count as resident, and the step could reuse it without raising the peak.
    malloc_trim(0);
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    // Writing 5 here sets the kernel's peak resident size back to the present one. The file is
    // unbuffered so that the write happens at this call and a refusal shows in its result.
    if (!clear.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || clear.write("5", 1) != 1)
        return -1;
    clear.close();
    const long before = StatusKb("VmRSS:");
    step();
    const long peak = StatusKb("VmHWM:");
    // Both figures are in kB: 51200 before and a peak of 71680 give 20.0 MB.
    return before < 0 || peak < 0 ? -1 : double(peak - before) / 1024.0;
}

// Adds whole lines until the size is reached, so the result can run over by less than one line;
// the 100 spare bytes take that without a new allocation. A line has at least 46 bytes, so 10 MB
// needs fewer than 228,000 of them and i * 7919 stays within an int.
QByteArray OrdinaryLines(qsizetype size) {
    QByteArray bytes;
    bytes.reserve(size + 100);
    for (int i = 0; bytes.size() < size; ++i)
        bytes += "Key" + QByteArray::number(i) + "=An ordinary value of an ordinary line, " +
                 QByteArray::number(i * 7919) + "\n";
    return bytes;
}

// Builds the input files once in a temporary directory that goes away with the fixture. The
// settings are also kept in memory, because they are written afresh between loads.
struct TLongLineFixture {
    QTemporaryDir Dir;
    QString Ordinary;     // 10 MB of ordinary lines
    QString LanguageDir;  // one language file with a 10 MB line
    QString LanguageFile;
    QString SettingsFile;  // the settings with a 10 MB line
    QByteArray Settings;
    double OrdinarySeconds = -1;

    TLongLineFixture() {
        Ordinary = Dir.path() + QStringLiteral("/ordinary.txt");
        Write(Ordinary, OrdinaryLines(LongLineBytes));

        LanguageDir = Dir.path() + QStringLiteral("/language");
        QDir().mkpath(LanguageDir);
        LanguageFile = LanguageDir + QStringLiteral("/de.lng");
        QByteArray lng = "[Info]\nSign=DE\nTitle=Deutsch\n[Messages]\nMsgAllRecords=Alle\n";
        lng += "MsgNoManual=" + QByteArray(LongLineBytes, 'x') + "\n";
        lng += "[OrvaneMainForm]\n" + OrdinaryLines(4096);
        Write(LanguageFile, lng);
        // Stamped, so only the long line stands against it.
        const uint16_t crc = CrcOfTextFile(LanguageFile, CrcGenerator);
        // The sum was taken from the file on disk before it had a CRC line, and the line goes in
        // afterwards. LoadLanguageBefore compares the two on the stamped file.
        lng.replace("[Info]\n", QByteArray("[Info]\nCRC=" + QByteArray::number(crc) + "\n"));
        Write(LanguageFile, lng);

        SettingsFile = Dir.path() + QStringLiteral("/Orvane.conf");
        // A list value: the form that costs QSettings the most.
        QByteArray list;
        list.reserve(LongLineBytes);
        while (list.size() < LongLineBytes) list += "a,";
        // DropPeriod stands after the long line, so reading 45 shows that the reader got past that
        // line and went on.
        Settings = "[Options]\nStartUp=1\nKeepZero=0\nHotKey=" + list +
                   "\nDropPeriod=45\n[Main]\nLanguage=DE\n" + OrdinaryLines(2048);
        Write(SettingsFile, Settings);
    }
    static void Write(const QString& name, const QByteArray& bytes) {
        QFile file(name);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(bytes);
    }
    // The settings as they were, and no copy beside them yet.
    void RestoreSettings() {
        Write(SettingsFile, Settings);
        // The pattern wants a dot after "conf", so the settings file itself is not among the names
        // removed.
        for (const QString& name : QDir(Dir.path()).entryList({QStringLiteral("Orvane.conf.*")}))
            QFile::remove(Dir.path() + u'/' + name);
    }
    // The best of a few reads of the ordinary lines.
    double Ordinary10Mb() {
        // A negative value means not yet measured. Later calls return the first result, so every
        // ratio of a run is taken against the same figure.
        if (OrdinarySeconds >= 0) return OrdinarySeconds;
        for (int i = 0; i < 5; ++i) {
            const auto start = SteadyClock::now();
            ReadOrdinary();
            const double s = SecondsSince(start);
            // The least of five is kept because other work on the machine can only make a read
            // slower.
            if (OrdinarySeconds < 0 || s < OrdinarySeconds) OrdinarySeconds = s;
        }
        return OrdinarySeconds;
    }
    qsizetype ReadOrdinary() const {
        TTextLineReader reader(Ordinary);
        TTextLine line;
        qsizetype bytes = 0;
        if (reader.Open())
            while (reader.Next(&line)) bytes += line.Text.size();
        return bytes;
    }

    // True means the file was refused as expected: the scan succeeded and its first language is
    // marked invalid. The entry is looked at only after a successful scan.
    bool LoadLanguage() const {
        TLngList list(LanguageDir, QStringLiteral("*.lng"));
        return list.Scan() && !list.LanguageInfo(0)->Valid;
    }
    // What Scan did before: the whole file parsed on the check and again on the
    // final select, and summed in between.
    bool LoadLanguageBefore() const {
        bool valid = false;
        for (int pass = 0; pass < 2; ++pass) {
            QFile file(LanguageFile);
            if (!file.open(QIODevice::ReadOnly)) return false;
            const TIniText ini = TIniText::Parse(QString::fromUtf8(file.readAll()));
            if (pass == 0)
                valid = ParseCrcValue(ini.Value(QStringLiteral("Info"), QStringLiteral("CRC"))
                                          .value_or(QString())) ==
                        CrcOfTextFile(LanguageFile, CrcGenerator);
        }
        return valid;
    }
    // Both halves are needed: the value after the long line is read, and the long line's own key
    // is absent. The default of 0 keeps a missing DropPeriod from passing as 45.
    bool LoadSettings() const {
        TSettingsStore store(SettingsFile);
        return store.ReadInteger(QStringLiteral("Options"), QStringLiteral("DropPeriod"), 0) ==
                   45 &&
               !store.ValueExists(QStringLiteral("Options"), QStringLiteral("HotKey"));
    }
    bool LoadSettingsBefore() const {
        QSettings settings(SettingsFile, QSettings::IniFormat);
        return settings.value(QStringLiteral("Options/DropPeriod")).toInt() == 45;
    }
};

// Built on the first call and shared by the benchmarks, so the files are written once and the time
// of the ordinary lines is kept between them.
TLongLineFixture& Fixture() {
    static TLongLineFixture fixture;
    return fixture;
}

// Boxes are answered at once; the benchmark has no one to read them.
struct TQuietBoxes {
    TQuietBoxes() {
        Previous = SetMessageBoxHandler([](const TMessageBoxRequest&) { return int(IdOk); });
    }
    // Puts back the handler found at construction, so nested guards must end in the reverse order
    // of their making.
    ~TQuietBoxes() { SetMessageBoxHandler(Previous); }
    TMessageBoxHandler Previous;
};

// The time target is met at exactly the target ratio, the memory target only below its limit. A
// negative peak means PeakMb could not measure, and the memory line is replaced by a note.
void Report(const char* what, double seconds, double before, double peakMb, double beforeMb) {
    const double ordinary = Fixture().Ordinary10Mb();
    const double ratio = seconds / ordinary;
    std::printf(
        "long lines: %s: %.2f ms, before %.1f ms; 10 MB of ordinary lines %.1f ms; ratio %.2f "
        "(target at most %.0f): %s\n",
        what, seconds * 1e3, before * 1e3, ordinary * 1e3, ratio, TargetRatio,
        ratio <= TargetRatio ? "met" : "MISSED");
    if (peakMb < 0) {
        std::printf("long lines: %s: peak memory not measured (no /proc/self/clear_refs)\n", what);
        return;
    }
    std::printf("long lines: %s: peak %.1f MB, before %.1f MB (target below %.0f MB): %s\n", what,
                peakMb, beforeMb, TargetPeakMb, peakMb < TargetPeakMb ? "met" : "MISSED");
}

void BM_OrdinaryLines10Mb(benchmark::State& state) {
    TLongLineFixture& f = Fixture();
    qsizetype bytes = 0;
    for (auto _ : state) bytes = f.ReadOrdinary();
    if (bytes < LongLineBytes * 9 / 10) state.SkipWithError("the lines were not read");
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
}
BENCHMARK(BM_OrdinaryLines10Mb)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LanguageWithA10MbLine(benchmark::State& state) {
    TLongLineFixture& f = Fixture();
    double total = 0;
    bool refused = true;
    for (auto _ : state) {
        const auto start = SteadyClock::now();
        // The load is the left operand, so it still runs and is timed after an iteration that was
        // not refused. One such iteration is enough to leave the flag false.
        refused = f.LoadLanguage() && refused;
        total += SecondsSince(start);
    }
    if (!refused) state.SkipWithError("the language was taken");
    if (state.iterations() <= 1) return;  // the warm-up pass
    const double seconds = total / double(state.iterations());
    auto start = SteadyClock::now();
    // The slow way runs once for its time, after the loop, so it does not enter the benchmark's
    // own figure. Peaks are taken in separate runs, which keeps the trimming and resetting out of
    // the times.
    const bool before = f.LoadLanguageBefore();
    const double beforeSeconds = SecondsSince(start);
    if (!before) std::printf("long lines: the old reader did not take the file\n");
    const double peak = PeakMb([&f] { f.LoadLanguage(); });
    const double peakBefore = PeakMb([&f] { f.LoadLanguageBefore(); });
    state.counters["ratio"] = seconds / f.Ordinary10Mb();
    Report("language file with a 10 MB line", seconds, beforeSeconds, peak, peakBefore);
}
BENCHMARK(BM_LanguageWithA10MbLine)->Iterations(200)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SettingsWithA10MbLine(benchmark::State& state) {
    TLongLineFixture& f = Fixture();
    TQuietBoxes quiet;
    double total = 0;
    bool refused = true;
    for (auto _ : state) {
        state.PauseTiming();
        // Each load starts from the same bytes with no copy beside them. The rewriting is kept out
        // of both clocks: the benchmark's is paused, and the local one starts later.
        f.RestoreSettings();
        state.ResumeTiming();
        const auto start = SteadyClock::now();
        refused = f.LoadSettings() && refused;
        total += SecondsSince(start);
    }
    if (!refused) state.SkipWithError("the long line was taken");
    if (state.iterations() <= 1) return;
    const double seconds = total / double(state.iterations());
    f.RestoreSettings();
    auto start = SteadyClock::now();
    f.LoadSettingsBefore();
    const double beforeSeconds = SecondsSince(start);
    const double peak = PeakMb([&f] { f.LoadSettings(); });
    // The old reader must meet the same file as the new one, whatever the load before it left
    // behind.
    f.RestoreSettings();
    const double peakBefore = PeakMb([&f] { f.LoadSettingsBefore(); });
    f.RestoreSettings();
    state.counters["ratio"] = seconds / f.Ordinary10Mb();
    Report("settings with a 10 MB line", seconds, beforeSeconds, peak, peakBefore);
}
BENCHMARK(BM_SettingsWithA10MbLine)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
