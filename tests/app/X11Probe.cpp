/*
 * Provides three one-shot X server helpers built on XCB. Each opens its own connection to the
 * named display, makes one request, waits for the reply and disconnects when its TConnection
 * leaves scope. Atom interns names on demand. Each reply is freed with std::free through a
 * unique_ptr, as XCB replies must be. A failed connection gives false or 0 rather than an error.
 */
#include "app/X11Probe.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include <xcb/xcb.h>

namespace {

struct TConnection {
    // xcb_connect returns a connection object even on failure, so Ok must be checked before use,
    // and the destructor disconnects in both cases.
    explicit TConnection(const std::string& Display) : C(xcb_connect(Display.c_str(), nullptr)) {}
    ~TConnection() { xcb_disconnect(C); }
    // Not copyable, so the connection is disconnected only once.
    TConnection(const TConnection&) = delete;
    TConnection& operator=(const TConnection&) = delete;
    bool Ok() const { return xcb_connection_has_error(C) == 0; }
    xcb_connection_t* C;
};

xcb_atom_t Atom(xcb_connection_t* C, const char* Name)
{
    // only_if_exists is 0, so the server creates the atom when the name is new.
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> R(
        xcb_intern_atom_reply(
            C, xcb_intern_atom(C, 0, static_cast<std::uint16_t>(std::strlen(Name)), Name), nullptr),
        &std::free);
    // A missing reply gives XCB_ATOM_NONE.
    return R ? R->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

} // namespace

bool TrayHostPresent(const std::string& Display)
{
    TConnection X(Display);
    if (!X.Ok())
        return false;
    std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> R(
        xcb_get_selection_owner_reply(
            X.C, xcb_get_selection_owner(X.C, Atom(X.C, "_NET_SYSTEM_TRAY_S0")), nullptr),
        &std::free);
    // A selection with no owner means no tray host.
    return R && R->owner != XCB_WINDOW_NONE;
}

bool RequestClose(const std::string& Display, std::uint32_t Window)
{
    TConnection X(Display);
    if (!X.Ok())
        return false;
    // A 32-bit client message in WM_PROTOCOLS form: data32[0] names the protocol, data32[1] the
    // timestamp.
    xcb_client_message_event_t Event{};
    Event.response_type = XCB_CLIENT_MESSAGE;
    Event.format = 32;
    Event.window = Window;
    Event.type = Atom(X.C, "WM_PROTOCOLS");
    Event.data.data32[0] = Atom(X.C, "WM_DELETE_WINDOW");
    Event.data.data32[1] = XCB_CURRENT_TIME;
    // With propagate 0 and an empty event mask, the event goes to the client that created Window.
    const xcb_void_cookie_t Sent = xcb_send_event_checked(X.C, 0, Window, XCB_EVENT_MASK_NO_EVENT,
                                                          reinterpret_cast<const char*>(&Event));
    // Waiting for the answer makes sure the server has handled the request before the
    // connection goes away.
    std::unique_ptr<xcb_generic_error_t, decltype(&std::free)> Error(xcb_request_check(X.C, Sent),
                                                                     &std::free);
    return !Error;
}

std::uint32_t FocusWindow(const std::string& Display)
{
    TConnection X(Display);
    if (!X.Ok())
        return 0;
    std::unique_ptr<xcb_get_input_focus_reply_t, decltype(&std::free)> R(
        xcb_get_input_focus_reply(X.C, xcb_get_input_focus(X.C), nullptr), &std::free);
    // Focus values 0 and 1 are None and PointerRoot; both are reported as 0.
    return R && R->focus > 1 ? R->focus : 0;
}
