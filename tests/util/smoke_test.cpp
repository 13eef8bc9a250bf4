/*
 * Checks four getters of a freshly built TOptions, with nothing set on it before.
 */
#include <gtest/gtest.h>

#include "settings/options.h"

using namespace orvane;

TEST(Options, DefaultsComeFromTheTable) {
    TOptions o;
    EXPECT_TRUE(o.KeepZero());
    EXPECT_EQ(o.DropPeriod(), 30);
    EXPECT_EQ(o.WatchInterfaces(), QStringLiteral("ppp*,wwan*,wwp*"));
    EXPECT_FALSE(o.Column7());
}
