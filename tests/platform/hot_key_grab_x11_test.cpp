// The hot key on a real X server (an Xvfb of this test's own), against another
// X client that grabs keys too; xdotool presses the keys. Without Xvfb or
// xdotool the tests skip and say which one is missing.
#include "platform/hot_key_grab_x11.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <cstdlib>
#include <functional>
#include <vector>

#include "xvfb_server.h"

namespace orvane::test {
QString& TempRootStorage();
}

using namespace orvane;
using namespace orvane::test;

namespace {

QString SkipReason;
TXvfbServer Server;

constexpr uint16_t CtrlAlt = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;
constexpr xcb_keysym_t KeysymCyrillicKa = 0x6CB;  // к

bool WaitFor(const std::function<bool()>& done) { return test::WaitFor(done, 5000); }

// Another program on the same X server, with a connection of its own.
class TOtherClient {
  public:
    TOtherClient() : Connection(xcb_connect(nullptr, nullptr)) {
        Root = xcb_setup_roots_iterator(xcb_get_setup(Connection)).data->root;
    }
    ~TOtherClient() { xcb_disconnect(Connection); }

    // True when the server gave it the key with those modifiers.
    bool Grab(uint8_t keyCode, uint16_t modifiers) {
        xcb_generic_error_t* error = xcb_request_check(
            Connection, xcb_grab_key_checked(Connection, 0, Root, modifiers, keyCode,
                                             XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        std::free(error);
        return error == nullptr;
    }
    void Ungrab(uint8_t keyCode, uint16_t modifiers) {
        xcb_ungrab_key(Connection, keyCode, Root, modifiers);
        Sync();
    }
    // Every request sent has been done by the server.
    void Sync() {
        std::free(xcb_get_input_focus_reply(Connection, xcb_get_input_focus(Connection), nullptr));
    }

    // The keysyms of one key code, and setting them anew.
    std::vector<xcb_keysym_t> Keysyms(uint8_t keyCode, int* perKeyCode) {
        xcb_get_keyboard_mapping_reply_t* reply = xcb_get_keyboard_mapping_reply(
            Connection, xcb_get_keyboard_mapping(Connection, keyCode, 1), nullptr);
        std::vector<xcb_keysym_t> syms;
        if (!reply) return syms;
        *perKeyCode = reply->keysyms_per_keycode;
        const xcb_keysym_t* p = xcb_get_keyboard_mapping_keysyms(reply);
        syms.assign(p, p + reply->keysyms_per_keycode);
        std::free(reply);
        return syms;
    }
    void SetKeysyms(uint8_t keyCode, const std::vector<xcb_keysym_t>& syms) {
        xcb_change_keyboard_mapping(Connection, 1, keyCode, uint8_t(syms.size()), syms.data());
        Sync();
    }

  private:
    xcb_connection_t* Connection;
    xcb_window_t Root = 0;
};

class X11HotKey : public testing::Test {
  protected:
    void SetUp() override {
        if (!SkipReason.isEmpty()) GTEST_SKIP() << SkipReason.toStdString();
        Grab = std::make_unique<TX11HotKeyGrab>();
        Grab->Pressed = [this] { ++Presses; };
        Grab->Regrabbed = [this](const THotKeyResult& r) { Regrabs.push_back(r); };
    }
    void TearDown() override { Grab.reset(); }

    // The key code the grab found for a character, and the grab released.
    uint8_t KeyCodeOf(QChar c) {
        EXPECT_TRUE(Grab->Grab(c).Held());
        const auto code = uint8_t(Grab->HeldKeyCode());
        Grab->Ungrab();
        return code;
    }

    std::unique_ptr<TX11HotKeyGrab> Grab;
    TOtherClient Other;
    int Presses = 0;
    std::vector<THotKeyResult> Regrabs;
};

TEST_F(X11HotKey, AFreeCombinationIsHeldAndATakenOneRefused) {
    const THotKeyResult free = Grab->Grab(u'r');
    EXPECT_TRUE(free.Held()) << free.Why.toStdString();
    const auto code = uint8_t(Grab->HeldKeyCode());
    ASSERT_NE(code, 0);
    // Ours now: the other program cannot have it, with or without Caps Lock.
    EXPECT_FALSE(Other.Grab(code, CtrlAlt));
    EXPECT_FALSE(Other.Grab(code, CtrlAlt | XCB_MOD_MASK_LOCK));
    Grab->Ungrab();
    EXPECT_EQ(Grab->HeldKeyCode(), 0);

    // The other program was first: refused, and its grab stays its own.
    ASSERT_TRUE(Other.Grab(code, CtrlAlt));
    const THotKeyResult taken = Grab->Grab(u'R');
    EXPECT_EQ(taken.Refusal, THotKeyRefusal::Taken);
    EXPECT_TRUE(taken.Why.contains(QStringLiteral("Ctrl+Alt+R"))) << taken.Why.toStdString();
    EXPECT_EQ(Grab->HeldKeyCode(), 0);
    // Ours went again, every one of them.
    EXPECT_TRUE(Other.Grab(code, CtrlAlt | XCB_MOD_MASK_LOCK));
    Other.Ungrab(code, CtrlAlt | XCB_MOD_MASK_LOCK);

    // Holding it with Num Lock on alone is enough to refuse.
    Other.Ungrab(code, CtrlAlt);
    ASSERT_TRUE(Other.Grab(code, CtrlAlt | XCB_MOD_MASK_2));
    EXPECT_EQ(Grab->Grab(u'r').Refusal, THotKeyRefusal::Taken);
    Other.Ungrab(code, CtrlAlt | XCB_MOD_MASK_2);
    EXPECT_TRUE(Grab->Grab(u'r').Held());
}

TEST_F(X11HotKey, ThePressComesThroughWithCapsLockToo) {
    ASSERT_TRUE(Grab->Grab(u'k').Held());
    ASSERT_TRUE(Xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+k")}));
    EXPECT_TRUE(WaitFor([this] { return Presses == 1; }));
    // Another key, or the key without Alt, is not ours.
    Xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+j"), QStringLiteral("ctrl+k")});
    QTest::qWait(200);
    EXPECT_EQ(Presses, 1);

    Xdotool({QStringLiteral("key"), QStringLiteral("Caps_Lock"), QStringLiteral("ctrl+alt+k"),
             QStringLiteral("Caps_Lock")});
    EXPECT_TRUE(WaitFor([this] { return Presses == 2; }));
}

TEST_F(X11HotKey, TheKeyIsFoundByWhatItTypesAndFollowsAChangedMapping) {
    // A key with a Cyrillic letter in its second group, as a Russian layout
    // beside a Latin one has it.
    const uint8_t code = KeyCodeOf(u'q');
    int per = 0;
    const std::vector<xcb_keysym_t> original = Other.Keysyms(code, &per);
    ASSERT_GE(per, 3);
    std::vector<xcb_keysym_t> cyrillic = original;
    cyrillic[2] = KeysymCyrillicKa;
    Other.SetKeysyms(code, cyrillic);
    const THotKeyResult ka = Grab->Grab(QChar(0x041A));  // К, as the edit holds it
    EXPECT_TRUE(ka.Held()) << ka.Why.toStdString();
    EXPECT_EQ(Grab->HeldKeyCode(), code);
    Grab->Ungrab();

    // A character no key types is refused.
    EXPECT_EQ(Grab->Grab(QChar(0x0416)).Refusal, THotKeyRefusal::NoKey);  // Ж

    // The layout changes while the key is held: "q" moves to another key,
    // and the grab goes with it.
    ASSERT_TRUE(Grab->Grab(u'q').Held());
    Regrabs.clear();
    const uint8_t other = KeyCodeOf(u'w');
    ASSERT_TRUE(Grab->Grab(u'q').Held());
    std::vector<xcb_keysym_t> moved = Other.Keysyms(other, &per);
    const std::vector<xcb_keysym_t> otherOriginal = moved;
    std::vector<xcb_keysym_t> cleared(original.size(), 0);
    Other.SetKeysyms(code, cleared);
    moved[0] = 'q';
    moved[1] = 'Q';
    Other.SetKeysyms(other, moved);
    EXPECT_TRUE(WaitFor([&] { return Grab->HeldKeyCode() == other; }))
        << "still on " << Grab->HeldKeyCode();
    ASSERT_FALSE(Regrabs.empty());
    EXPECT_TRUE(Regrabs.back().Held());
    EXPECT_TRUE(Other.Grab(code, CtrlAlt));  // the old key is free again
    Other.Ungrab(code, CtrlAlt);

    Other.SetKeysyms(code, original);
    Other.SetKeysyms(other, otherOriginal);
    EXPECT_TRUE(WaitFor([&] { return Grab->HeldKeyCode() == code; }));
}

TEST_F(X11HotKey, InAWaylandSessionTheKeyIsRefusedAndLeftAlone) {
    qputenv("WAYLAND_DISPLAY", "wayland-0");
    const THotKeyResult result = Grab->Grab(u'r');
    qunsetenv("WAYLAND_DISPLAY");
    EXPECT_EQ(result.Refusal, THotKeyRefusal::Wayland);
    EXPECT_TRUE(result.Why.contains(QStringLiteral("focus"))) << result.Why.toStdString();
    EXPECT_EQ(Grab->HeldKeyCode(), 0);

    qputenv("XDG_SESSION_TYPE", "wayland");
    EXPECT_EQ(Grab->Grab(u'r').Refusal, THotKeyRefusal::Wayland);
    qunsetenv("XDG_SESSION_TYPE");
    EXPECT_TRUE(Grab->Grab(u'r').Held());
}

}  // namespace

int main(int argc, char** argv) {
    QTemporaryDir temp(QDir::tempPath() + QStringLiteral("/orvane-test-XXXXXX"));
    TempRootStorage() = temp.path();
    testing::InitGoogleTest(&argc, argv);
    // The session is the test's X server, whatever the desktop running the test is.
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("XDG_SESSION_TYPE");
    return RunTestsOnXvfb<QGuiApplication>(argc, argv, Server, {"Xvfb", "xdotool"}, SkipReason);
}
