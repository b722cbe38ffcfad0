/*
 * Finds another process's window through the X server and sends it press and release pairs for the
 * mouse button and keys. Check connected() first, then get an id from window() and pass it to
 * click() or enter(). Queries block until the server replies, and a failed one yields an empty
 * result instead of an error. Events are flushed as they are sent, but nothing confirms that the
 * program has handled them.
 */
#pragma once

// Clicks and key presses sent to another program's windows on the X display
// the test runs on (Xvfb), as synthetic core events: for driving the real
// program, whose scene the test cannot reach. Any thread; one connection per
// object.

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class XInput {
  public:
    // xcb_connect returns a connection object even on failure, so the error has to be asked for.
    // In that case the root and atoms keep their NONE values.
    XInput() : m_connection(xcb_connect(nullptr, nullptr)) {
        if (xcb_connection_has_error(m_connection)) return;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        m_pid = atom("_NET_WM_PID");
        m_name = atom("_NET_WM_NAME");
        m_utf8 = atom("UTF8_STRING");
    }
    // Also right after a failed connect, since xcb still requires the object to be released.
    ~XInput() { xcb_disconnect(m_connection); }
    // A copy would disconnect the same connection twice.
    XInput(const XInput&) = delete;
    XInput& operator=(const XInput&) = delete;

    bool connected() const { return !xcb_connection_has_error(m_connection); }

    // The viewable top-level window of process `pid` titled `title`.
    std::optional<xcb_window_t> window(std::int64_t pid, std::string_view title) {
        // Lists only the root's direct children, so a window that a window manager has put inside
        // a frame would not be found.
        const auto tree = reply(
            xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, m_root), nullptr));
        if (!tree) return std::nullopt;
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
            const xcb_window_t candidate = children[i];
            // Compares raw bytes. A window without the property gives an empty string, which never
            // equals the four bytes of a pid.
            if (property(candidate, m_pid, XCB_ATOM_CARDINAL) != pidBytes(pid)) continue;
            if (property(candidate, m_name, m_utf8) != title) continue;
            const auto attributes = reply(xcb_get_window_attributes_reply(
                m_connection, xcb_get_window_attributes(m_connection, candidate), nullptr));
            // The window may have closed since the listing, leaving no attributes. Hidden windows
            // with the same pid and title are passed over and the search goes on.
            if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE) return candidate;
        }
        return std::nullopt;
    }

    // A left click at (x, y) of the window.
    void click(xcb_window_t window, int x, int y) {
        xcb_button_press_event_t event{};
        event.detail = 1;
        event.root = m_root;
        event.event = window;
        event.event_x = event.root_x = std::int16_t(x);
        event.event_y = event.root_y = std::int16_t(y);
        event.same_screen = 1;
        event.response_type = XCB_BUTTON_PRESS;
        send(window, event);
        event.response_type = XCB_BUTTON_RELEASE;
        // X reports the state just before the event, so the release shows button 1 as held while
        // the press shows nothing held.
        event.state = XCB_BUTTON_MASK_1;
        send(window, event);
    }

    // Replaces the focused field's text with `text` (letters, digits and
    // punctuation typed without shift) and presses Return.
    void enter(xcb_window_t window, std::string_view text) {
        // Control+A selects the old text, so the first character typed replaces it.
        key(window, 'a', XCB_MOD_MASK_CONTROL);
        // Keysyms of printable Latin-1 characters equal their character codes: 'a' is 0x61 in
        // both.
        for (const char c : text)
            key(window, std::uint32_t(static_cast<unsigned char>(c)));
        key(window, 0xff0d);
    }

  private:
    // Takes ownership of a reply, which xcb allocates with malloc and leaves to the caller to
    // free. A null reply gives an empty pointer.
    template <class T> static std::unique_ptr<T, decltype(&std::free)> reply(T* got) {
        return {got, &std::free};
    }

    xcb_atom_t atom(const char* name) {
        const auto got = reply(xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, std::uint16_t(std::strlen(name)), name),
            nullptr));
        return got ? got->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    std::string property(xcb_window_t window, xcb_atom_t name, xcb_atom_t type) {
        // The length counts 4-byte units, so at most 1024 bytes are read. A property stored under
        // another type comes back with no value.
        const auto got = reply(xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 0, window, name, type, 0, 256), nullptr));
        if (!got) return {};
        return {static_cast<const char*>(xcb_get_property_value(got.get())),
                std::size_t(xcb_get_property_value_length(got.get()))};
    }

    // The pid as a 32-bit number in this machine's byte order, the form in which xcb hands over
    // the property's value.
    static std::string pidBytes(std::int64_t pid) {
        const auto value = std::uint32_t(pid);
        return {reinterpret_cast<const char*>(&value), sizeof value};
    }

    // The key that gives `keysym` without modifiers.
    std::optional<xcb_keycode_t> keycode(std::uint32_t keysym) {
        const xcb_setup_t* setup = xcb_get_setup(m_connection);
        const int first = setup->min_keycode;
        const int count = setup->max_keycode - first + 1;
        const auto mapping = reply(xcb_get_keyboard_mapping_reply(
            m_connection,
            xcb_get_keyboard_mapping(m_connection, xcb_keycode_t(first), std::uint8_t(count)),
            nullptr));
        if (!mapping) return std::nullopt;
        const xcb_keysym_t* symbols = xcb_get_keyboard_mapping_keysyms(mapping.get());
        // The table has one row per keycode, and column 0 holds the keysym without modifiers. With
        // 7 keysyms per row and a first keycode of 8, a match at symbols[21] is row 3, keycode 11.
        for (int i = 0; i < count; ++i)
            if (symbols[i * mapping->keysyms_per_keycode] == keysym)
                return xcb_keycode_t(first + i);
        return std::nullopt;
    }

    // Modifiers exist only in the event's state; no Control key press is sent. A keysym that no
    // key gives unshifted is skipped silently.
    void key(xcb_window_t window, std::uint32_t keysym, std::uint16_t modifiers = 0) {
        const auto code = keycode(keysym);
        if (!code) return;
        xcb_key_press_event_t event{};
        event.detail = *code;
        event.state = modifiers;
        event.root = m_root;
        event.event = window;
        event.same_screen = 1;
        event.response_type = XCB_KEY_PRESS;
        send(window, event);
        event.response_type = XCB_KEY_RELEASE;
        send(window, event);
    }

    template <class Event> void send(xcb_window_t window, const Event& event) {
        // xcb_send_event always reads 32 bytes, so a shorter event must be padded with zeros.
        char bytes[32] = {};
        static_assert(sizeof(Event) <= sizeof bytes);
        std::memcpy(bytes, &event, sizeof event);
        // With an empty event mask the server delivers the event to the client that created the
        // window.
        xcb_send_event(m_connection, 0, window, XCB_EVENT_MASK_NO_EVENT, bytes);
        xcb_flush(m_connection);
    }

    xcb_connection_t* m_connection;
    xcb_window_t m_root = XCB_NONE;
    xcb_atom_t m_pid = XCB_ATOM_NONE;
    xcb_atom_t m_name = XCB_ATOM_NONE;
    xcb_atom_t m_utf8 = XCB_ATOM_NONE;
};
