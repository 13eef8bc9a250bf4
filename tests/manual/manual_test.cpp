#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QUrl>

#include "app/session_state.h"
#include "app/single_instance.h"
#include "browser/log_browser.h"
#include "test_support.h"
#include "util/paths.h"

namespace orvane {
namespace {

using namespace orvane::test;

struct TManualPage {
    const char* Sign;      // the language's sign, as the language menu stores it
    const char* Relative;  // below data/manual
    const char* Lang;      // the page's lang attribute
};

const TManualPage Pages[] = {
    {"EN", "index.html", "en"},
    {"DE", "DE/index.html", "de"},
    {"RU", "RU/index.html", "ru"},
};

QString ManualDir() { return SourceDataDir() + QStringLiteral("/manual"); }

// The page's text, or a failure when it is not valid UTF-8.
QString ReadUtf8(const QString& path) {
    const QByteArray bytes = ReadFile(path);
    EXPECT_FALSE(bytes.isEmpty()) << path.toStdString();
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(bytes);
    EXPECT_FALSE(decoder.hasError()) << path.toStdString() << " is not valid UTF-8";
    return text;
}

TEST(Manual, EveryPageIsUtf8HtmlInItsOwnLanguage) {
    for (const TManualPage& page : Pages) {
        SCOPED_TRACE(page.Relative);
        const QString text = ReadUtf8(ManualDir() + u'/' + QLatin1String(page.Relative));
        EXPECT_TRUE(text.startsWith(QStringLiteral("<!DOCTYPE html>")));
        const QRegularExpression html(QStringLiteral("<html\\s+lang=\"([^\"]*)\""));
        const QRegularExpressionMatch match = html.match(text);
        ASSERT_TRUE(match.hasMatch());
        EXPECT_EQ(match.captured(1), QLatin1String(page.Lang));
        EXPECT_TRUE(text.contains(QStringLiteral("<meta charset=\"utf-8\">")));
        EXPECT_TRUE(text.contains(QStringLiteral("</html>")));
    }
    ReadUtf8(ManualDir() + QStringLiteral("/manual.css"));
}

// Every href and src that names no scheme must reach a file, and every
// fragment an id of the page it points to.
TEST(Manual, EveryLocalLinkResolves) {
    const QRegularExpression link(QStringLiteral("\\b(?:href|src)=\"([^\"]*)\""));
    const QRegularExpression id(QStringLiteral("\\bid=\"([^\"]*)\""));
    const auto idsOf = [&id](const QString& text) {
        QStringList ids;
        for (const QRegularExpressionMatch& m : id.globalMatch(text)) ids << m.captured(1);
        return ids;
    };
    for (const TManualPage& page : Pages) {
        const QString path = ManualDir() + u'/' + QLatin1String(page.Relative);
        const QString text = ReadUtf8(path);
        const QDir folder = QFileInfo(path).absoluteDir();
        int links = 0;
        for (const QRegularExpressionMatch& m : link.globalMatch(text)) {
            const QUrl url(m.captured(1));
            if (!url.scheme().isEmpty()) continue;
            ++links;
            SCOPED_TRACE(
                QString(QLatin1String(page.Relative) + u' ' + m.captured(1)).toStdString());
            QString target = path;
            if (!url.path().isEmpty()) {
                target = QDir::cleanPath(folder.absoluteFilePath(url.path()));
                ASSERT_TRUE(QFileInfo(target).isFile());
                EXPECT_TRUE(target.startsWith(QDir(ManualDir()).absolutePath()))
                    << "a link out of the manual";
            }
            if (url.hasFragment() && target.endsWith(QLatin1String(".html"))) {
                EXPECT_TRUE(idsOf(ReadUtf8(target)).contains(url.fragment()));
            }
        }
        EXPECT_GT(links, 0) << page.Relative;
    }
}

// The part of a page from the heading with that id to the next heading.
QString Section(const QString& text, const QString& id) {
    const qsizetype start = text.indexOf(QStringLiteral("id=\"") + id + u'"');
    if (start < 0) return QString();
    static const QRegularExpression heading(QStringLiteral("<h[23][ >]"));
    const qsizetype end = text.indexOf(heading, start);
    return text.mid(start, end < 0 ? -1 : end - start);
}

// What every language must tell where a user looks for it: the names of the
// files and settings, which no translation changes.
TEST(Manual, EveryPageNamesTheFilesAndLocksWhereTheyAct) {
    const QString home = QStringLiteral("/h");
    const QString runLock = QFileInfo(TSingleInstance::HomeLockFileName(home)).fileName();
    const QString badState =
        QFileInfo(BadSessionStateFileName(home + QStringLiteral("/orvane.sav"))).fileName();
    const auto code = [](const QString& name) -> QString {
        return QStringLiteral("<code>") + name + QStringLiteral("</code>");
    };
    const struct {
        const char* Section;
        QStringList Names;
    } cases[] = {
        {"files",
         {code(QStringLiteral("orvane.txt")), code(QStringLiteral("orvane.bak")),
          code(QStringLiteral("orvane.bk$")), code(QStringLiteral("orvane.sav")), code(badState),
          code(runLock), code(QStringLiteral("orvane-removed.txt")),
          code(QStringLiteral("runmenu.ini")), code(QStringLiteral("report.htm")),
          code(QStringLiteral("report.css")), code(QStringLiteral("export.txt")),
          code(QStringLiteral("errlog.txt")), QStringLiteral("0600")}},
        // A second start from another session is refused by the home folder's lock.
        {"what", {code(runLock), code(QStringLiteral("$XDG_RUNTIME_DIR"))}},
        {"troubleshooting", {code(runLock)}},
        // An import takes the locks, and a running Orvane of another log refuses it.
        {"orvanectl-commands", {code(runLock), code(QStringLiteral("ORVANE_HOME"))}},
        // A damaged language file is mended with its checksum.
        {"first-start", {QStringLiteral("orvanectl lng-crc")}},
    };
    for (const TManualPage& page : Pages) {
        const QString text = ReadUtf8(ManualDir() + u'/' + QLatin1String(page.Relative));
        for (const auto& c : cases) {
            const QString section = Section(text, QLatin1String(c.Section));
            ASSERT_FALSE(section.isEmpty()) << page.Relative << ' ' << c.Section;
            for (const QString& name : c.Names)
                EXPECT_TRUE(section.contains(name))
                    << page.Relative << ' ' << c.Section << " lacks " << name.toStdString();
        }
    }
}

// What Help contents opens in a build run: the data folder's manual, per language.
TEST(Manual, HelpContentsFindsThePageOfEachLanguage) {
    const QString folder = DataFolder() + QStringLiteral("/manual");
    for (const TManualPage& page : Pages) {
        const QString file = ManualIndexFile(folder, QLatin1String(page.Sign));
        EXPECT_EQ(file, folder + u'/' + QLatin1String(page.Relative)) << page.Sign;
        EXPECT_TRUE(QFileInfo(file).isFile()) << file.toStdString();
    }
}

}  // namespace
}  // namespace orvane
