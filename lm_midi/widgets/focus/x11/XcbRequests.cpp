// The X11 layer: nothing of it elsewhere.
#if defined (__linux__) || defined (__FreeBSD__)

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "XcbRequests.h"

#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include <algorithm>
#include <cstring>
#include <iterator>

namespace lm
{

namespace xcb_requests
{
    // Counts the round trips waited for by batches counted as the layer's. The count is summed
    // over every XcbRequests of the process, so roundTrips reports the process's total, not one
    // instance's.
    std::atomic<std::uint64_t> trips { 0 };

    // Looks a symbol up in an opened library and casts it to the pointer type of the field.
    // Returns false, leaving the field null, when the library lacks the symbol or did not open.
    template <typename Function>
    bool load (juce::DynamicLibrary& library, Function& function, const char* name)
    {
        function = reinterpret_cast<Function> (library.getFunction (name));
        return function != nullptr;
    }
} // namespace xcb_requests

// The functions of libxcb and libX11-xcb the layer uses.
struct XcbRequests::Functions
{
    // Both libraries open when Functions is made and close with it, so every pointer loaded below
    // is usable only while this Functions lives.
    juce::DynamicLibrary xcbLibrary { "libxcb.so.1" }, xlibXcbLibrary { "libX11-xcb.so.1" };

    // Gives the XCB connection under JUCE's Xlib display: requests sent through it go over JUCE's
    // own socket.
    decltype (&XGetXCBConnection) getConnection = nullptr;
    decltype (&xcb_connection_has_error) hasError = nullptr;
    decltype (&xcb_discard_reply) discardReply = nullptr;
    decltype (&xcb_request_check) requestCheck = nullptr;
    decltype (&xcb_intern_atom) internAtom = nullptr;
    decltype (&xcb_intern_atom_reply) internAtomReply = nullptr;
    decltype (&xcb_query_tree) queryTree = nullptr;
    decltype (&xcb_query_tree_reply) queryTreeReply = nullptr;
    decltype (&xcb_query_tree_children) queryTreeChildren = nullptr;
    decltype (&xcb_query_tree_children_length) queryTreeChildrenLength = nullptr;
    decltype (&xcb_get_window_attributes) getWindowAttributes = nullptr;
    decltype (&xcb_get_window_attributes_reply) getWindowAttributesReply = nullptr;
    decltype (&xcb_get_property) getProperty = nullptr;
    decltype (&xcb_get_property_reply) getPropertyReply = nullptr;
    decltype (&xcb_get_property_value) getPropertyValue = nullptr;
    decltype (&xcb_get_property_value_length) getPropertyValueLength = nullptr;
    decltype (&xcb_get_input_focus) getInputFocus = nullptr;
    decltype (&xcb_get_input_focus_reply) getInputFocusReply = nullptr;
    decltype (&xcb_translate_coordinates) translateCoordinates = nullptr;
    decltype (&xcb_translate_coordinates_reply) translateCoordinatesReply = nullptr;
    decltype (&xcb_query_pointer) queryPointer = nullptr;
    decltype (&xcb_query_pointer_reply) queryPointerReply = nullptr;
    decltype (&xcb_get_geometry) getGeometry = nullptr;
    decltype (&xcb_get_geometry_reply) getGeometryReply = nullptr;
    // The checked forms keep an error for xcb_request_check, which succeeded below waits on,
    // instead of delivering it as an event.
    decltype (&xcb_send_event_checked) sendEventChecked = nullptr;
    decltype (&xcb_set_input_focus_checked) setInputFocusChecked = nullptr;

