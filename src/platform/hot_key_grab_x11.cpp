#include "platform/hot_key_grab_x11.h"

#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTimer>
#include <cstdlib>
#include <cstring>

namespace orvane {

namespace {

constexpr xcb_keysym_t KeysymAltL = 0xFFE9;
constexpr xcb_keysym_t KeysymAltR = 0xFFEA;
constexpr xcb_keysym_t KeysymNumLock = 0xFF7F;
// The XKB events that say the keyboard's keys now type other things.
constexpr uint8_t XkbNewKeyboardNotify = 0;
constexpr uint8_t XkbMapNotify = 1;
// The modifiers a key press is compared on; Caps Lock, Num Lock and the
// keyboard group stay out of it.
constexpr uint16_t PressModifiers = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 |
                                    XCB_MOD_MASK_2 | XCB_MOD_MASK_3 | XCB_MOD_MASK_4 |
                                    XCB_MOD_MASK_5;

template <typename T>
struct TFreeReply {
    void operator()(T* p) const { std::free(p); }
};
template <typename T>
using TReply = std::unique_ptr<T, TFreeReply<T>>;

QList<xcb_window_t> Roots(xcb_connection_t* c) {
    QList<xcb_window_t> roots;
    for (xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c)); it.rem;
         xcb_screen_next(&it))
        roots.append(it.data->root);
    return roots;
}

// The keyboard as the server maps it now.
struct TKeyboardMap {
    uint8_t First = 0;
    int PerKeyCode = 0;
    int Count = 0;
    TReply<xcb_get_keyboard_mapping_reply_t> Reply;

    bool Read(xcb_connection_t* c) {
        const xcb_setup_t* setup = xcb_get_setup(c);
        First = setup->min_keycode;
        Count = setup->max_keycode - setup->min_keycode + 1;
        Reply.reset(xcb_get_keyboard_mapping_reply(
            c, xcb_get_keyboard_mapping(c, First, uint8_t(Count)), nullptr));
        if (!Reply) return false;
        PerKeyCode = Reply->keysyms_per_keycode;
        return PerKeyCode > 0;
    }
    xcb_keysym_t Keysym(int keyCode, int column) const {
        const int index = keyCode - First;
        if (!Reply || index < 0 || index >= Count || column >= PerKeyCode) return 0;
        return xcb_get_keyboard_mapping_keysyms(Reply.get())[index * PerKeyCode + column];
    }
    bool HasKeysym(int keyCode, xcb_keysym_t wanted) const {
        for (int column = 0; column < PerKeyCode; ++column)
            if (Keysym(keyCode, column) == wanted) return true;
        return false;
    }
    // The key that types the character without Shift in the first or the
    // second group: the two columns the server's core map puts first for each.
    // By its Unicode value, so a Latin letter finds its key on a German layout
    // and a Cyrillic one on a Russian layout.
    uint8_t KeyCodeOf(QChar character) const {
        const char32_t wanted = QChar::toLower(char32_t(character.unicode()));
        for (int column : {0, 2})
            for (int i = 0; i < Count; ++i) {
                const xcb_keysym_t sym = Keysym(First + i, column);
                if (sym == 0) continue;
                const char32_t typed = xkb_keysym_to_utf32(sym);
                if (typed != 0 && QChar::toLower(typed) == wanted) return uint8_t(First + i);
            }
        return 0;
    }
};

// The modifier bit that holds one of the keys, 0 when none does.
uint16_t ModifierOf(xcb_connection_t* c, const TKeyboardMap& map,
                    std::initializer_list<xcb_keysym_t> keys) {
    TReply<xcb_get_modifier_mapping_reply_t> reply(
        xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr));
    if (!reply) return 0;
    const int per = reply->keycodes_per_modifier;
    const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(reply.get());
    // Mod1 to Mod5: Shift, Lock and Control are never Alt or Num Lock.
    for (int modifier = 3; modifier < 8; ++modifier)
        for (int i = 0; i < per; ++i) {
            const xcb_keycode_t code = codes[modifier * per + i];
            if (code == 0) continue;
            for (xcb_keysym_t key : keys)
                if (map.HasKeysym(code, key)) return uint16_t(1u << modifier);
        }
    return 0;
}

QString Combination(QChar character) {
    return QStringLiteral("Ctrl+Alt+") + QString(character).toUpper();
}

}  // namespace

TX11HotKeyGrab::TX11HotKeyGrab() : Later(std::make_unique<QTimer>()) {
    Later->setSingleShot(true);
    Later->setInterval(0);
    QObject::connect(Later.get(), &QTimer::timeout, [this] { Regrab(); });
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app || QGuiApplication::platformName() != QLatin1String("xcb")) return;
    if (auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>())
        Connection = x11->connection();
    if (!Connection) return;
    static const char xkb[] = "XKEYBOARD";
    TReply<xcb_query_extension_reply_t> extension(xcb_query_extension_reply(
        Connection, xcb_query_extension(Connection, uint16_t(std::strlen(xkb)), xkb), nullptr));
    if (extension && extension->present) XkbFirstEvent = extension->first_event;
    app->installNativeEventFilter(this);
}

