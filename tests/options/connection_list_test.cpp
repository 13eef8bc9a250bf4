// The entries of the connection boxes, the entry chosen when the dialog
// opens, the pppd peers and the place of a window at the cursor.
#include "options/connection_list.h"

#include <gtest/gtest.h>

#include <QDir>
#include <memory>

#include "accounting/price_rule.h"
#include "log/zu_log.h"
#include "log_records.h"
#include "platform/ppp_peers.h"
#include "restrictions/rest_rule.h"
#include "test_support.h"
#include "util/placement.h"

using namespace orvane;
using namespace orvane::test;

namespace {

TEST(ConnectionEntries, EveryEntryThatHasRecordsRulesALinkOrAPeerOnce) {
    TZuLog log(NewTempDir() + QStringLiteral("/orvane.txt"), StillClock());
    AddRecord(log, QStringLiteral("ISP"), 45000, 10, 5);
    AddRecord(log, QStringLiteral("Mobile"), 45001, 10, 5);
    AddRecord(log, QStringLiteral("ISP"), 45002, 10, 5);
    TPriceRules prices;
    prices.AddNew(PkPhoneTime)->ConnName = QStringLiteral("Office");  // no records (yet)
    prices.AddNew(PkPhoneTime);                                       // every entry
    prices.AddNew(PkRasTime)->ConnName = QStringLiteral("ISP");
    TRestRules restrictions;
    auto rule = std::make_unique<TRestRule>();
    rule->ConnName = QStringLiteral("Old one");  // its records were removed as old
    restrictions.Add(std::move(rule));
    const QStringList tracked{QStringLiteral("Vodafone, prepaid"), QStringLiteral("Mobile")};
    const QStringList peers{QStringLiteral("isp"), QStringLiteral("Office")};
    EXPECT_EQ(ConnectionEntryNames(&log, prices, restrictions, tracked, peers),
              (QStringList{"ISP", "Mobile", "Office", "Old one", "Vodafone; prepaid", "isp"}));
    TZuLog empty(NewTempDir() + QStringLiteral("/orvane.txt"), StillClock());
    EXPECT_EQ(ConnectionEntryNames(&empty, prices, TRestRules(), {}, {}),
              (QStringList{"Office", "ISP"}));
}

TEST(ConnectionEntries, TheEntryToSelect) {
    const QStringList box{"(all)", "ISP", "Office"};
    struct TCase {
        const char* Remembered;
        int Tag;
        int Selected;
    };
    const TCase cases[] = {
        {"Office", 1, 2},  // the remembered entry wins
        {"", 1, 1},        // nothing remembered: the stored position
        {"Gone", 2, 2},    // not found: the stored position
        {"(all)", 1, 1},   // position 0 remembered: the stored position too
        {"", 3, 0},        // a stored position beyond the box
        {"", -1, 0},      {"", 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ConnectionToSelect(box, QString::fromUtf8(c.Remembered), c.Tag), c.Selected)
            << c.Remembered << " " << c.Tag;
}

TEST(PppPeers, TheFilesOfThePeersFolder) {
    const QString root = NewTempDir();
    const QString peers = root + QStringLiteral("/etc/ppp/peers");
    ASSERT_TRUE(QDir().mkpath(peers + QStringLiteral("/subfolder")));
    for (const char* name : {"provider", "isp", ".hidden", "isp~", "isp.bak", "#isp#"})
        WriteFile(peers + u'/' + QString::fromUtf8(name), "noauth\n");
    EXPECT_EQ(PppPeerNames(root), (QStringList{"isp", "provider"}));
    EXPECT_EQ(PppPeerNames(NewTempDir()), QStringList());
}

TEST(PlaceInArea, AtTheCursorButInsideTheWorkArea) {
    const QRect area(0, 0, 1280, 770);  // a panel below
    const QSize size(500, 400);
    struct TCase {
        QPoint Cursor;
        QPoint Placed;
    };
    const TCase cases[] = {
        {{100, 100}, {100, 100}},
        {{1279, 799}, {780, 370}},  // the bottom-right corner: flush with both edges
        {{-50, 10}, {0, 10}},
        {{1000, -20}, {780, 0}},
    };
    for (const auto& c : cases) EXPECT_EQ(PlaceInArea(c.Cursor, size, area), c.Placed);
    // A window larger than the area keeps its top left inside.
    EXPECT_EQ(PlaceInArea({300, 300}, QSize(2000, 1000), area), QPoint(0, 0));
}

}  // namespace
