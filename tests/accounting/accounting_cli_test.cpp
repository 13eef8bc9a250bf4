/*
 * Runs the orvanectl program as a child process and checks its exit code, standard output and
 * standard error. The fixture stores price rules and a call log in temporary folders, and the
 * environment handed to the child points it at them, so a test has to write both before it starts
 * the program. Expected figures are worked out by hand from those rules and records. A second way
 * of running gives the child a pseudo-terminal, as the totals are laid out differently there than
 * in a pipe.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <cerrno>
#include <functional>
#include <utility>

#include "accounting/price_rule.h"
#include "log/zu_log.h"
#include "settings/settings_store.h"
#include "test_support.h"
#include "util/date_time.h"

using namespace orvane;
using namespace orvane::test;

namespace {

// A home and a config folder of its own for each test.
class AccountingCli : public ::testing::Test {
  protected:
    void SetUp() override {
        Home = NewTempDir(QStringLiteral("home"));
        Config = NewTempDir(QStringLiteral("config"));
    }

    // ORVANE_HOME leads the program to the orvane.txt that WriteLog writes, XDG_CONFIG_HOME to the
    // ZuSoft/Orvane.conf that StoreRules writes.
    TRun Run(const QStringList& args) const {
        return RunProgram(
            QStringLiteral(ORVANECTL_PATH), args,
            {{QStringLiteral("ORVANE_HOME"), Home}, {QStringLiteral("XDG_CONFIG_HOME"), Config}});
    }

    // The same, with standard output on a terminal of its own; Code -2 when
    // this machine has no pseudo-terminals.
    TRun RunOnTerminal(const QStringList& args) const {
        TRun r;
        int master = -1, slave = -1;
        if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
            // Kept apart from the -1 of a crashed program, so that the caller can skip the test
            // instead of failing it.
            r.Code = -2;
            return r;
        }
        termios raw{};
        tcgetattr(slave, &raw);
        // Raw mode turns output processing off; otherwise the terminal would turn LF into CR LF
        // and each line would be one character longer than the test expects.
        cfmakeraw(&raw);
        tcsetattr(slave, TCSANOW, &raw);
        // With nothing waiting, read now returns -1 instead of blocking, which is what ends the
        // loop in drain. It would block otherwise, since this process holds the slave open itself.
        fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
        QProcess p;
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("ORVANE_HOME"), Home);
        e.insert(QStringLiteral("XDG_CONFIG_HOME"), Config);
        p.setProcessEnvironment(e);
        // The child opens the terminal by its path. Standard error is not redirected and stays a
        // pipe, so messages never mix with the table.
        p.setStandardOutputFile(QString::fromLocal8Bit(ttyname(slave)));
        p.start(QStringLiteral(ORVANECTL_PATH), args);
        QByteArray out;
        const auto drain = [&] {
            char buffer[4096];
            for (ssize_t n; (n = read(master, buffer, sizeof buffer)) > 0;) out.append(buffer, n);
        };
        // Read while it runs, so that a full terminal never stops it.
        for (int waited = 0; !p.waitForFinished(20) && waited < 30000; waited += 20) drain();
        // Picks up what the program wrote between the last pass of the loop and its exit. The loop
        // waits in steps of 20 ms, for about 30 seconds at most.
        drain();
        close(slave);
        close(master);
        r.Code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.Out = QString::fromUtf8(out);
        r.Err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }

    void StoreRules(const TPriceRules& rules) const {
        TSettingsStore store(Config + QStringLiteral("/ZuSoft/Orvane.conf"));
        // Save answers how many rules it stored. An ASSERT leaves just this helper, so after a
        // failure the test itself still goes on.
        ASSERT_EQ(rules.Save(store), rules.Count());
    }

    void WriteLog(const QList<TLogRecord>& records) const {
        TZuLog log(Home + QStringLiteral("/orvane.txt"), StillClock());
        for (const TLogRecord& r : records) log.Add(new TLogRecord(r));
        ASSERT_EQ(log.Save(), records.size());
    }

    // The RAS part is the end of the call: with phone 600 and ras 540 it starts 60 seconds after
    // start.
    static TLogRecord Record(const QString& conn, const QString& user, TDateTime start, int phone,
                             int ras, qint64 tx, qint64 rx) {
        TLogRecord r;
        r.UserName = user;
        r.ConnName = conn;
        r.Start = start;
        r.PhoneSeconds = phone;
        r.RasSeconds = ras;
        r.TxBytes = tx;
        r.RxBytes = rx;
        r.DevType = QStringLiteral("modem");
        r.DevName = QStringLiteral("ttyS0");
        r.Valid = true;
        return r;
    }

    QString Home, Config;
};

// A unit is a minute for the time kinds and a kilobyte for the traffic kinds. The rule is returned
// so that a test can set further fields on it.
TPriceRule* Rule(TPriceRules& rules, int kind, double price) {
    TPriceRule* r = rules.AddNew(TPriceKind(kind));
    r->UnitSize = 1;
    r->Price = price;
    return r;
}

TEST_F(AccountingCli, CostUnderStoredRulesAndUnderARuleFile) {
    TPriceRules rules;
    Rule(rules, PkPhoneTime, 2)->Truncate = true;
    // The free rule is transparent, so the search goes on to the paid one below it. Their month
    // quotas meet at 60 minutes: minutes up to there cost nothing, later ones cost 1 each.
    TPriceRule* free = Rule(rules, PkRasTime, 0);
    free->Transparent = true;
    free->MonthQuotaEnabled = true;
    free->MonthQuotaFrom = 0;
    free->MonthQuotaTo = 60;
    free->MonthQuotaApply = 1;
    TPriceRule* paid = Rule(rules, PkRasTime, 1);
    paid->MonthQuotaEnabled = true;
    paid->MonthQuotaFrom = 60;
    paid->MonthQuotaTo = 9999;
    paid->MonthQuotaApply = 1;
    TPriceRule* traffic = Rule(rules, PkTotalTraffic, 0.5);
    traffic->Truncate = true;
    rules.SetKindAffixes(PkTotalTraffic, QString(), QStringLiteral("EUR"));
    StoreRules(rules);
    // 50 minutes of this month are already in the log.
    WriteLog({Record(QStringLiteral("Office"), QStringLiteral("alice"),
                     EncodeDateTime(2024, 3, 2, 10, 0, 0), 3000, 3000, 0, 0)});

    const QStringList base = {QStringLiteral("cost"), QStringLiteral("--entry"),
                              QStringLiteral("Office"), QStringLiteral("--start"),
                              QStringLiteral("2024-03-13 09:00:00")};
    // 61 seconds are two started minutes, as the rule truncates, and at 2 each they cost 4.00. No
    // affix was set for this kind, so the default dollar sign appears.
    TRun r = Run(base + QStringList{QStringLiteral("--kind"), QStringLiteral("0"),
                                    QStringLiteral("--seconds"), QStringLiteral("61")});
    EXPECT_EQ(r.Code, 0) << r.Err.toStdString();
    EXPECT_EQ(r.Out, QStringLiteral("$4.00\n"));

    // The 1200 seconds are minutes 50 to 70 of the month: ten fall under the free quota and ten
    // are paid at 1. Without the logged call they would all be free.
    r = Run(base + QStringList{QStringLiteral("--kind"), QStringLiteral("1"),
                               QStringLiteral("--seconds"), QStringLiteral("1200")});
    EXPECT_EQ(r.Out, QStringLiteral("$10.00\n"))
        << r.Err.toStdString();  // the first 10 minutes are free

    // 1500 bytes are two started kilobytes at 0.5 each. The EUR set for this kind replaces the
    // dollar sign and follows the number.
    r = Run(base + QStringList{QStringLiteral("--kind"), QStringLiteral("4"),
                               QStringLiteral("--bytes"), QStringLiteral("1500")});
    EXPECT_EQ(r.Out, QStringLiteral("1.00EUR\n")) << r.Err.toStdString();

    // A rule file, one string a line; a damaged line is reported and skipped.
    TPriceRule tenCents(PkPhoneTime);
    tenCents.UnitSize = 1;
    tenCents.Price = 0.1;
    QString damaged = tenCents.WriteToString();
    // Just the price inside the written string is altered, so the line still looks like a rule,
    // yet it must be refused rather than read as a free one.
    damaged.replace(QStringLiteral("!0.1!"), QStringLiteral("!0.0!"));
    const QString file =
        WriteFile(Home + QStringLiteral("/rules.txt"),
                  (damaged + QStringLiteral("\n\n") + tenCents.WriteToString() + u'\n').toUtf8());
    // Ten minutes at 0.1 make 1.00. The stored telephone rule would give 20.00, so this also shows
    // that the file takes the place of the stored rules.
    r = Run(base + QStringList{QStringLiteral("--kind"), QStringLiteral("0"),
                               QStringLiteral("--seconds"), QStringLiteral("600"),
                               QStringLiteral("--rules"), file});
    // A skipped line is no failure: the exit code stays 0 and the message goes to standard error
    // alone.
    EXPECT_EQ(r.Code, 0);
    EXPECT_EQ(r.Out, QStringLiteral("$1.00\n"));
    EXPECT_TRUE(r.Err.contains(QStringLiteral("rules.txt:1"))) << r.Err.toStdString();
}

TEST_F(AccountingCli, BadArgumentsExitWithUsage) {
    const QString start = QStringLiteral("2024-03-13 09:00:00");
    // After the bare command, the cost calls go wrong in one point each: no entry, kind 5, a date
    // in another form, 30 February, seconds for a traffic kind, negative seconds, seconds together
    // with bytes, and an unknown option. The totals calls have a month 13, a missing month, an
    // unknown format and two formats at once.
    const QList<QStringList> bad = {
        {QStringLiteral("cost")},
        {QStringLiteral("cost"), QStringLiteral("--kind"), QStringLiteral("0"),
         QStringLiteral("--start"), start, QStringLiteral("--seconds"),
         QStringLiteral("5")},  // no entry
        {QStringLiteral("cost"), QStringLiteral("--entry"), QStringLiteral("x"),
         QStringLiteral("--kind"), QStringLiteral("5"), QStringLiteral("--start"), start,
         QStringLiteral("--seconds"), QStringLiteral("5")},
        {QStringLiteral("cost"), QStringLiteral("--entry"), QStringLiteral("x"),
         QStringLiteral("--kind"), QStringLiteral("0"), QStringLiteral("--start"),
         QStringLiteral("13.03.2024"), QStringLiteral("--seconds"), QStringLiteral("5")},
        {QStringLiteral("cost"), QStringLiteral("--entry"), QStringLiteral("x"),
         QStringLiteral("--kind"), QStringLiteral("0"), QStringLiteral("--start"),
         QStringLiteral("2024-02-30 10:00:00"), QStringLiteral("--seconds"), QStringLiteral("5")},
        {QStringLiteral("cost"), QStringLiteral("--entry"), QStringLiteral("x"),
         QStringLiteral("--kind"), QStringLiteral("2"), QStringLiteral("--start"), start,
         QStringLiteral("--seconds"), QStringLiteral("5")},
        {QStringLiteral("cost"), QStringLiteral("--entry"), QStringLiteral("x"),
         QStringLiteral("--kind"), QStringLiteral("0"), QStringLiteral("--start"), start,
         QStringLiteral("--seconds"), QStringLiteral("-5")},
        {QStringLiteral("cost"), QStringLiteral("--entry"), QStringLiteral("x"),
         QStringLiteral("--kind"), QStringLiteral("0"), QStringLiteral("--start"), start,
         QStringLiteral("--seconds"), QStringLiteral("5"), QStringLiteral("--bytes"),
         QStringLiteral("5")},
        {QStringLiteral("cost"), QStringLiteral("--entry"), QStringLiteral("x"),
         QStringLiteral("--kind"), QStringLiteral("0"), QStringLiteral("--start"), start,
         QStringLiteral("--seconds"), QStringLiteral("5"), QStringLiteral("--colour")},
        {QStringLiteral("totals"), QStringLiteral("--month"), QStringLiteral("2024-13")},
        {QStringLiteral("totals"), QStringLiteral("--month")},
        {QStringLiteral("totals"), QStringLiteral("--csv")},
        {QStringLiteral("totals"), QStringLiteral("--json"), QStringLiteral("--tsv")},
    };
    for (const QStringList& args : bad) {
        const TRun r = Run(args);
        EXPECT_EQ(r.Code, 2) << args.join(u' ').toStdString();
        // Nothing may reach standard output, where a script would take it for a result.
        EXPECT_TRUE(r.Out.isEmpty()) << args.join(u' ').toStdString();
        // The usage text has to be that of the command given, so args[0] is part of the search.
        EXPECT_TRUE(r.Err.contains(QStringLiteral("Usage: orvanectl ") + args[0]))
            << r.Err.toStdString();
    }
    // These arguments are well formed and the rule file is what is missing, so the code is 1 and
    // not the 2 of a usage error.
    const TRun missing =
        Run({QStringLiteral("cost"), QStringLiteral("--entry"), QStringLiteral("x"),
             QStringLiteral("--kind"), QStringLiteral("0"), QStringLiteral("--start"), start,
             QStringLiteral("--seconds"), QStringLiteral("5"), QStringLiteral("--rules"),
             Home + QStringLiteral("/none.txt")});
    EXPECT_EQ(missing.Code, 1);
    EXPECT_TRUE(missing.Err.contains(QStringLiteral("cannot read")));
}

TEST_F(AccountingCli, TotalsPerConnectionAndUser) {
    TPriceRules rules;
    Rule(rules, PkPhoneTime, 1);
    // Bound to Office, so calls of Home have RAS seconds but no RAS cost.
    Rule(rules, PkRasTime, 2)->ConnName = QStringLiteral("Office");
    Rule(rules, PkTxTraffic, 1)->UnitSize = 1;
    StoreRules(rules);
    // March leaves two pairs, Home with bob and Office with alice. The April call is the only one
    // of bob at Office, so counting it by mistake would show up as a third row.
    WriteLog({
        Record(QStringLiteral("Office"), QStringLiteral("alice"),
               EncodeDateTime(2024, 3, 2, 10, 0, 0), 600, 540, 2048, 4096),
        Record(QStringLiteral("Office"), QStringLiteral("alice"),
               EncodeDateTime(2024, 3, 20, 10, 0, 0), 60, 60, 1024, 0),
        Record(QStringLiteral("Home"), QStringLiteral("bob"), EncodeDateTime(2024, 3, 5, 10, 0, 0),
               120, 120, 0, 1024),
        Record(QStringLiteral("Office"), QStringLiteral("bob"),
               EncodeDateTime(2024, 4, 1, 10, 0, 0), 999, 999, 9, 9),
        // Runs past the month's end: counted up to it.
        Record(QStringLiteral("Home"), QStringLiteral("bob"),
               EncodeDateTime(2024, 3, 31, 23, 59, 0), 120, 120, 0, 0),
    });

    TRun r = Run({QStringLiteral("totals"), QStringLiteral("--month"), QStringLiteral("2024-03"),
                  QStringLiteral("--json")});
    ASSERT_EQ(r.Code, 0) << r.Err.toStdString();
    const QJsonObject root = QJsonDocument::fromJson(r.Out.toUtf8()).object();
    EXPECT_EQ(root[QStringLiteral("month")].toString(), QStringLiteral("2024-03"));
    const QJsonArray rows = root[QStringLiteral("totals")].toArray();
    // Rows are ordered by connection: Home comes first although Office was logged before it.
    ASSERT_EQ(rows.size(), 2);
    const QJsonObject home = rows[0].toObject();
    EXPECT_EQ(home[QStringLiteral("connection")].toString(), QStringLiteral("Home"));
    EXPECT_EQ(home[QStringLiteral("user")].toString(), QStringLiteral("bob"));
    // The call of 23:59:00 counts up to 23:59:59, which is 59 of its 120 seconds.
    EXPECT_EQ(home[QStringLiteral("phoneSeconds")].toInt(), 120 + 59);
    EXPECT_NEAR(home[QStringLiteral("phoneCost")].toDouble(), 179 / 60.0, 0.01);
    EXPECT_EQ(home[QStringLiteral("rasCost")].toDouble(), 0.0);  // the RAS rule is Office's
    EXPECT_EQ(home[QStringLiteral("rxBytes")].toDouble(), 1024);
    const QJsonObject office = rows[1].toObject();
    EXPECT_EQ(office[QStringLiteral("connection")].toString(), QStringLiteral("Office"));
    EXPECT_EQ(office[QStringLiteral("user")].toString(), QStringLiteral("alice"));
    // The two calls add up: 600 + 60 telephone seconds, 540 + 60 RAS seconds and 2048 + 1024 bytes
    // sent.
    EXPECT_EQ(office[QStringLiteral("phoneSeconds")].toInt(), 660);
    EXPECT_EQ(office[QStringLiteral("rasSeconds")].toInt(), 600);
    // 600 seconds are ten minutes at 2 each.
    EXPECT_NEAR(office[QStringLiteral("rasCost")].toDouble(), 20, 1e-6);
    EXPECT_EQ(office[QStringLiteral("txBytes")].toDouble(), 3072);
    EXPECT_NEAR(office[QStringLiteral("txCost")].toDouble(), 3, 1e-9);

    r = Run({QStringLiteral("totals"), QStringLiteral("--month"), QStringLiteral("2024-03")});
    ASSERT_EQ(r.Code, 0);
    const QStringList lines = r.Out.split(u'\n', Qt::SkipEmptyParts);
    // Title, column captions, Home, Office and the total; the indexes below rely on this order.
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[0], QStringLiteral("Totals of 2024-03"));
    EXPECT_TRUE(lines[3].startsWith(
        QStringLiteral("Office\talice\t0:11:00\t$11.00\t0:10:00\t$20.00\t3.00kb\t$3.00\t")))
        << lines[3].toStdString();
    // 179 seconds of Home and 660 of Office make 839, or 0:13:59. The user column of the total is
    // empty, hence two tabs in a row.
    EXPECT_TRUE(lines[4].startsWith(QStringLiteral("Total\t\t0:13:59\t")));

    // Nothing logged that month: the header and a zero total.
    r = Run({QStringLiteral("totals"), QStringLiteral("--month"), QStringLiteral("2023-01"),
             QStringLiteral("--json")});
    // A month without calls is a valid answer, so the program succeeds with an empty array.
    EXPECT_EQ(r.Code, 0);
    EXPECT_TRUE(QJsonDocument::fromJson(r.Out.toUtf8())
                    .object()[QStringLiteral("totals")]
                    .toArray()
                    .isEmpty());
}

TEST_F(AccountingCli, TotalsOnATerminalAreAlignedInEachKindsMoney) {
    TPriceRules rules;
    Rule(rules, PkPhoneTime, 1);
    Rule(rules, PkRasTime, 2);
    // One sign goes before the number and the other after it, so alignment is tested with texts of
    // both forms.
    rules.SetKindAffixes(PkPhoneTime, QStringLiteral("£"), QString());
    rules.SetKindAffixes(PkRasTime, QString(), QStringLiteral("EUR"));
    StoreRules(rules);
    // "Mobile broadband" has 16 characters and sets the width of the first column: with two spaces
    // between columns, "User" and "alice" both start at position 18.
    WriteLog({Record(QStringLiteral("Office"), QStringLiteral("alice"),
                     EncodeDateTime(2024, 3, 2, 10, 0, 0), 660, 600, 3072, 0),
              Record(QStringLiteral("Mobile broadband"), QStringLiteral("bob"),
                     EncodeDateTime(2024, 3, 5, 10, 0, 0), 60, 60, 0, 5 << 20)});
    const QStringList month = {QStringLiteral("totals"), QStringLiteral("--month"),
                               QStringLiteral("2024-03")};

    const TRun r = RunOnTerminal(month);
    // Has to come before the check for 0, or a machine without terminals would fail the test.
    if (r.Code == -2) GTEST_SKIP() << "no pseudo-terminal on this machine";
    ASSERT_EQ(r.Code, 0) << r.Err.toStdString();
    const QStringList lines = r.Out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 5) << r.Out.toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("Totals of 2024-03"));
    const QString& header = lines[1];
    EXPECT_TRUE(header.startsWith(QStringLiteral("Connection        User   Telephone  ")))
        << header.toStdString();
    // Names to the left, figures to the right: every row ends where the header does,
    // and each money text in its kind's form ends under its column's caption.
    const QString office = lines[3];
    EXPECT_TRUE(office.startsWith(QStringLiteral("Office            alice  ")))
        << office.toStdString();
    // The title is left out, as it is no part of the table. Sizes count UTF-16 units, so the pound
    // sign is one although it takes two bytes in UTF-8.
    for (const QString& line : lines.mid(1)) {
        EXPECT_FALSE(line.contains(u'\t'));
        EXPECT_EQ(line.size(), header.size()) << line.toStdString();
    }
    // Gives the position just after the text, or -1 when it is not found. The space before each
    // figure searched for keeps " 20.00EUR" from matching the tail of a longer number.
    const auto endOf = [](const QString& line, const QString& text) {
        const qsizetype at = line.indexOf(text);
        return at < 0 ? -1 : at + text.size();
    };
    EXPECT_EQ(endOf(office, QStringLiteral(" £11.00")),
              endOf(header, QStringLiteral("Telephone cost")));
    EXPECT_EQ(endOf(office, QStringLiteral(" 20.00EUR")),
              endOf(header, QStringLiteral("Connection cost")));
    // The total of both calls: 600 + 60 RAS seconds are eleven minutes at 2, so 22.00.
    EXPECT_EQ(endOf(lines[4], QStringLiteral(" 22.00EUR")),
              endOf(header, QStringLiteral("Connection cost")));

    // Tabs on a terminal too when asked; piped output has them anyway.
    const TRun tsv = RunOnTerminal(month + QStringList{QStringLiteral("--tsv")});
    EXPECT_EQ(tsv.Code, 0);
    EXPECT_TRUE(
        tsv.Out.contains(QStringLiteral("Office\talice\t0:11:00\t£11.00\t0:10:00\t20.00EUR\t")))
        << tsv.Out.toStdString();
    // In a pipe the option changes nothing, so both runs must print the same text.
    EXPECT_EQ(Run(month + QStringList{QStringLiteral("--tsv")}).Out, Run(month).Out);
}

TEST_F(AccountingCli, TotalsNameALogTheyCannotUse) {
    const QString log = Home + QStringLiteral("/orvane.txt");
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"no log", [] {}},
        {"a folder", [&] { ASSERT_TRUE(QDir().mkdir(log)); }},
        // A pipe nobody writes to would keep a reader waiting for ever.
        {"a pipe", [&] { ASSERT_EQ(mkfifo(qPrintable(log), 0600), 0) << errno; }},
    };
    for (const auto& [name, make] : cases) {
        // Clears what the case before left at this path: remove takes a file or a pipe, rmdir a
        // folder. The one that does not fit fails, and its result is ignored.
        QFile::remove(log);
        QDir().rmdir(log);
        make();
        const TRun r = Run({QStringLiteral("totals")});
        EXPECT_EQ(r.Code, 1) << name;
        // Even a heading or a zero total would pass for an answer, so the output must be empty.
        EXPECT_TRUE(r.Out.isEmpty()) << name << ": " << r.Out.toStdString();
        // The message names both the command and the full path of the log.
        EXPECT_TRUE(r.Err.contains(QStringLiteral("orvanectl totals: ")) && r.Err.contains(log))
            << name << ": " << r.Err.toStdString();
    }
}

TEST_F(AccountingCli, ALogThatCannotBeReadFailsInsteadOfPrintingZeros) {
    // A file whose every read fails: the process's own memory map read from offset 0.
    ASSERT_TRUE(
        QFile::link(QStringLiteral("/proc/self/mem"), Home + QStringLiteral("/orvane.txt")));
    // The link resolves in the process that opens it, so orvanectl reads its own memory file. Both
    // commands need the log, and cost must fail as well, although no stored rule has a quota here.
    for (const QStringList& args :
         {QStringList{QStringLiteral("totals")},
          QStringList{QStringLiteral("cost"), QStringLiteral("--entry"), QStringLiteral("P"),
                      QStringLiteral("--kind"), QStringLiteral("0"), QStringLiteral("--start"),
                      QStringLiteral("2024-03-01 10:00:00"), QStringLiteral("--seconds"),
                      QStringLiteral("60")}}) {
        const TRun r = Run(args);
        EXPECT_EQ(r.Code, 1) << args.join(u' ').toStdString();
        EXPECT_TRUE(r.Out.isEmpty());
        // The log can be opened and fails while being read, so the message is that of loading,
        // unlike the cases of the test above.
        EXPECT_TRUE(r.Err.contains(QStringLiteral("TZuLog.Load IO Error"))) << r.Err.toStdString();
        EXPECT_TRUE(r.Err.contains(Home + QStringLiteral("/orvane.txt"))) << r.Err.toStdString();
    }
}

}  // namespace
