#pragma once

// The parts of HostWindowLink that its sources share; included by them
// alone, and first: JUCE declares its X11 classes only when asked to before
// its headers come in.
#if defined (__linux__) || defined (__FreeBSD__)
 #define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#endif

#include "HostWindowLink.h"

#if JUCE_LINUX || JUCE_BSD
 #include "X11EventNotes.h"
 #include "XEventsFirst.h"
 #include "XcbRequests.h"

 #include <algorithm>
 #include <optional>
 #include <vector>

namespace lm
{

namespace host_window_link
{
    using Batch = XcbRequests::Batch;
    using Cookie = XcbRequests::Cookie;

    // The process-wide parts: the connection's requests, the notes JUCE's
    // events leave, and the connection read first in each pass of JUCE's
    // loop. The first link makes them, the last one ends them.
    struct Shared
    {
        explicit Shared (::Display* display)
            : notes (display, requests),
              eventsFirst (juce::X11Symbols::getInstance()->xConnectionNumber (display))
        {
        }

        XcbRequests requests;
        X11EventNotes notes;
        XEventsFirst eventsFirst;
        int users = 0;
    };

    // A key as it goes to the host.
    struct HostKey
    {
        unsigned int keyCode = 0, state = 0;
        ::Time time = CurrentTime;
    };

    // What one batch of requests found about the editor's window and the
    // host's.
    struct Facts
    {
        bool valid = false;            // every request went through
        xcb_window_t host = 0;         // the host's top-level window; 0 when the editor's is one itself
        bool hostViewable = false;
        bool hostReadsKeys = false;    // some client selects core key presses there
        bool hostTakesFocus = false;   // it takes part in WM_TAKE_FOCUS
        xcb_window_t focus = 0;        // the window with the input focus
        bool focusInOwn = false;       // the input focus is on the editor's window or one inside it
        bool withInUse = false;        // the window in use was asked for too
        xcb_window_t inUse = 0;        // the window the user works in; 0 when none
        std::optional<bool> inUseIsHosts;
    };
} // namespace host_window_link

//==============================================================================
// Each group of functions is defined, with what it does, in the source named.
struct HostWindowLink::State
{
    using Shared = host_window_link::Shared;
    using Facts = host_window_link::Facts;
    using HostKey = host_window_link::HostKey;
    using Batch = XcbRequests::Batch;
    using Cookie = XcbRequests::Cookie;

    explicit State (HostWindowLink& linkToServe) : link (linkToServe) {}

    // HostWindowLink.cpp: the process-wide parts, the editor's window, and
    // what JUCE's hooks are told of it.
    ~State();
    Shared* ensureShared();
    xcb_window_t ownWindow() const;
    XcbRequests* requests();
    void noteEmbedded();
    void measure();

    // HostWindowLinkWindows.cpp: the windows above the editor's, the host's
    // top-level window among them, the input focus and the window in use.
    bool walk (XcbRequests& requests, xcb_window_t own);
    bool chainHolds (XcbRequests& requests, xcb_window_t own,
                     const std::vector<XcbRequests::ReplyPtr<xcb_query_tree_reply_t>>& trees) const;
    Facts look (bool withInUse);

    // The requests of one look, until their answers are read.
    struct Asked
    {
        std::vector<Cookie> trees, states, attributes, protocols, inUseTrees, inUsePids;
        Cookie focus, active;
    };

    Asked ask (Batch& batch, xcb_window_t root, xcb_window_t own, bool withInUse);
    std::optional<Facts> lookOnce (XcbRequests& requests, xcb_window_t own, bool withInUse);
    void readHost (Batch& batch, Asked& asked, Facts& found);
    static xcb_window_t windowInUse (Batch& batch, Asked& asked, xcb_window_t root, xcb_window_t focus);
    bool inUseChainHolds (Batch& batch, Asked& asked, xcb_window_t inUse, xcb_window_t root,
                          std::vector<std::uint32_t>& processes);
    std::optional<bool> inUseIsHosts (XcbRequests& requests, Batch& batch, xcb_window_t own, xcb_window_t focus,
                                      Asked& asked, const std::vector<xcb_window_t>& ownChildren, xcb_window_t& inUse);
    static bool walkInUse (XcbRequests& requests, xcb_window_t inUse, std::vector<xcb_window_t>& above,
                           std::vector<std::uint32_t>& processes);
    void remember (const Facts& found);
    void forgetFacts() { factsStillFresh = false; }

    // HostWindowLinkKeys.cpp: keys sent on, and the input focus handed over.
    bool deliver (const HostKey& key);
    bool handFocusTo (const Facts& found, ::Time keyTime);
    bool keysStayNow() const;
    bool passOn (X11EventNotes::Key& key);
    X11EventNotes::Key* handledKey();

    // HostWindowLinkToolkitFocus.cpp: GTK's own focus window.
    bool focusStraightToToolkit (xcb_window_t target, xcb_timestamp_t keyTime);
    xcb_window_t toolkitFocusWindowOf (xcb_window_t host);
    std::optional<xcb_window_t> findToolkitFocusWindow (xcb_window_t host);

    HostWindowLink& link;
    Shared* shared = nullptr;

    std::vector<xcb_window_t> chain;   // the windows above the editor's, up to the root's child
    xcb_window_t chainOf = 0;          // the editor's window the chain was found for
    xcb_window_t noted = 0;            // the window the notes know as this link's

    std::vector<xcb_window_t> inUseChain;
    Facts facts;
    bool factsStillFresh = false;
    std::optional<std::pair<xcb_window_t, bool>> hostReadsKeys;   // the host's window, and whether it reads sent keys
    std::optional<std::pair<xcb_window_t, xcb_window_t>> toolkitFocus;   // the host's window, and its focus window (0: none)
};

} // namespace lm

#endif
