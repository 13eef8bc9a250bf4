/*
 * Carries the options between TOptions and the settings store, with hooks for price rules,
 * restriction rules and sounds called at fixed points. The option table is cut into adjoining
 * runs: loading walks them as numbered steps, saving writes them inside one store batch. A load
 * failure is logged with its step and thrown on, whereas a save failure ends up as a false result
 * once the batch is closed.
 */
#include "settings/options_ini.h"

#include <stdexcept>

#include "platform/diagnostic_log.h"
#include "settings/options.h"
#include "settings/settings_store.h"
#include "settings/sound.h"

namespace orvane {

namespace {

using Id = TOptionId;

// The runs of the option table that LoadIni reads in one numbered step. Each
// run ends where the next begins, so an option added to the table lands in a
// step without a change here.
struct TRun {
    Id First;
    Id End;  // one past the last
};
constexpr TRun StartRun{Id::StartUp, Id::RemoveOlder};        // step 100
constexpr TRun CountersRun{Id::RemoveOlder, Id::IpConnName};  // step 110
constexpr TRun PanelRun{Id::IpConnName, Id::PriceConnName};   // step 120
constexpr TRun RulesRun{Id::PriceConnName, Id::LogUserName};  // step 130, with WatchInterfaces
constexpr TRun ColumnsRun{Id::LogUserName, Id::Column0};      // step 400
// Ending at Count makes options appended to the table load in step 500.
constexpr TRun ReportRun{Id::Column0, Id::Count};             // step 500

static_assert(int(Id::StartUp) == 0, "the first run starts the table");
// SaveIni names these two options singly and resumes at CheckPerf, so an option inserted between
// the three would load but never be saved.
static_assert(int(Id::HotKey) + 1 == int(Id::ShowIcon) &&
                  int(Id::ShowIcon) + 1 == int(Id::CheckPerf),
              "SaveIni writes ShowIcon before HotKey, then goes on from CheckPerf");

QString SectionOf(Id id) { return QLatin1String(OptionInfo(id).Section); }
QString NameOf(Id id) { return QLatin1String(OptionInfo(id).Name); }

void LoadOption(TSettingsStore& store, TOptions& options, Id id) {
    const TOptionInfo& info = OptionInfo(id);
    const QString section = SectionOf(id);
    const QString name = NameOf(id);
    switch (info.Kind) {
        case TOptionKind::Bool:
            // The fallback is the table's default, not the current value.
            options.SetValue(id, store.ReadBool(section, name, info.Default.toBool()));
            break;
        case TOptionKind::Int:
            options.SetValue(id, store.ReadInteger(section, name, int32_t(info.Default.toInt())));
            break;
        case TOptionKind::Text:
            options.SetValue(id, store.ReadText(section, name, info.Default.toString()));
            break;
    }
}

void LoadRun(TSettingsStore& store, TOptions& options, TRun run) {
    for (int i = int(run.First); i < int(run.End); ++i) LoadOption(store, options, Id(i));
}

void SaveOption(TSettingsStore& store, const TOptions& options, Id id) {
    const QString section = SectionOf(id);
    const QString name = NameOf(id);
    const QVariant value = options.Value(id);
    switch (OptionInfo(id).Kind) {
        case TOptionKind::Bool:
            store.WriteBool(section, name, value.toBool());
            break;
        case TOptionKind::Int:
            store.WriteInteger(section, name, int32_t(value.toInt()));
            break;
        case TOptionKind::Text:
            store.WriteText(section, name, value.toString());
            break;
    }
}

void SaveRun(TSettingsStore& store, const TOptions& options, TRun run) {
    for (int i = int(run.First); i < int(run.End); ++i) SaveOption(store, options, Id(i));
}

// A save hook that reports a failure stops the saving like an exception would.
struct TSaveFailed : std::runtime_error {
    TSaveFailed() : std::runtime_error("settings not saved") {}
};

int SavedCount(const std::function<int(TSettingsStore&)>& hook, TSettingsStore& store) {
    const int count = hook(store);
    // Zero is a valid count, an empty list; only a negative one is a failure.
    if (count < 0) throw TSaveFailed();
    return count;
}

// Price<count>, Price<count+1> ... left over from a longer list.
void RemoveStale(TSettingsStore& store, const QString& prefix, int count) {
    const QString section = QStringLiteral("Options");
    // With a count of 3 this deletes Price3, Price4 and so on, up to Price99 at most, and ends at
    // the first name that DeleteValue answers false for.
    for (int n = count; n < StaleRuleLimit; ++n)
        if (!store.DeleteValue(section, prefix + QString::number(n))) break;
}

}  // namespace

void LoadIni(TSettingsStore& store, TOptions& options, const TIniHooks& hooks) {
    const QString label = QStringLiteral("Options.LoadIni");
    int step = 100;
    try {
        LoadRun(store, options, StartRun);
        step = 110;
        LoadRun(store, options, CountersRun);
        step = 120;
        LoadRun(store, options, PanelRun);
        step = 130;
        LoadRun(store, options, RulesRun);
        step = 200;
        // The hook advances step itself, so an exception after four values is logged as 204. One
        // from TotalsRequested is logged under the number reached here.
        if (hooks.LoadPriceRules) hooks.LoadPriceRules(store, &step);
        if (hooks.TotalsRequested) hooks.TotalsRequested();
        step = 300;
        if (hooks.LoadRestRules) hooks.LoadRestRules(store);
        step = 400;
        LoadRun(store, options, ColumnsRun);
        step = 500;
        LoadRun(store, options, ReportRun);
        step = 600;
        if (hooks.LoadSounds) hooks.LoadSounds(store);
        step = 0;
    } catch (...) {
        WriteDiagnosticStep(label, step);
        // Options set before the failure keep their newly loaded values.
        throw;
    }
    WriteDiagnosticStep(label, step);
}

bool SaveIni(TSettingsStore& store, const TOptions& options, const TIniHooks& hooks) {
    bool ok = true;
    store.BeginBatch();
    try {
        // Written in the order the file has always had: ShowIcon before HotKey.
        SaveRun(store, options, TRun{Id::StartUp, Id::HotKey});
        SaveOption(store, options, Id::ShowIcon);
        SaveOption(store, options, Id::HotKey);
        // Stops before LogUserName, so the rule hooks write between the "Options" settings and the
        // "Main" ones.
        SaveRun(store, options, TRun{Id::CheckPerf, ColumnsRun.First});

        // Stays -1 without a save hook, which leaves the stored rules alone; 0 means an empty list
        // was saved, and the removal then starts at Price0 or Rest0.
        int priceCount = -1;
        int restCount = -1;
        if (hooks.SavePriceRules) priceCount = SavedCount(hooks.SavePriceRules, store);
        if (hooks.SaveRestRules) restCount = SavedCount(hooks.SaveRestRules, store);

        SaveRun(store, options, ColumnsRun);
        SaveRun(store, options, ReportRun);

        if (hooks.SaveSounds && !hooks.SaveSounds(store)) throw TSaveFailed();

        // Leftover names go last, so a failure in any earlier write skips their removal.
        if (store.OpenSection(QStringLiteral("Options"), false)) {
            if (priceCount >= 0) RemoveStale(store, QStringLiteral("Price"), priceCount);
            if (restCount >= 0) RemoveStale(store, QStringLiteral("Rest"), restCount);
        }
    } catch (...) {
        // Swallowed here so that EndBatch below still closes the batch opened above.
        ok = false;
    }
    // What was written before a failure stays written.
    if (!store.EndBatch()) ok = false;
    if (!ok && hooks.Beep) hooks.Beep();
    return ok;
}

}  // namespace orvane
