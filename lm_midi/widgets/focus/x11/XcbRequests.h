#pragma once

// Included only by the X11 layer's own translation units (the sources in
// focus/x11/): the X11 headers clash with the module's names.
#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib-xcb.h>
#include <xcb/xcb.h>
#include <xcb/xproto.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace lm
{

// The one place every X request of the plug-in's X11 layer goes through: the
// XCB connection under JUCE's Xlib display, used only with requests whose
// errors come back to the caller (requests with replies, and checked requests
// without), never to an X error handler, which is one for the whole process
// and shared with the host.
//
// libxcb and libX11-xcb are loaded as JUCE loads libX11, so that a host
// without them still loads the plug-in (the layer then does nothing).
//
// Requests are made in batches: a Batch holds JUCE's X lock while it lives,
// the requests go out together, and the first wait for an answer counts one
// round trip for all of them. When the batch ends, the events that arrived
// while it waited (read off the socket into Xlib's or XCB's queue, where JUCE,
// which reads its connection only when the socket has data, would not see
// them) are handed to JUCE. One per process, shared by the links; message
// thread only.
class XcbRequests
{
public:
    // Opens the libraries and finds JUCE's connection; isAvailable() is false
    // when either is missing.
    XcbRequests();
    ~XcbRequests();

    XcbRequests (const XcbRequests&) = delete;
    XcbRequests& operator= (const XcbRequests&) = delete;

    bool isAvailable() const noexcept { return connection != nullptr; }
    ::Display* getDisplay() const noexcept { return display; }
    xcb_window_t rootWindow() const noexcept { return root; }

    // Atoms interned once, at the first batch that needs them.
    struct Atoms
    {
        xcb_atom_t wmState = 0, wmProtocols = 0, wmTakeFocus = 0, netActiveWindow = 0, netWmPid = 0,
                   netWmUserTimeWindow = 0;
    };

    // X round trips made through here since the process started (each wait
    // for an answer that had to go to the server; a batch's answers, read
    // together, are one).
    static std::uint64_t roundTrips() noexcept;

    // JUCE's X callback is handling an event it read, and asks Xlib for the
    // events queued before it reads the socket again (X11EventNotes tells):
    // the events a round trip queued meanwhile need no handing over, which
    // would have JUCE read the socket, and handle what came since, ahead of
    // the messages posted before the hand-over (the answer of a menu that
    // opens a text field, say).
    void setJuceAsksForQueuedEventsNext (bool asks) noexcept { juceAsksNext = asks; }

    template <typename Reply>
    struct FreeReply
    {
        void operator() (Reply* reply) const noexcept { std::free (reply); }
    };

    template <typename Reply>
    using ReplyPtr = std::unique_ptr<Reply, FreeReply<Reply>>;

    // A request sent, until its answer is read.
    struct Cookie
    {
        unsigned int sequence = 0;
        std::uint64_t generation = 0;
        bool sent = false;
    };

    class Batch
    {
    public:
        // Takes JUCE's X lock. Nothing is sent when the connection is gone
        // (isOpen() false): every answer is then a failure. A batch made in
        // place of a request of JUCE's own is not counted as the layer's.
        explicit Batch (XcbRequests&, bool countedAsTheLayers = true);

        // Discards the answers nobody read, hands JUCE the events the waits
        // queued, and releases the lock.
        ~Batch();

        Batch (const Batch&) = delete;
        Batch& operator= (const Batch&) = delete;

        bool isOpen() const noexcept { return open; }
        const Atoms& atoms();

        Cookie queryTree (xcb_window_t);
        Cookie getWindowAttributes (xcb_window_t);
        Cookie getProperty (xcb_window_t, xcb_atom_t property, std::uint32_t maxItems);
        Cookie getInputFocus();
        Cookie translateToRoot (xcb_window_t);
        Cookie queryPointer (xcb_window_t);
        Cookie getGeometry (xcb_window_t);

        // Requests without an answer, checked: their errors come back through
        // succeeded().
        Cookie sendEvent (xcb_window_t destination, bool propagate, std::uint32_t eventMask, const void* event32Bytes);
        // The focus reverts to the window's parent should the window go; a
        // time older than the focus's last change leaves the focus alone.
        Cookie setInputFocus (xcb_window_t, xcb_timestamp_t time = XCB_CURRENT_TIME);

        // The answers; null when the request failed.
        ReplyPtr<xcb_query_tree_reply_t> queryTreeReply (Cookie&);
        ReplyPtr<xcb_get_window_attributes_reply_t> windowAttributesReply (Cookie&);
        ReplyPtr<xcb_get_property_reply_t> propertyReply (Cookie&);
        ReplyPtr<xcb_get_input_focus_reply_t> inputFocusReply (Cookie&);
        ReplyPtr<xcb_translate_coordinates_reply_t> translateReply (Cookie&);
        ReplyPtr<xcb_query_pointer_reply_t> pointerReply (Cookie&);
        ReplyPtr<xcb_get_geometry_reply_t> geometryReply (Cookie&);

        // Whether a checked request without an answer went through.
        bool succeeded (Cookie&);

        // The children a tree reply lists, and a property's 32-bit items.
        std::vector<xcb_window_t> children (const xcb_query_tree_reply_t&);
        std::vector<std::uint32_t> items (const xcb_get_property_reply_t&);

    private:
        Cookie track (unsigned int sequence);
        void waitingFor (Cookie&);

        XcbRequests& owner;
        juce::XWindowSystemUtilities::ScopedXLock xLock;
        bool open = false, counted = true;
        std::vector<unsigned int> unread;
    };

private:
    struct Functions;

    void serveQueuedEvents();

    std::unique_ptr<Functions> functions;
    ::Display* display = nullptr;
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = 0;
    Atoms atoms;
    bool atomsInterned = false;
    std::uint64_t generation = 1;
    bool servingPosted = false;
    bool juceAsksNext = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (XcbRequests)
};

} // namespace lm