    // Stops at the first missing symbol. The constructor then returns before taking the display,
    // so no batch opens.
    bool loadAll()
    {
        using xcb_requests::load;
        auto& x = xcbLibrary;

        return load (xlibXcbLibrary, getConnection, "XGetXCBConnection")
            && load (x, hasError, "xcb_connection_has_error")
            && load (x, discardReply, "xcb_discard_reply")
            && load (x, requestCheck, "xcb_request_check")
            && load (x, internAtom, "xcb_intern_atom")
            && load (x, internAtomReply, "xcb_intern_atom_reply")
            && load (x, queryTree, "xcb_query_tree")
            && load (x, queryTreeReply, "xcb_query_tree_reply")
            && load (x, queryTreeChildren, "xcb_query_tree_children")
            && load (x, queryTreeChildrenLength, "xcb_query_tree_children_length")
            && load (x, getWindowAttributes, "xcb_get_window_attributes")
            && load (x, getWindowAttributesReply, "xcb_get_window_attributes_reply")
            && load (x, getProperty, "xcb_get_property")
            && load (x, getPropertyReply, "xcb_get_property_reply")
            && load (x, getPropertyValue, "xcb_get_property_value")
            && load (x, getPropertyValueLength, "xcb_get_property_value_length")
            && load (x, getInputFocus, "xcb_get_input_focus")
            && load (x, getInputFocusReply, "xcb_get_input_focus_reply")
            && load (x, translateCoordinates, "xcb_translate_coordinates")
            && load (x, translateCoordinatesReply, "xcb_translate_coordinates_reply")
            && load (x, queryPointer, "xcb_query_pointer")
            && load (x, queryPointerReply, "xcb_query_pointer_reply")
            && load (x, getGeometry, "xcb_get_geometry")
            && load (x, getGeometryReply, "xcb_get_geometry_reply")
            && load (x, sendEventChecked, "xcb_send_event_checked")
            && load (x, setInputFocusChecked, "xcb_set_input_focus_checked");
    }
};

// Takes JUCE's display, root window and XCB connection only when JUCE's window system and symbols
// already exist and every function loaded. Otherwise it returns before setting any of them.
XcbRequests::XcbRequests()
    : functions (std::make_unique<Functions>())
{
    // The WithoutCreating forms never start JUCE's window system when it is not already running.
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* symbols = juce::X11Symbols::getInstanceWithoutCreating();

    if (windowSystem == nullptr || symbols == nullptr || windowSystem->getDisplay() == nullptr || ! functions->loadAll())
        return;

    display = windowSystem->getDisplay();
    // Reads the display's own record: no request.
    root = (xcb_window_t) symbols->xDefaultRootWindow (display);
    connection = functions->getConnection (display);
}

XcbRequests::~XcbRequests() = default;

std::uint64_t XcbRequests::roundTrips() noexcept
{
    return xcb_requests::trips.load();
}

// A round trip makes XCB read the socket, and any events arriving with the replies are queued in
// the process instead of left in the socket. JUCE reads its connection only when the socket is
// readable, so without this those events would wait for the server's next data.
void XcbRequests::serveQueuedEvents()
{
    static_assert (JUCE_VERSION == 0x070005,
                   "Review for this JUCE version: XWindowSystem::initialiseXDisplay registers the X connection's "
                   "fd callback, which reads every event queued in Xlib (xPending, xNextEvent), and "
                   "LinuxEventLoopInternal::invokeEventLoopCallbackForFd runs it; JUCE 7.0.5 reads its connection "
                   "only when the socket has data, so the events a round trip queued must be handed to it");

    // JUCE is inside its own reading and asks Xlib for queued events before it polls the socket
    // again, so it picks these up itself.
    if (juceAsksNext)
        return;

    // Also moves what XCB read into its own queue over into Xlib's, where
    // JUCE's callback looks (QueuedAlready would not count those).
    if (servingPosted || juce::X11Symbols::getInstance()->xEventsQueued (display, QueuedAfterReading) <= 0)
        return;

    // At most one posted call at a time: batches ending before it runs return at the check above.
    servingPosted = true;
    // JUCE registered its X callback under this number, so the number is captured for the posted
    // call.
    const auto fd = juce::X11Symbols::getInstance()->xConnectionNumber (display);

    // Not from here: the requests may run inside JUCE's own dispatch.
    juce::MessageManager::callAsync ([self = juce::WeakReference<XcbRequests> (this), fd]
    {
        // The requests were destroyed before the message ran, and there is nothing left to serve
        // for them.
        if (self == nullptr)
            return;

        // Cleared before JUCE's callback runs, so a batch made inside that callback can post the
        // next call.
        self->servingPosted = false;
        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (fd);
    });
}

//==============================================================================
XcbRequests::Batch::Batch (XcbRequests& ownerToUse, bool countedAsTheLayers)
    : owner (ownerToUse), counted (countedAsTheLayers)
{
    // JUCE's display could have been replaced under a long-lived link.
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();

    // A batch is open only while the connection exists, JUCE still uses the display it was taken
    // from, and XCB reports no error on it. A closed batch sends nothing, returns empty cookies
    // and reads no reply.
    open = owner.connection != nullptr
        && windowSystem != nullptr && windowSystem->getDisplay() == owner.display
        && owner.functions->hasError (owner.connection) == 0;
}

XcbRequests::Batch::~Batch()
{
    if (! open)
        return;

    // Replies never waited for are discarded; otherwise XCB would keep them for sequences no one
    // reads.
    for (auto sequence : unread)
        owner.functions->discardReply (owner.connection, sequence);

    // After the batch's last wait, any events the replies brought along are handed to JUCE.
    owner.serveQueuedEvents();
}

// Interns the six atoms once per XcbRequests. If any fails, its atom stays 0 and atomsInterned
// stays false, so the next batch asks for all six again; meanwhile getProperty declines a 0
// property.
const XcbRequests::Atoms& XcbRequests::Batch::atoms()
{
    if (! open || owner.atomsInterned)
        return owner.atoms;

    auto& f = *owner.functions;
    // Names and targets pair up by index: the static_assert keeps their counts equal but not their
    // order.
    const char* names[] = { "WM_STATE", "WM_PROTOCOLS", "WM_TAKE_FOCUS", "_NET_ACTIVE_WINDOW", "_NET_WM_PID",
                            "_NET_WM_USER_TIME_WINDOW" };
    xcb_atom_t* targets[] = { &owner.atoms.wmState, &owner.atoms.wmProtocols, &owner.atoms.wmTakeFocus,
                              &owner.atoms.netActiveWindow, &owner.atoms.netWmPid, &owner.atoms.netWmUserTimeWindow };
    constexpr auto count = std::size (names);
    static_assert (count == std::size (targets));
    Cookie cookies[count];

    // All six requests go out before any wait, so they cost one trip. Each cookie carries
    // generation g. The first waitingFor finds g current, moves the generation to g+1 and counts a
    // trip; the other five still carry g and count nothing.
    for (size_t i = 0; i < count; ++i)
        cookies[i] = track (f.internAtom (owner.connection, 0, (std::uint16_t) std::strlen (names[i]), names[i]).sequence);

    bool all = true;

    for (size_t i = 0; i < count; ++i)
    {
        // Takes the sequence out of unread, so the destructor does not discard a reply read here.
        waitingFor (cookies[i]);
        xcb_generic_error_t* error = nullptr;
        ReplyPtr<xcb_intern_atom_reply_t> reply (f.internAtomReply (owner.connection, { cookies[i].sequence }, &error));
        // free of a null pointer does nothing; a failed atom shows only as a missing reply.
        std::free (error);
        *targets[i] = reply != nullptr ? reply->atom : 0;
        all = all && reply != nullptr;
    }

    owner.atomsInterned = all;
    return owner.atoms;
}

// Marks the sequence unread until it is waited for, and tags it with the current generation so
// that the first wait on any cookie of this generation counts the trip.
XcbRequests::Cookie XcbRequests::Batch::track (unsigned int sequence)
{
    unread.push_back (sequence);
    return { sequence, owner.generation, true };
}

void XcbRequests::Batch::waitingFor (Cookie& cookie)
{
    unread.erase (std::remove (unread.begin(), unread.end(), cookie.sequence), unread.end());

    // The first wait after requests went out is one trip for all of them:
    // the server answers them together.
    if (cookie.generation == owner.generation)
    {
        // Requests sent from now on carry the new generation, and their first wait counts a new
        // trip.
        ++owner.generation;

        // Batches not counted as the layer's still move the generation but leave the process count
        // alone.
        if (counted)
            ++xcb_requests::trips;
    }

    // A waited cookie is spent: the reply functions return empty and succeeded returns false for
    // it, so no sequence is waited for twice.
    cookie.sent = false;
}

XcbRequests::Cookie XcbRequests::Batch::queryTree (xcb_window_t window)
{
    return open ? track (owner.functions->queryTree (owner.connection, window).sequence) : Cookie();
}

XcbRequests::Cookie XcbRequests::Batch::getWindowAttributes (xcb_window_t window)
{
    return open ? track (owner.functions->getWindowAttributes (owner.connection, window).sequence) : Cookie();
}

XcbRequests::Cookie XcbRequests::Batch::getProperty (xcb_window_t window, xcb_atom_t property, std::uint32_t maxItems)
{
    // Property 0 is an atom that failed to intern.
    if (! open || property == 0)
        return {};

    // Reads from offset 0, at most maxItems 32-bit units, of any type, without deleting the
    // property.
    return track (owner.functions->getProperty (owner.connection, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY,
                                                0, maxItems).sequence);
}

XcbRequests::Cookie XcbRequests::Batch::getInputFocus()
{
    return open ? track (owner.functions->getInputFocus (owner.connection).sequence) : Cookie();
}

XcbRequests::Cookie XcbRequests::Batch::translateToRoot (xcb_window_t window)
{
    // Translating the window's point (0, 0) to the root gives where the window's origin lies on
    // the screen.
    return open ? track (owner.functions->translateCoordinates (owner.connection, window, owner.root, 0, 0).sequence)
                : Cookie();
}

XcbRequests::Cookie XcbRequests::Batch::queryPointer (xcb_window_t window)
{
    return open ? track (owner.functions->queryPointer (owner.connection, window).sequence) : Cookie();
}

XcbRequests::Cookie XcbRequests::Batch::getGeometry (xcb_window_t window)
{
    return open ? track (owner.functions->getGeometry (owner.connection, window).sequence) : Cookie();
}

// event32Bytes must point at a 32-byte X event. The checked form lets succeeded tell whether the
// server took it.
XcbRequests::Cookie XcbRequests::Batch::sendEvent (xcb_window_t destination, bool propagate, std::uint32_t eventMask,
                                                   const void* event32Bytes)
{
    if (! open)
        return {};

    return track (owner.functions->sendEventChecked (owner.connection, propagate ? 1 : 0, destination, eventMask,
                                                     static_cast<const char*> (event32Bytes)).sequence);
}

XcbRequests::Cookie XcbRequests::Batch::setInputFocus (xcb_window_t window, xcb_timestamp_t time)
{
    if (! open)
        return {};

    // Should the window become unviewable, the focus reverts to its parent.
    return track (owner.functions->setInputFocusChecked (owner.connection, XCB_INPUT_FOCUS_PARENT, window, time).sequence);
}

namespace xcb_requests
{
    // Waits for an answer through one of XCB's reply functions; the error,
    // if any, comes back here and goes nowhere else.
    template <typename Reply, typename CookieType, typename ReplyFunction>
    XcbRequests::ReplyPtr<Reply> replyOf (ReplyFunction function, xcb_connection_t* connection, unsigned int sequence)
    {
        xcb_generic_error_t* error = nullptr;
        CookieType cookie { sequence };
        XcbRequests::ReplyPtr<Reply> reply (function (connection, cookie, &error));
        std::free (error);
        return reply;
    }
} // namespace xcb_requests

// Each reply function returns empty for a closed batch or a spent cookie. Otherwise it marks the
// cookie spent, counting the trip if it is the first wait of its generation, and blocks for the
// server's answer.
#define LM_XCB_REPLY(Name, Reply, CookieType, function)                                                        \
    XcbRequests::ReplyPtr<Reply> XcbRequests::Batch::Name (Cookie& cookie)                                     \
    {                                                                                                          \
        if (! open || ! cookie.sent)                                                                           \
            return {};                                                                                         \
        waitingFor (cookie);                                                                                   \
        return xcb_requests::replyOf<Reply, CookieType> (owner.functions->function, owner.connection,         \
                                                         cookie.sequence);                                     \
    }

LM_XCB_REPLY (queryTreeReply, xcb_query_tree_reply_t, xcb_query_tree_cookie_t, queryTreeReply)
LM_XCB_REPLY (windowAttributesReply, xcb_get_window_attributes_reply_t, xcb_get_window_attributes_cookie_t, getWindowAttributesReply)
LM_XCB_REPLY (propertyReply, xcb_get_property_reply_t, xcb_get_property_cookie_t, getPropertyReply)
LM_XCB_REPLY (inputFocusReply, xcb_get_input_focus_reply_t, xcb_get_input_focus_cookie_t, getInputFocusReply)
LM_XCB_REPLY (translateReply, xcb_translate_coordinates_reply_t, xcb_translate_coordinates_cookie_t, translateCoordinatesReply)
LM_XCB_REPLY (pointerReply, xcb_query_pointer_reply_t, xcb_query_pointer_cookie_t, queryPointerReply)
LM_XCB_REPLY (geometryReply, xcb_get_geometry_reply_t, xcb_get_geometry_cookie_t, getGeometryReply)

#undef LM_XCB_REPLY

bool XcbRequests::Batch::succeeded (Cookie& cookie)
{
    if (! open || ! cookie.sent)
        return false;

    waitingFor (cookie);
    // Blocks until the server has handled the checked request; a null error means it succeeded.
    auto* error = owner.functions->requestCheck (owner.connection, { cookie.sequence });
    const auto ok = error == nullptr;
    std::free (error);
    return ok;
}

std::vector<xcb_window_t> XcbRequests::Batch::children (const xcb_query_tree_reply_t& reply)
{
    auto* first = owner.functions->queryTreeChildren (&reply);
    const auto count = owner.functions->queryTreeChildrenLength (&reply);
    // Copies the child list out of the reply, so the vector outlives the reply. The vector is
    // empty when the window has no children.
    return first != nullptr && count > 0 ? std::vector<xcb_window_t> (first, first + count) : std::vector<xcb_window_t>();
}

std::vector<std::uint32_t> XcbRequests::Batch::items (const xcb_get_property_reply_t& reply)
{
    // Only 32-bit properties are read; any other format gives an empty vector.
    if (reply.format != 32)
        return {};

    // XCB hands 32-bit items over as they are (Xlib would widen them to longs).
    auto* first = static_cast<const std::uint32_t*> (owner.functions->getPropertyValue (&reply));
    // The value length is in bytes: a property of three 32-bit items has 12 bytes and gives three
    // items.
    const auto count = owner.functions->getPropertyValueLength (&reply) / 4;
    return first != nullptr && count > 0 ? std::vector<std::uint32_t> (first, first + count) : std::vector<std::uint32_t>();
}

} // namespace lm

#endif
