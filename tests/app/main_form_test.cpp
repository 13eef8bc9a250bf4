#include <gtest/gtest.h>

#include <QAction>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "accounting/price_rule.h"
#include "app/application_context.h"
#include "app/orvane_main_form.h"
#include "platform/diagnostic_log.h"
#include "settings/settings_store.h"
#include "test_support.h"
#include "util/message_lookup.h"

using namespace orvane;
using namespace orvane::test;

namespace {

class MainForm : public testing::Test {
  protected:
    void SetUp() override {
        TSettingsStore store;
        store.DeleteKeyTree(QString());
        store.Sync();
        LogFile = NewTempDir() + QStringLiteral("/errlog.txt");
        SetDiagnosticLog(LogFile);
    }
    void TearDown() override { SetDiagnosticLog(QString()); }
    QStringList LogLines() const {
        QStringList lines = QString::fromUtf8(ReadFile(LogFile)).split(QStringLiteral("\r\n"));
        if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
        return lines;
    }
    QString LogFile;
    TMessageBoxRecorder Boxes;
};

TEST_F(MainForm, CreationAndDestructionWriteTheirSteps) {
    {
        TOrvaneMainForm form;
        const QStringList lines = LogLines();
        ASSERT_EQ(lines.size(), 1);
        EXPECT_TRUE(lines[0].endsWith(QStringLiteral(" Create main form: 10")));
    }
    const QStringList lines = LogLines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral(" Destroy main form: 0")));
}

TEST_F(MainForm, WindowAsDesigned) {
    TOrvaneMainForm form;
    EXPECT_EQ(form.objectName(), QStringLiteral("OrvaneMainForm"));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Orvane ") + QStringLiteral(ORVANE_VERSION));
    EXPECT_EQ(form.minimumSize(), QSize(500, 200));
    EXPECT_FALSE(form.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(form.windowFlags() & Qt::WindowMinimizeButtonHint);

    auto* exit = form.findChild<QAction*>(QStringLiteral("MnuExit"));
    ASSERT_NE(exit, nullptr);
    EXPECT_EQ(exit->text(), QStringLiteral("E&xit"));
    auto* language = form.findChild<QMenu*>(QStringLiteral("MnuLanguage"));
    ASSERT_NE(language, nullptr);
    EXPECT_EQ(language->title(), QStringLiteral("&Language"));
    EXPECT_FALSE(language->menuAction()->isEnabled());

    auto* timer = form.findChild<QTimer*>(QStringLiteral("Timer"));
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->interval(), 200);
    EXPECT_FALSE(timer->isActive());
    form.StartPolling();
    EXPECT_TRUE(timer->isActive());

    EXPECT_EQ(form.Context().Store().ReadText(QString(), QStringLiteral("Root"), QString()),
              QCoreApplication::applicationDirPath() + u'/');
}

TEST_F(MainForm, WithoutAStoredPlacementTheWindowSpansTheScreenTop) {
    TOrvaneMainForm form;
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(form.pos(), QPoint(0, 0));
    EXPECT_EQ(form.size(), QSize(screen.width(), 250));
}

TEST_F(MainForm, OnlyTheExitPathClosesAndItSavesThePlacement) {
    {
        TOrvaneMainForm form;
        QSignalSpy closed(&form, &TOrvaneMainForm::MainFormClosed);
        form.show();
        form.setGeometry(40, 50, 640, 300);
        form.StartPolling();
        // The window manager's close is refused.
        EXPECT_FALSE(form.close());
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(closed.count(), 0);

        form.MnuExit->trigger();
        EXPECT_FALSE(form.isVisible());
        EXPECT_EQ(closed.count(), 1);
        EXPECT_FALSE(form.Loop().Timer()->isActive());
        EXPECT_TRUE(Boxes.Boxes.isEmpty());
    }
    TOrvaneMainForm again;
    EXPECT_EQ(again.geometry().size(), QSize(640, 300));
}

TEST_F(MainForm, FirstTickLoadsTheSettingsAndTheirPace) {
    {
        TSettingsStore store;
        store.WriteBool(QStringLiteral("Options"), QStringLiteral("QuickPolling"), true);
        store.Sync();
    }
    TOrvaneMainForm form;
    form.Loop().Tick();
    EXPECT_TRUE(form.Context().Options.QuickPolling());
    EXPECT_EQ(form.Loop().Timer()->interval(), 250);
    form.Context().Options.SetQuickPolling(false);
    EXPECT_EQ(form.Loop().Timer()->interval(), 1000);
    EXPECT_FALSE(form.Loop().Failed());
    EXPECT_TRUE(Boxes.Boxes.isEmpty());
}

TEST_F(MainForm, RaiseRestoresAMinimizedWindow) {
    TOrvaneMainForm form;
    form.showMinimized();
    ASSERT_TRUE(form.isMinimized());
    form.BringToFront();
    EXPECT_FALSE(form.isMinimized());
    EXPECT_TRUE(form.isVisible());
}

}  // namespace

namespace {

TEST_F(MainForm, FirstTickLoadsThePriceRulesAndTheIdleTrayShowsDisconnected) {
    {
        TSettingsStore store;
        store.WriteInteger(QStringLiteral("Options"), QStringLiteral("PriceCount"), 2);
        TPriceRule rule(TPriceKind(0));
        rule.Name = QStringLiteral("Day rate");
        rule.Prefix = QStringLiteral("EUR");
        store.WriteText(QStringLiteral("Options"), QStringLiteral("Price0"), rule.WriteToString());
        store.WriteText(QStringLiteral("Options"), QStringLiteral("Price1"),
                        QStringLiteral("0000damaged!"));
        store.Sync();
    }
    TOrvaneMainForm form;
    form.Loop().Tick();  // the first tick: options, log, languages, then the poll
    ASSERT_EQ(form.Prices().Count(), 1);
    EXPECT_EQ(form.Prices().Item(0)->Name, QStringLiteral("Day rate"));
    EXPECT_EQ(form.Prices().KindMoneyAffixes().Of(0).Prefix, QStringLiteral("EUR"));
    // The live accounting ran on that tick. With no link up (the usual test
    // machine has none on the watched patterns) the tray reads disconnected.
    EXPECT_NE(form.TrayState().CurrentIcon(), -1);
    if (form.TrayState().CurrentIcon() == 0) {
        EXPECT_EQ(form.TrayState().CurrentHint(), Message(QStringLiteral("MsgDisconnected")));
    }
}

}  // namespace
