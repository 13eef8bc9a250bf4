// The report in a real browser: headless Chromium loads a fixture report with
// a Cyrillic user name and its style sheet without an error, shows the name as
// written, and the style sheet reaches the page. Skipped where Chromium cannot run.
#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include "report/report_file.h"
#include "report_fixture.h"
#include "test_support.h"

using namespace orvane;
using namespace orvane::test;

namespace {

struct TChromiumRun {
    bool Ran = false;
    QByteArray Out;
    QString Err;
};

QString Chromium() {
    for (const char* name : {"chromium", "chromium-browser"}) {
        const QString path = QStandardPaths::findExecutable(QLatin1String(name));
        if (!path.isEmpty()) return path;
    }
    return QString();
}

// Root may run it only without its sandbox; no GPU on a test machine.
TChromiumRun RunChromium(const QStringList& args) {
    QProcess p;
    p.setProgram(Chromium());
    p.setArguments(
        QStringList{QStringLiteral("--headless"), QStringLiteral("--no-sandbox"),
                    QStringLiteral("--disable-gpu"), QStringLiteral("--no-first-run"),
                    QStringLiteral("--enable-logging=stderr"),
                    QStringLiteral("--user-data-dir=") + NewTempDir(QStringLiteral("chromium"))} +
        args);
    p.start();
    TChromiumRun run;
    if (!p.waitForFinished(20000)) {
        p.kill();
        p.waitForFinished();
        run.Err = QStringLiteral("no answer within 20 s");
        return run;
    }
    run.Out = p.readAllStandardOutput();
    run.Err = QString::fromLocal8Bit(p.readAllStandardError());
    run.Ran = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    return run;
}

// The count of pixels of the headings' background the style sheet gives.
int HeadingPixels(const QImage& image) {
    const QRgb heading = QColor(0xe8, 0xed, 0xf6).rgb();
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += (image.pixel(x, y) & 0xFFFFFF) == (heading & 0xFFFFFF);
    return n;
}

class ReportInChromium : public testing::Test {
  protected:
    void SetUp() override {
        if (Chromium().isEmpty())
            GTEST_SKIP() << "chromium is not installed (scripts/setup installs it)";
        TReportFixture f;
        TLocaleScope locale;
        f.Add(QStringLiteral("Пётр Ильич"), QStringLiteral("Мобильный & Co"),
              EncodeDateTime(2024, 3, 12, 10, 0, 0));
        f.Add(QStringLiteral("Пётр Ильич"), QStringLiteral("Мобильный & Co"),
              EncodeDateTime(2024, 3, 12, 18, 30, 0));
        f.Show();
        f.Browser->SelectNode(
            f.Node(QStringLiteral("Пётр Ильич"), QStringLiteral("Мобильный & Co")));
        f.Dispatch();
        Html = f.Report();
        Folder = NewTempDir(QStringLiteral("shown"));
        TFileError error;
        ASSERT_TRUE(SaveReport(Folder + QStringLiteral("/report.htm"), Html, &error));
        ASSERT_TRUE(QFileInfo(Folder + QStringLiteral("/report.css")).isFile());
    }
    QString Url(const QString& folder) const {
        return QUrl::fromLocalFile(folder + QStringLiteral("/report.htm")).toString();
    }

    QByteArray Html;
    QString Folder;
};

TEST_F(ReportInChromium, LoadsWithoutErrorsAndShowsTheNamesAsWritten) {
    const TChromiumRun dom = RunChromium({QStringLiteral("--dump-dom"), Url(Folder)});
    if (!dom.Ran || dom.Out.isEmpty())
        GTEST_SKIP() << "chromium cannot run here: " << dom.Err.right(600).toStdString();
    const QString page = QString::fromUtf8(dom.Out);
    EXPECT_TRUE(page.contains(QStringLiteral("Пётр Ильич")));
    EXPECT_TRUE(page.contains(QStringLiteral("Мобильный &amp; Co")));
    EXPECT_EQ(page.count(QStringLiteral("class=\"rcell2\">10:00:00<")), 1) << page.toStdString();
    EXPECT_FALSE(dom.Err.contains(QStringLiteral("Failed to load resource")))
        << dom.Err.toStdString();
    EXPECT_FALSE(dom.Err.contains(QStringLiteral(":CONSOLE"))) << dom.Err.toStdString();

    // The style sheet reached the page: its heading colour is on the screen,
    // and it is not where the sheet is missing.
    const QString shot = Folder + QStringLiteral("/shot.png");
    const TChromiumRun styled = RunChromium({QStringLiteral("--window-size=900,400"),
                                             QStringLiteral("--screenshot=") + shot, Url(Folder)});
    ASSERT_TRUE(styled.Ran) << styled.Err.right(600).toStdString();
    EXPECT_GT(HeadingPixels(QImage(shot)), 500);
    const QString bare = NewTempDir(QStringLiteral("bare"));
    WriteFile(bare + QStringLiteral("/report.htm"), Html);
    const TChromiumRun plain = RunChromium(
        {QStringLiteral("--window-size=900,400"),
         QStringLiteral("--screenshot=") + bare + QStringLiteral("/shot.png"), Url(bare)});
    ASSERT_TRUE(plain.Ran);
    EXPECT_EQ(HeadingPixels(QImage(bare + QStringLiteral("/shot.png"))), 0);
}

}  // namespace