TX11HotKeyGrab::~TX11HotKeyGrab() {
    Ungrab();
    if (Connection && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

THotKeyResult TX11HotKeyGrab::Grab(QChar character) {
    Release();
    Character = character;
    if (IsWaylandSession(qEnvironmentVariable("WAYLAND_DISPLAY"),
                         qEnvironmentVariable("XDG_SESSION_TYPE")))
        return {THotKeyRefusal::Wayland,
                QStringLiteral("a Wayland session: an X11 key grab there only sees the keys "
                               "while an Orvane window has the focus")};
    if (!Connection) return {THotKeyRefusal::NoX11, QStringLiteral("no X11 display")};
    return GrabNow();
}

THotKeyResult TX11HotKeyGrab::GrabNow() {
    TKeyboardMap map;
    if (!map.Read(Connection))
        return {THotKeyRefusal::NoKey, QStringLiteral("the keyboard mapping cannot be read")};
    const uint8_t code = map.KeyCodeOf(Character);
    if (code == 0)
        return {THotKeyRefusal::NoKey,
                QStringLiteral("no key of the keyboard types \"%1\"").arg(Character)};
    uint16_t alt = ModifierOf(Connection, map, {KeysymAltL, KeysymAltR});
    if (alt == 0) alt = XCB_MOD_MASK_1;
    const uint16_t numLock = ModifierOf(Connection, map, {KeysymNumLock});
    const uint16_t modifiers = XCB_MOD_MASK_CONTROL | alt;
    QList<uint16_t> sets = {0, XCB_MOD_MASK_LOCK};
    if (numLock != 0 && numLock != alt) sets << numLock << uint16_t(numLock | XCB_MOD_MASK_LOCK);

    // Checked one by one before we say it is ours: BadAccess means another
    // client holds one of them.
    const QList<xcb_window_t> roots = Roots(Connection);
    QList<xcb_void_cookie_t> cookies;
    for (xcb_window_t root : roots)
        for (uint16_t set : sets)
            cookies << xcb_grab_key_checked(Connection, 0, root, uint16_t(modifiers | set), code,
                                            XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    bool taken = false;
    for (const xcb_void_cookie_t& cookie : cookies)
        if (xcb_generic_error_t* error = xcb_request_check(Connection, cookie)) {
            taken = true;
            std::free(error);
        }
    KeyCode = code;
    Modifiers = modifiers;
    LockMasks = uint16_t(XCB_MOD_MASK_LOCK | numLock);
    Grabbed = sets;
    Held = true;
    if (taken) {
        // Only our own grabs go; the other client keeps its.
        Release();
        return {THotKeyRefusal::Taken,
                QStringLiteral("another program holds %1").arg(Combination(Character))};
    }
    return {THotKeyRefusal::None, QString()};
}

void TX11HotKeyGrab::Release() {
    if (!Held || !Connection) {
        Held = false;
        return;
    }
    for (xcb_window_t root : Roots(Connection))
        for (uint16_t set : std::as_const(Grabbed))
            xcb_ungrab_key(Connection, KeyCode, root, uint16_t(Modifiers | set));
    // A round trip, so the keys are free for another program once we return:
    // a flush alone leaves the server to get to our requests after its.
    std::free(xcb_get_input_focus_reply(Connection, xcb_get_input_focus(Connection), nullptr));
    Held = false;
    Grabbed.clear();
}

void TX11HotKeyGrab::Ungrab() {
    Release();
    Character = QChar();
    Later->stop();
}

void TX11HotKeyGrab::Regrab() {
    if (Character.isNull() || !Connection) return;
    Release();
    const THotKeyResult result = GrabNow();
    if (Regrabbed) Regrabbed(result);
}

bool TX11HotKeyGrab::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t" || !message) return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const uint8_t type = event->response_type & 0x7F;
    if (type == XCB_KEY_PRESS && Held) {
        const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event);
        if (key->detail == KeyCode && (key->state & PressModifiers & ~LockMasks) == Modifiers) {
            // Windows come up between events, not inside Qt's handling of one.
            QTimer::singleShot(0, Later.get(), [this] {
                if (Pressed) Pressed();
            });
            return true;
        }
        return false;
    }
    const bool remapped = (type == XCB_MAPPING_NOTIFY &&
                           reinterpret_cast<const xcb_mapping_notify_event_t*>(event)->request !=
                               XCB_MAPPING_POINTER) ||
                          (XkbFirstEvent != 0 && type == XkbFirstEvent &&
                           (event->pad0 == XkbNewKeyboardNotify || event->pad0 == XkbMapNotify));
    // Several of these come together; one regrab after them does.
    if (remapped && !Character.isNull()) Later->start();
    return false;
}

}  // namespace orvane
