// The hot key option at work, on a grab that answers as told.
#include "settings/hot_key_switch.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "fake_hot_key_grab.h"
#include "settings/options.h"

using namespace orvane;
using namespace orvane::test;

namespace {

struct HotKeySwitch : testing::Test {
    TFakeHotKeyGrab Grab;
    TOptions Options;
    THotKeySwitch Switch{Options};
};

TEST_F(HotKeySwitch, TheLedFollowsWhatTheGrabAnswers) {
    Switch.SetGrab(&Grab);
    EXPECT_EQ(Switch.LedState(), HotKeyLedNone);  // no letter: nothing asked
    EXPECT_TRUE(Grab.Asked.isEmpty());
    QSignalSpy changed(&Switch, &THotKeySwitch::StateChanged);

    Options.SetHotKey(QStringLiteral("R"));
    EXPECT_EQ(Grab.Asked, QList<QChar>{u'r'});  // asked for in lower case
    EXPECT_EQ(Switch.LedState(), HotKeyLedHeld);
    EXPECT_TRUE(Switch.Held());

    Grab.Answer = THotKeyRefusal::Taken;
    Options.SetHotKey(QString(QChar(0x041A)));  // К
    EXPECT_EQ(Grab.Asked.last(), QChar(0x043A));
    EXPECT_EQ(Switch.LedState(), HotKeyLedRefused);
    EXPECT_EQ(Switch.Refusal(), THotKeyRefusal::Taken);

    // Cleared: released, grey, nothing asked.
    const int ungrabs = Grab.Ungrabs;
    Options.SetHotKey(QString());
    EXPECT_GT(Grab.Ungrabs, ungrabs);
    EXPECT_EQ(Grab.Asked.size(), 2);
    EXPECT_EQ(Switch.LedState(), HotKeyLedNone);
    EXPECT_EQ(Switch.Refusal(), THotKeyRefusal::None);
    EXPECT_EQ(changed.count(), 3);

    // A stored value longer than one character counts by its first one.
    Grab.Answer = THotKeyRefusal::None;
    Options.SetHotKey(QStringLiteral("kkkk"));
    EXPECT_EQ(Grab.Asked.last(), u'k');
    EXPECT_TRUE(Switch.Held());
}

TEST_F(HotKeySwitch, WithoutAGrabNoKeyIsHeld) {
    Options.SetHotKey(QStringLiteral("R"));
    EXPECT_EQ(Switch.LedState(), HotKeyLedRefused);
    EXPECT_EQ(Switch.Refusal(), THotKeyRefusal::NoX11);
    // The grab comes later: the key is claimed then.
    Switch.SetGrab(&Grab);
    EXPECT_TRUE(Switch.Held());
    EXPECT_EQ(Grab.Held, u'r');
}

TEST_F(HotKeySwitch, ThePressAndARegrabReachTheSwitch) {
    Switch.SetGrab(&Grab);
    Options.SetHotKey(QStringLiteral("R"));
    QSignalSpy pressed(&Switch, &THotKeySwitch::Pressed);
    Grab.Press();
    EXPECT_EQ(pressed.count(), 1);

    // The keyboard changed and the key went to another program meanwhile.
    Grab.Regrabbed({THotKeyRefusal::Taken, QStringLiteral("taken")});
    EXPECT_EQ(Switch.LedState(), HotKeyLedRefused);
    Grab.Regrabbed({THotKeyRefusal::None, QString()});
    EXPECT_TRUE(Switch.Held());
}

TEST(HotKeySwitchLife, TheKeyGoesWithTheSwitch) {
    TFakeHotKeyGrab grab;
    TOptions options;
    {
        THotKeySwitch key(options);
        key.SetGrab(&grab);
        options.SetHotKey(QStringLiteral("R"));
        ASSERT_EQ(grab.Held, u'r');
    }
    EXPECT_TRUE(grab.Held.isNull());
    EXPECT_FALSE(grab.Pressed);
    EXPECT_FALSE(grab.Regrabbed);
    options.SetHotKey(QStringLiteral("K"));  // nobody listens any more
    EXPECT_EQ(grab.Asked.size(), 1);
}

TEST(WaylandSession, IsToldByEitherVariable) {
    EXPECT_TRUE(IsWaylandSession(QStringLiteral("wayland-0"), QString()));
    EXPECT_TRUE(IsWaylandSession(QString(), QStringLiteral("Wayland")));
    EXPECT_TRUE(IsWaylandSession(QStringLiteral("wayland-1"), QStringLiteral("x11")));
    EXPECT_FALSE(IsWaylandSession(QString(), QStringLiteral("x11")));
    EXPECT_FALSE(IsWaylandSession(QString(), QString()));
}

}  // namespace
