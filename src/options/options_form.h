// The options dialog: seven pages of controls bound to the options, the price
// and restriction rules and the sounds of the program core. Every change acts
// at once and stays for the run also when the dialog is cancelled; OK writes
// the settings. It is made once at start and lives until the end, hidden
// while not shown.
#pragma once

#include <QColor>
#include <QDialog>
#include <QFont>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "options/startup_entry.h"
#include "settings/options.h"

class QButtonGroup;
class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QToolButton;
class QUrl;

namespace orvane {

class TFrmInfoPanel;
class TFrmWeekDays;
class TIconStrip;
class TOrvaneCore;
class TPriceRuleEditorWidget;
class TRestRuleEditorWidget;
class TZuLed;
class TZuNumEdit;

class TFrmOptions : public QDialog {
    Q_OBJECT
  public:
    // The pages, by their place in the page control (the stored Page).
    enum TPage {
        PgGeneral = 0,
        PgInfoPanel,
        PgLog,
        PgAccounting,
        PgRestrictions,
        PgColumns,
        PgSound,
        PageCount
    };

    // The Info Panel page acts on the panel (may be absent). Modal to its
    // parent only, so the windows without an owner (the restriction warning,
    // the panel) stay usable while it is open. Reads the page shown last.
    TFrmOptions(TOrvaneCore& core, TFrmInfoPanel* panel, QWidget* parent = nullptr);
    // Writes the page shown last.
    ~TFrmOptions() override;

    // The connection boxes of both rule pages: "all connections", then
    // ConnectionEntryNames; selects one and shows its rules.
    void BuildConnectionsList();
    // The language update: the rule nodes go, the dialog is translated, and
    // what it builds from its captions follows.
    void Localize();

    // Places that tests fill in; each asks the desktop otherwise. A colour or
    // font dialog answers none when cancelled, the file dialog an empty name.
    std::function<std::optional<QColor>(const QColor& initial)> ChooseColor;
    std::function<std::optional<QFont>(const QFont& initial)> ChooseFont;
    std::function<QString(const QString& title, const QString& current)> ChooseSoundFile;
    std::function<bool(const QUrl& url)> OpenUrl;
    // The peers are the files of <PeersRoot>/etc/ppp/peers.
    QString PeersRoot = QStringLiteral("/");
    // Listed on the Restrictions page also without records.
    QString CurrentUser;

    QTabWidget* Pages;
    QWidget* TabGeneral;
    QWidget* TabInfoPanel;
    QWidget* TabLog;
    QWidget* TabAccounting;
    QWidget* TabRestrictions;
    QWidget* TabColumns;
    QWidget* TabSound;
    QPushButton* ButOK;
    QPushButton* ButCancel;
    QPushButton* ButHelp;

    // General
    QCheckBox* CbStartup;
    QLabel* LblStartupProblem;  // shown while the autostart entry cannot be changed
    QCheckBox* CbStartMinimized;
    QCheckBox* CbShowSplash;
    QCheckBox* CbShowIcon;
    QGroupBox* GrpHotKey;
    QLabel* LblHotKey;
    QLineEdit* EdHotKey;
    TZuLed* LedHotKey;
    QLabel* LblHotKeyState;  // why the hot key is refused, while it is
    QGroupBox* GrpCheckPerf;
    QCheckBox* CbCheckPerf;
    QCheckBox* CbQuickPolling;
    QGroupBox* GrpReport;
    QCheckBox* CbGenCSS2Browser;
    QCheckBox* CbGenMaxBrowser;

    // Info Panel
    QGroupBox* RGrpIpVisible;
    QButtonGroup* IpVisibleButtons;
    QCheckBox* CbIpAutoSize;
    QCheckBox* CbIpHeader;
    QCheckBox* CbIpConnName;
    QCheckBox* CbIpGlyphs;
    QCheckBox* CbIpRightAlign;
    QLabel* LblIpMaxAverage;
    TZuNumEdit* NEdIpMaxAverage;
    QLabel* LblIpMaxAverageUnit;
    QGroupBox* GrpIpPhone;
    QCheckBox* CbIpPhoneTime;
    QCheckBox* CbIpPhoneCost;
    QCheckBox* CbIpPhoneMonthTime;
    QCheckBox* CbIpPhoneMonthCost;
    QGroupBox* GrpIpConn;
    QCheckBox* CbIpConnTime;
    QCheckBox* CbIpConnCost;
    QCheckBox* CbIpConnMonthTime;
    QCheckBox* CbIpConnMonthCost;
    QGroupBox* GrpIpTraffic;
    QCheckBox* CbIpTrafficCount;
    QCheckBox* CbIpTrafficCost;
    QCheckBox* CbIpTrafficAverage;
    QCheckBox* CbIpTrafficGraph;
    QCheckBox* CbIpTrafficTx;
    QCheckBox* CbIpTrafficRx;
    QCheckBox* CbIpTrafficTot;
    QPushButton* SbIpBackground;
    QPushButton* SbIpFont;
    QPushButton* SbIpFontColor;
    QPushButton* SbIpGraph;
    QFrame* PanIpSample;
    QFrame* ShpIpSample;
    QLabel* LblIpSample;

