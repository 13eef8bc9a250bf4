#include "app/orvane_core.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLocale>

#include "platform/diagnostic_log.h"
#include "platform/link_monitor.h"
#include "platform/safe_file.h"
#include "platform/sound_player.h"
#include "settings/options_ini.h"
#include "util/clock.h"
#include "util/message_box.h"
#include "util/paths.h"

namespace orvane {

namespace {

QString ProgramFolder() {
    return QCoreApplication::instance() ? QCoreApplication::applicationDirPath() + u'/' : QString();
}

}  // namespace

TOrvaneCore::TOrvaneCore(std::unique_ptr<TLinkSource> links, const TClock& clock,
                         TSoundPlayer& player, const TCoreFiles& files, QObject* parent)
    : QObject(parent), ClockRef(clock), EventSounds(player) {
    Home = files.HomeFolder.isEmpty() ? HomeFolder() : files.HomeFolder;
    const QString& home = Home;
    SettingsStore = files.SettingsFile.isEmpty()
                        ? std::make_unique<TSettingsStore>()
                        : std::make_unique<TSettingsStore>(files.SettingsFile);
    SettingsStore->WriteText(QString(), QStringLiteral("Root"), ProgramFolder());
    LanguageList = files.LanguageFolder.isEmpty()
                       ? std::make_unique<TLngList>()
                       : std::make_unique<TLngList>(files.LanguageFolder, QStringLiteral("*.lng"));
    ConnectionLog =
        std::make_unique<TZuLog>(home + QStringLiteral("/orvane.txt"), ClockRef, &OptionValues);
    ConnectionLog->SetUnsavedFile(files.UnsavedFile.isEmpty() ? UnsavedRecordsFile()
                                                              : files.UnsavedFile);
    LinkSource = std::move(links);
    ConnectionTracker = std::make_unique<TConnectionTracker>(
        *LinkSource, *ConnectionLog, OptionValues, ClockRef, *LanguageList,
        [this](int event) { EventSounds.PlayEventSound(event); },
        home + QStringLiteral("/orvane.sav"));
    ConnectionLog->SetDiskWorker(&DiskWorker);
    // Read while the first tick is awaited (it comes 200 ms after the start),
    // so that the tick finds it read unless the file changed meanwhile.
    try {
        LogReadAhead = std::async(std::launch::async, TZuLog::ReadAhead, ConnectionLog->FileName(),
                                  ClockRef.Now());
    } catch (...) {
        // No thread to be had: the tick reads it.
    }
    ConnectionTracker->SetDiskWorker(&DiskWorker);
    CostCalculator = std::make_unique<TCostCalculator>(Prices, ConnectionLog.get());
    CostCalculator->SetReminderHook([this] { EventSounds.PlayEventSound(SndReminder); });
    LiveFigures = std::make_unique<TLiveAccounting>(*CostCalculator, Prices, OptionValues, ClockRef,
                                                    *LanguageList, nullptr, &TrayState);
    Enforcer = std::make_unique<TRestrictionEnforcer>(
        RestrictionRules, *CostCalculator, ConnectionLog.get(), *LinkSource, ClockRef,
        *LanguageList, [this](int event) { EventSounds.PlayEventSound(event); });
    LiveFigures->SetRestrictionCheck(
        [this](int, const TConnectionFields& c, const TLiveFigures& f) { Enforcer->Check(c, f); });
    LinkSource->SetHangUpFailedHook(
        [this](TLinkHandle handle, int error) { Enforcer->HangUpFailed(handle, error); });
    HotKeyState = std::make_unique<THotKeySwitch>(OptionValues);
    TPollHost& host = *this;
    PollLoop = std::make_unique<TPollLoop>(host, OptionValues, ClockRef);

    // The log is read again between ticks, never inside the cut that wrote the
    // record, and once for all the records of a tick.
    connect(ConnectionTracker.get(), &TConnectionTracker::RecordWritten, this, [this] {
        if (ReloadPending) return;
        ReloadPending = true;
        QMetaObject::invokeMethod(this, &TOrvaneCore::ReloadLog, Qt::QueuedConnection);
    });
    connect(ConnectionTracker.get(), &TConnectionTracker::EnumerationFailed, this,
            [this] { SetTrayIcon(TrayIconError); });
    // The panel's speed graphs follow their connections.
    connect(ConnectionTracker.get(), &TConnectionTracker::ConnectionAdded, this,
            [this](int row) { LiveFigures->ConnectionAdded(row); });
    connect(ConnectionTracker.get(), &TConnectionTracker::ConnectionRemoved, this,
            [this](int row) { LiveFigures->ConnectionRemoved(row); });
}

TOrvaneCore::~TOrvaneCore() {
    PollLoop->Stop();
    LinkSource->SetHangUpFailedHook(nullptr);
    // What ClearConnections did not write waits in the state file.
    ConnectionTracker.reset();
    SettingsStore->Sync();
}

TIniHooks TOrvaneCore::IniHooks() {
    TIniHooks hooks;
    hooks.LoadSounds = [this](TSettingsStore& store) { EventSounds.Load(store); };
    hooks.SaveSounds = [this](TSettingsStore& store) { return EventSounds.Save(store); };
    hooks.LoadPriceRules = [this](TSettingsStore& store, int* step) { Prices.Load(store, step); };
    hooks.SavePriceRules = [this](TSettingsStore& store) {
        return SavePriceRules(Prices, store, *LanguageList);
    };
    hooks.LoadRestRules = [this](TSettingsStore& store) { RestrictionRules.Load(store); };
    hooks.SaveRestRules = [this](TSettingsStore& store) {
        return SaveRestRules(RestrictionRules, store, *LanguageList);
    };
    hooks.Beep = [this] { EventSounds.Beep(); };
    return hooks;
}

// The stored language's file is there but damaged: the user edited it, or a
// copy was cut short. Said once, since the language chosen instead is stored.
void TOrvaneCore::TellDamagedLanguage(const QString& sign) const {
    for (int i = 0; i < LanguageList->LanguageCount(); ++i) {
        const TLngInfo* info = LanguageList->LanguageInfo(i);
        if (info->Sign != sign || info->Valid) continue;
        const QString text =
            QStringLiteral(
                "The language file %1 is damaged (its checksum does not match its text), so "
                "Orvane shows another language.\rMend the file, or run \"orvanectl lng-crc "
                "FILE --fix\" after editing it, and choose the language again.")
                .arg(LanguageList->Folder() + u'/' + info->FileName);
        WriteDiagnosticLine(QString(text).replace(u'\r', u' '));
        ShowMessageBox(nullptr, QStringLiteral("Orvane"), text, MbOk | MbIconWarning);
        return;
    }
}

int TOrvaneCore::ScanLanguages() {
    if (!LanguageList->Scan()) return -1;
    const QString stored =
        SettingsStore->ReadText(MainSection(), QStringLiteral("Language"), QString());
    // The language chosen instead of a stored one without an intact file is
    // stored once applied.
    if (!stored.isEmpty() && ChooseLanguage(*LanguageList, stored, QLocale::system()) < 0)
        TellDamagedLanguage(stored);
    return ChooseShownLanguage(*LanguageList, stored, QLocale::system());
}

void TOrvaneCore::LanguageApplied(int index) {
    WeekDayNames.Load(*LanguageList);
    EventSounds.SetDescriptions(*LanguageList);
    const TLngInfo* info = LanguageList->LanguageInfo(index);
    if (!info || !info->Valid) return;
    // Stored at once: a first start's choice by the locale is the user's from now on.
    // The sign stored already costs no write of the whole file at every start.
    const QString key = QStringLiteral("Language");
    if (SettingsStore->ReadText(MainSection(), key, QString()) == info->Sign) return;
    SettingsStore->WriteText(MainSection(), key, info->Sign);
    SettingsStore->Sync();
}

void TOrvaneCore::Close() {
    if (Closed) return;
    Closed = true;
    PollLoop->CloseQuery();
}

bool TOrvaneCore::SaveSettings() { return SaveIni(*SettingsStore, OptionValues, IniHooks()); }

void TOrvaneCore::PricesChanged() {
    LiveFigures->PricesChanged();
    Enforcer->PricesChanged();
    PollLoop->ConnectionsUpdated = true;
}

void TOrvaneCore::ReloadLog() {
    ReloadPending = false;
    // Memory holding changes the file lacks (a record whose append failed) is
    // the newer: a reload would lose them.
    if (!ConnectionLog->Modified()) ConnectionLog->Reload();
    emit RecordWritten();
}

// ---- the first tick

void TOrvaneCore::LoadSettings() {
    try {
        LoadIni(*SettingsStore, OptionValues, IniHooks());
    } catch (...) {
        emit SettingsLoaded();
        throw;
    }
    emit SettingsLoaded();
}

void TOrvaneCore::ShowCaption() {
    if (Window) Window->ShowCaption();
}

void TOrvaneCore::LoadState() { ConnectionTracker->LoadState(); }

void TOrvaneCore::OpenLog() {
    // A home folder that cannot be written is told when it is found, not only
    // by the records that later cannot be written into it.
    QString why;
    if (!FolderWritable(Home, &why)) {
        const QString text = QStringLiteral(
                                 "Orvane cannot write in its folder %1: %2.\rThe calls of this "
                                 "run are kept and written as soon as it can.")
                                 .arg(Home, why);
        WriteDiagnosticLine(QString(text).replace(u'\r', u' '));
        ShowMessageBox(nullptr, QStringLiteral("Orvane"), text, MbOk | MbIconWarning);
    }
    std::unique_ptr<TZuLog> readAhead;
    if (LogReadAhead.valid()) {
        try {
            readAhead = LogReadAhead.get();
        } catch (...) {
        }
    }
    ConnectionLog->Open(ClockRef.Now(), std::move(readAhead));
    ConnectionLog->MergeUnsaved();
}

void TOrvaneCore::BuildLanguageMenu() {
    if (Window) {
        Window->BuildLanguageMenu();
        return;
    }
    const int index = ScanLanguages();
    if (index >= 0) {
        LanguageList->Select(index);
        LanguageApplied(index);
    }
}

void TOrvaneCore::BuildRunMenu() {
    if (Window) Window->BuildRunMenu();
}

void TOrvaneCore::LoadBrowserState() {
    if (Window) Window->LoadBrowserState();
}

void TOrvaneCore::PrepareTrafficCounters() { ConnectionTracker->PrepareTrafficCounters(); }

void TOrvaneCore::StartDispatcher() {
    if (Window) Window->StartDispatcher();
}

// ---- every tick

void TOrvaneCore::PollConnections(TPollLoop& loop) {
    ConnectionTracker->PollConnections();
    if (ConnectionTracker->TakeChanged()) loop.ConnectionsChanged = true;
    if (ConnectionTracker->TakeUpdated()) loop.ConnectionsUpdated = true;
}

int TOrvaneCore::ConnectionCount() const { return ConnectionTracker->Count(); }

void TOrvaneCore::EnableDisconnectItem(bool enabled) {
    if (Window) Window->EnableDisconnectItem(enabled);
}

void TOrvaneCore::UpdateInfoPanelVisibility(int connectionCount) {
    if (Window) Window->UpdateInfoPanelVisibility(connectionCount);
}

void TOrvaneCore::LiveAccounting() {
    const QList<const TConnectionFields*> fields = ConnectionTracker->Fields();
    LiveFigures->Run(fields);
    Enforcer->TickDone(fields);
}

void TOrvaneCore::SaveState() {
    ConnectionTracker->SaveState();
    // Records waiting for a log that could not take them try again.
    ConnectionLog->RetryUnsaved();
}

void TOrvaneCore::MoveDateFilterToNewDay() {
    if (Window) Window->MoveDateFilterToNewDay();
}

void TOrvaneCore::DropAllConnections() { ConnectionTracker->DropAllRecords(); }

void TOrvaneCore::PlayEventSound(int sound) { EventSounds.PlayEventSound(sound); }

void TOrvaneCore::SetTrayIcon(int icon) {
    TrayState.SetIcon(icon);
    if (icon == TrayIconError && !ConnectionTracker->ErrorHint().isEmpty())
        TrayState.SetHint(ConnectionTracker->ErrorHint());
}

// ---- the close

void TOrvaneCore::RemoveOldRecords() { ConnectionLog->RemoveOldRecords(ClockRef.Now()); }

void TOrvaneCore::ClearConnections() { ConnectionTracker->ClearConnections(); }

void TOrvaneCore::MinimizeForSave() {
    if (Window) Window->MinimizeForSave();
}

void TOrvaneCore::SavePlacement() {
    if (Window) Window->SavePlacement();
}

void TOrvaneCore::SaveBrowserState() {
    if (Window) Window->SaveBrowserState();
}

}  // namespace orvane