    // Log
    QCheckBox* CbRemoveOlder;
    TZuNumEdit* NEdRemoveAfterDays;
    QLabel* LblRemoveAfterDays;
    QCheckBox* CbBackup;
    QCheckBox* CbKeepZero;
    QGroupBox* GrpPeriodic;
    QCheckBox* CbDropEach;
    TZuNumEdit* NEdDropPeriod;
    QLabel* LblDropPeriod;
    QCheckBox* CbDropMidnight;
    QCheckBox* CbRemindEach;
    TZuNumEdit* NEdRemindPeriod;
    QLabel* LblRemindPeriod;
    QGroupBox* GrpInitCounters;
    QLabel* LblInitPhoneCount;
    TZuNumEdit* NEdInitPhoneCount;
    QLabel* LblInitPhoneSec;
    QLabel* LblInitRASCount;
    TZuNumEdit* NEdInitRASCount;
    QLabel* LblInitRASSec;

    // Accounting and Restrictions
    TPriceRuleEditorWidget* PriceEditor;
    TRestRuleEditorWidget* RestEditor;

    // Columns
    QGroupBox* GrpLvColumns;
    QGroupBox* GrpRepColumns;

    // Sound
    QListWidget* ListSnd;
    QLabel* LblSndFileName;
    QLineEdit* FEdSndFileName;
    QToolButton* SbSndBrowse;
    QCheckBox* CbSndEnabled;
    QToolButton* SbSndTest;
    QLabel* LblSndDescription;

    // The weekday picker while the dialog is shown.
    TFrmWeekDays* WeekDays() const;

    // The autostart entry that CbStartup switches; main() keeps the demo off it.
    TStartupEntry& Startup() { return StartupEntry; }
    // The entry in line with StartUp; the core asks for it once the settings
    // were read.
    void AlignStartup();

  public slots:
    // Shows the dialog at the mouse cursor, on the work area of the screen
    // under it, and waits for it to close; true when it was closed with OK,
    // which writes the settings. False at once when it is showing already.
    bool ShowOptions();

  signals:
    // Closed with OK and saved: the browser rebuilds its time presets and
    // its totals, since the price rules may have changed.
    void OptionsSaved();

  private:
    void FormCreate();
    void FormDestroy();
    void BuildGeneralPage();
    void BuildInfoPanelPage();
    void BuildLogPage();
    void BuildAccountingPage();
    void BuildRestrictionsPage();
    void BuildColumnsPage();
    void BuildSoundPage();

    QCheckBox* BoolBox(QWidget* parent, const char* name, const QString& caption, TOptionId id);
    TZuNumEdit* IntEdit(QWidget* parent, const char* name, TOptionId id, int maxLength = 0);
    // The control of an option shows the option's value.
    void ShowOption(TOptionId id);
    void OptionChanged(TOptionId id);
    void ApplyEnabling();

    void PanelStateToPage();
    void UpdateSample();
    void SbIpBackgroundClick();
    void SbIpFontClick();
    void SbIpFontColorClick();
    void SbIpGraphClick();

    void ConnectionChange(int index, bool fromPrices);
    void RebuildSoundList();
    void SoundSelected();
    void SbSndBrowseClick();
    QString SoundDialogTitle() const;
    void ButHelpClick();
    // The place at the cursor inside the work area of the screen under it.
    void PlaceAtCursor();
    void NameControls();
    void ShowHotKeyState();
    void ShowStartupProblem();
    // The price rules changed: the calls in progress are priced anew.
    void PricesChanged();

    TOrvaneCore& Core;
    QPointer<TFrmInfoPanel> Panel;
    struct TBinding {
        TOptionId Id;
        QCheckBox* Box = nullptr;
        TZuNumEdit* Number = nullptr;
        QLineEdit* Text = nullptr;
    };
    std::vector<TBinding> Bindings;
    // The option its own control is writing: not shown back to that control.
    int Writing = -1;
    bool Linking = false;
    QPointer<TFrmWeekDays> Picker;
    std::unique_ptr<TIconStrip> SoundPictures;
    QString SndFileDialogTitle = QStringLiteral("Choose a sound file");
    TStartupEntry StartupEntry;
};

}  // namespace orvane
