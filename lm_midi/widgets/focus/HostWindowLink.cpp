#if defined (__linux__) || defined (__FreeBSD__)
 #define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#endif

#include "HostWindowLink.h"

#if JUCE_LINUX || JUCE_BSD
 #include "X11EventNotes.h"
 #include "XcbRequests.h"

 #include <algorithm>
 #include <optional>
 #include <unistd.h>
#endif

namespace lm
{

namespace host_window_link
{
    std::vector<HostWindowLink*>& links()
    {
        static std::vector<HostWindowLink*> all;
        return all;
    }
} // namespace host_window_link

#if JUCE_LINUX || JUCE_BSD

namespace host_window_link
{
    using Batch = XcbRequests::Batch;
    using Cookie = XcbRequests::Cookie;

    // X's KeyPress event type; JUCE's headers take the name for its class.
    constexpr std::uint8_t keyPressType = 2;
    constexpr std::uint8_t keyReleaseType = 3;

    // The process-wide parts: the connection's requests and the notes JUCE's
    // events leave. The first link makes them, the last one ends them.
    struct Shared
    {
        explicit Shared (::Display* display) : notes (display, requests) {}

        XcbRequests requests;
        X11EventNotes notes;
        int users = 0;
    };

    std::unique_ptr<Shared>& sharedSlot()
    {
        static std::unique_ptr<Shared> shared;
        return shared;
    }

    ::Display* juceDisplay()
    {
        auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
        return windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    }

    // The X key symbol JUCE made the key from (its X11 peer keeps Latin-1
    // characters as they are and the function keys' low byte).
    ::KeySym keySymFor (const juce::KeyPress& key)
    {
        const auto code = key.getKeyCode();
        const auto extended = juce::KeyPress::leftKey & ~0xff;

        if ((code & extended) != 0)
            return (::KeySym) (0xff00 | (code & 0xff));

        for (auto special : { juce::KeyPress::returnKey, juce::KeyPress::escapeKey,
                              juce::KeyPress::backspaceKey, juce::KeyPress::tabKey })
            if (code == special)
                return (::KeySym) (0xff00 | code);

        if (code >= 0x20 && code <= 0xff)
            return (::KeySym) code;

        if (code > 0xff && code <= 0x10ffff)
            return (::KeySym) (0x01000000 | code);

        return NoSymbol;
    }

    std::uint16_t stateFor (const juce::ModifierKeys& modifiers)
    {
        std::uint16_t state = 0;

        if (modifiers.isShiftDown())
            state |= ShiftMask;

        if (modifiers.isCtrlDown())
            state |= ControlMask;

        if (modifiers.isAltDown())
            state |= Mod1Mask;

        return state;
    }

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
        bool focusInOwn = false;       // the input focus is on the editor's window or one inside it
        bool withInUse = false;        // the window in use was asked for too
        xcb_window_t inUse = 0;        // the window the user works in; 0 when none
        std::optional<bool> inUseIsHosts;
    };
} // namespace host_window_link

//==============================================================================
struct HostWindowLink::State
{
    using Shared = host_window_link::Shared;
    using Facts = host_window_link::Facts;
    using HostKey = host_window_link::HostKey;
    using Batch = XcbRequests::Batch;
    using Cookie = XcbRequests::Cookie;

    explicit State (HostWindowLink& linkToServe) : link (linkToServe) {}

    ~State()
    {
        if (shared == nullptr)
            return;

        if (noted != 0)
            shared->notes.forget (noted);

        if (--shared->users == 0)
            host_window_link::sharedSlot().reset();
    }

    // The process-wide parts, made by the first link that finds JUCE's display.
    Shared* ensureShared()
    {
        if (shared != nullptr)
            return shared;

        auto* display = host_window_link::juceDisplay();

        if (display == nullptr)
            return nullptr;

        auto& slot = host_window_link::sharedSlot();

        if (slot == nullptr)
        {
            slot = std::make_unique<Shared> (display);
            slot->notes.topLevelChanged = [] (const std::vector<::Window>& windows)
            {
                for (auto* l : host_window_link::links())
                    if (std::find (windows.begin(), windows.end(), l->state->noted) != windows.end())
                        l->state->measure();
            };

            slot->notes.keyPressHandled = [] (::Window window)
            {
                for (auto* l : host_window_link::links())
                {
                    if ((::Window) l->state->ownWindow() == window && l->onKeyPressHandled != nullptr)
                    {
                        const auto report = l->onKeyPressHandled;
                        report();
                        return;
                    }
                }
            };
        }

        shared = slot.get();
        ++shared->users;
        return shared;
    }

    // The editor's X window; 0 while it is on no screen.
    xcb_window_t ownWindow() const
    {
        auto* peer = link.editor.getPeer();
        return peer != nullptr ? (xcb_window_t) (juce::pointer_sized_int) peer->getNativeHandle() : 0;
    }

    XcbRequests* requests()
    {
        auto* s = ensureShared();
        return s != nullptr && s->requests.isAvailable() ? &s->requests : nullptr;
    }

    //==============================================================================
    // The windows above the editor's, up to the one below the root, found by
    // walking up the tree: a round trip per window. Empty for a top-level
    // window.
    bool walk (XcbRequests& requests, xcb_window_t own)
    {
        std::vector<xcb_window_t> found;
        auto window = own;

        for (int depth = 0; depth < 64; ++depth)
        {
            Batch batch (requests);
            auto cookie = batch.queryTree (window);
            const auto reply = batch.queryTreeReply (cookie);

            if (reply == nullptr)
                return false;

            if (reply->parent == 0 || reply->parent == requests.rootWindow())
                break;

            found.push_back (reply->parent);
            window = reply->parent;
        }

        chain = std::move (found);
        chainOf = own;
        return true;
    }

    // Whether the tree replies show the same chain of windows above the
    // editor's as the one found before.
    bool chainHolds (XcbRequests& requests, xcb_window_t own,
                     const std::vector<XcbRequests::ReplyPtr<xcb_query_tree_reply_t>>& trees) const
    {
        if (chainOf != own || trees.size() != chain.size() + 1)
            return false;

        for (size_t i = 0; i < trees.size(); ++i)
        {
            const auto expected = i < chain.size() ? chain[i] : requests.rootWindow();

            if (trees[i] == nullptr || trees[i]->parent != expected)
                return false;
        }

        return true;
    }

    // One batch: checks the chain above the editor's window, and reads what
    // the calls ask about the host's window, the input focus and, when asked,
    // the window in use. Walks again first when the chain changed. The facts
    // serve every call until the next message.
    Facts look (bool withInUse)
    {
        if (factsStillFresh && facts.valid && (facts.withInUse || ! withInUse))
            return facts;

        auto* requests = this->requests();
        const auto own = ownWindow();

        if (requests == nullptr || own == 0)
            return {};

        for (int attempt = 0; attempt < 2; ++attempt)
        {
            if (chainOf != own && ! walk (*requests, own))
                return {};

            if (auto found = lookOnce (*requests, own, withInUse))
            {
                remember (*found);
                return *found;
            }

            // The chain changed: once more with the new one.
            if (! walk (*requests, own))
                return {};
        }

        return {};
    }

    // The requests of one look, until their answers are read.
    struct Asked
    {
        std::vector<Cookie> trees, states, attributes, protocols, inUseTrees, inUsePids;
        Cookie focus, active;
    };

    // The chain's tree, the marks and attributes of each window in it (which
    // of them is the host's is known only from the answers), the focus; the
    // window in use and the chain found above it last time.
    Asked ask (Batch& batch, xcb_window_t root, xcb_window_t own, bool withInUse)
    {
        const auto& atoms = batch.atoms();
        Asked asked;
        asked.trees.push_back (batch.queryTree (own));

        for (auto w : chain)
        {
            asked.trees.push_back (batch.queryTree (w));
            asked.states.push_back (batch.getProperty (w, atoms.wmState, 1));
            asked.attributes.push_back (batch.getWindowAttributes (w));
            asked.protocols.push_back (batch.getProperty (w, atoms.wmProtocols, 32));
        }

        asked.focus = batch.getInputFocus();

        if (withInUse)
        {
            asked.active = batch.getProperty (root, atoms.netActiveWindow, 1);

            for (auto w : inUseChain)
            {
                asked.inUseTrees.push_back (batch.queryTree (w));
                asked.inUsePids.push_back (batch.getProperty (w, atoms.netWmPid, 1));
            }
        }

        return asked;
    }

    std::optional<Facts> lookOnce (XcbRequests& requests, xcb_window_t own, bool withInUse)
    {
        Batch batch (requests);
        auto asked = ask (batch, requests.rootWindow(), own, withInUse);
        std::vector<XcbRequests::ReplyPtr<xcb_query_tree_reply_t>> trees;

        for (auto& c : asked.trees)
            trees.push_back (batch.queryTreeReply (c));

        if (trees.front() == nullptr)
            return Facts();   // the editor's window went away

        if (! chainHolds (requests, own, trees))
            return std::nullopt;

        Facts found;
        found.valid = true;
        found.withInUse = withInUse;
        readHost (batch, asked, found);

        const auto ownChildren = batch.children (*trees.front());
        xcb_window_t focus = 0;

        if (const auto f = batch.inputFocusReply (asked.focus))
            focus = f->focus;
        else
            found.valid = false;

        found.focusInOwn = focus == own || std::find (ownChildren.begin(), ownChildren.end(), focus) != ownChildren.end();

        if (withInUse)
            found.inUseIsHosts = inUseIsHosts (requests, batch, own, focus, asked, ownChildren, found.inUse);

        return found;
    }

    // Which window of the chain is the host's top-level one, and what it is
    // like. A window manager marks each application's top-level window with
    // WM_STATE (ICCCM); below a manager's frame that is the window whose
    // application takes the keys. Without a manager, the outermost window.
    void readHost (Batch& batch, Asked& asked, Facts& found)
    {
        int hostIndex = chain.empty() ? -1 : (int) chain.size() - 1;

        for (size_t i = 0; i < chain.size(); ++i)
        {
            if (const auto state = batch.propertyReply (asked.states[i]); state != nullptr && state->type != 0)
            {
                hostIndex = (int) i;
                break;
            }
        }

        if (hostIndex < 0)
            return;

        const auto i = (size_t) hostIndex;
        found.host = chain[i];

        if (const auto a = batch.windowAttributesReply (asked.attributes[i]))
        {
            found.hostViewable = a->map_state == XCB_MAP_STATE_VIEWABLE;
            // GTK 3 and 4 read keys through XInput 2 and select no core key
            // events; a key sent with SendEvent is a core event.
            found.hostReadsKeys = (a->all_event_masks & XCB_EVENT_MASK_KEY_PRESS) != 0;
        }
        else
        {
            found.valid = false;
        }

        const auto takeFocus = batch.atoms().wmTakeFocus;

        if (const auto p = batch.propertyReply (asked.protocols[i]); p != nullptr && takeFocus != 0)
        {
            const auto listed = batch.items (*p);
            found.hostTakesFocus = std::find (listed.begin(), listed.end(), takeFocus) != listed.end();
        }
    }

    // The window the user works in: the window manager's active window, or
    // without a manager the window with the input focus; a focus on the root
    // or following the pointer (PointerRoot) is no window in use. 0 for none.
    static xcb_window_t windowInUse (Batch& batch, Asked& asked, xcb_window_t root, xcb_window_t focus)
    {
        if (const auto active = batch.propertyReply (asked.active))
            if (const auto items = batch.items (*active); items.size() == 1 && items.front() != 0)
                return items.front();

        return focus != XCB_INPUT_FOCUS_POINTER_ROOT && focus != root ? focus : 0;
    }

    // Whether the chain found above the window in use last time still holds,
    // from the batch's answers; the process each window of it names.
    bool inUseChainHolds (Batch& batch, Asked& asked, xcb_window_t inUse, xcb_window_t root,
                          std::vector<std::uint32_t>& processes)
    {
        if (inUseChain.empty() || inUseChain.front() != inUse || asked.inUseTrees.size() != inUseChain.size())
            return false;

        for (size_t i = 0; i < inUseChain.size(); ++i)
        {
            const auto tree = batch.queryTreeReply (asked.inUseTrees[i]);
            const auto expected = i + 1 < inUseChain.size() ? inUseChain[i + 1] : root;

            if (tree == nullptr || tree->parent != expected)
                return false;

            const auto pid = batch.propertyReply (asked.inUsePids[i]);
            const auto items = pid != nullptr ? batch.items (*pid) : std::vector<std::uint32_t>();
            processes.push_back (items.size() == 1 ? items.front() : 0);
        }

        return true;
    }

    // Whether the window in use belongs to the host's application: in the
    // same top-level window, or a window of this process, or one that names
    // no process. Answered from the batch when the window in use is the one
    // of last time and its chain still holds; else from a walk above it.
    std::optional<bool> inUseIsHosts (XcbRequests& requests, Batch& batch, xcb_window_t own, xcb_window_t focus,
                                      Asked& asked, const std::vector<xcb_window_t>& ownChildren, xcb_window_t& inUse)
    {
        const auto root = requests.rootWindow();
        inUse = windowInUse (batch, asked, root, focus);

        if (inUse == 0)
            return false;

        if (inUse == own || std::find (chain.begin(), chain.end(), inUse) != chain.end()
             || std::find (ownChildren.begin(), ownChildren.end(), inUse) != ownChildren.end())
            return true;

        std::vector<std::uint32_t> processes;

        if (! inUseChainHolds (batch, asked, inUse, root, processes))
        {
            std::vector<xcb_window_t> above;
            processes.clear();

            if (! walkInUse (requests, inUse, above, processes))
                return std::nullopt;

            inUseChain = above;
        }

        if (inUseChain.back() == (chain.empty() ? own : chain.back()))
            return true;

        for (auto pid : processes)
            if (pid != 0)
                return pid == (std::uint32_t) ::getpid();

        return true;
    }

    // The window in use and those above it up to the root's child, with the
    // process each names: a round trip per window.
    static bool walkInUse (XcbRequests& requests, xcb_window_t inUse, std::vector<xcb_window_t>& above,
                           std::vector<std::uint32_t>& processes)
    {
        for (auto window = inUse; window != 0 && above.size() < 64;)
        {
            Batch batch (requests);
            auto tree = batch.queryTree (window);
            auto pid = batch.getProperty (window, batch.atoms().netWmPid, 1);
            const auto treeReply = batch.queryTreeReply (tree);
            const auto pidReply = batch.propertyReply (pid);

            if (treeReply == nullptr)
                return false;

            const auto items = pidReply != nullptr ? batch.items (*pidReply) : std::vector<std::uint32_t>();
            above.push_back (window);
            processes.push_back (items.size() == 1 ? items.front() : 0);
            window = treeReply->parent == requests.rootWindow() ? 0 : treeReply->parent;
        }

        return ! above.empty();
    }

    void remember (const Facts& found)
    {
        facts = found;
        factsStillFresh = true;

        // Whether a window reads sent keys depends on its toolkit, not on
        // the moment: known from any look until another one tells otherwise.
        if (found.valid && found.host != 0)
            hostReadsKeys = std::make_pair (found.host, found.hostReadsKeys);

        // What a batch found holds until the message loop runs again.
        juce::MessageManager::callAsync ([weak = juce::WeakReference<HostWindowLink> (&link)]
        {
            if (auto* l = weak.get())
                l->state->factsStillFresh = false;
        });

        noteEmbedded();
    }

    void forgetFacts() { factsStillFresh = false; }

    //==============================================================================
    // Tells the notes about the editor's window once it is embedded, with the
    // outermost window above it, whose moves JUCE hears of.
    void noteEmbedded()
    {
        const auto own = chainOf;

        if (shared == nullptr || own == 0)
            return;

        if (noted != 0 && noted != own)
            shared->notes.forget (std::exchange (noted, 0));

        if (chain.empty())
            return;

        shared->notes.noteEmbedded (own, chain.back());
        noted = own;
    }

    // Measures where the editor's window's parent lies on the screen: when
    // the window is first on the screen, and after the host's top-level
    // window moved or went into a frame.
    void measure()
    {
        forgetFacts();
        const auto found = look (false);
        auto* requests = this->requests();

        if (! found.valid || requests == nullptr || chain.empty() || noted == 0)
            return;

        Batch batch (*requests);
        auto cookie = batch.translateToRoot (chain.front());

        if (const auto reply = batch.translateReply (cookie))
            shared->notes.noteParentPosition (noted, { reply->dst_x, reply->dst_y });
    }

    //==============================================================================
    // Sends the key to the host's top-level window, or hands that window the
    // focus when it reads no sent keys.
    bool deliver (const HostKey& key)
    {
        const auto found = look (false);

        if (! found.valid || found.host == 0 || ! found.hostViewable || key.keyCode == 0)
            return false;

        if (! found.hostReadsKeys)
            return handFocusTo (found, key.time);

        auto* requests = this->requests();
        Batch batch (*requests);
        xcb_key_press_event_t event {};
        event.detail = (xcb_keycode_t) key.keyCode;
        event.time = (xcb_timestamp_t) key.time;
        event.root = requests->rootWindow();
        event.event = found.host;
        event.child = XCB_NONE;
        event.state = (std::uint16_t) key.state;
        event.same_screen = 1;

        event.response_type = host_window_link::keyPressType;
        auto pressed = batch.sendEvent (found.host, true, XCB_EVENT_MASK_KEY_PRESS, &event);
        event.response_type = host_window_link::keyReleaseType;
        auto released = batch.sendEvent (found.host, true, XCB_EVENT_MASK_KEY_RELEASE, &event);

        forgetFacts();
        const auto pressOk = batch.succeeded (pressed);
        return batch.succeeded (released) && pressOk;
    }

    // Gives the input focus to the host's top-level window as a window
    // manager does. Set on the top-level window itself, the focus would
    // still send keys to the editor's window while the pointer rests over
    // it (keys go to the window under the pointer when that lies inside the
    // focus window); GTK answers WM_TAKE_FOCUS with a focus window of its
    // own, outside which the pointer always lies. GTK reads that message
    // only when its main loop runs again, after the host's idle call: a key
    // pressed meanwhile would still reach the editor's window. So while a
    // key press of the editor's window is handled (keyTime is its time) and
    // the focus is in that window, the focus goes straight to GTK's focus
    // window when the host has one, as GTK itself would put it.
    bool handFocusTo (const Facts& found, ::Time keyTime)
    {
        if (keyTime != CurrentTime && found.focusInOwn && focusStraightToToolkit (found.host, (xcb_timestamp_t) keyTime))
            return true;

        auto* requests = this->requests();
        Batch batch (*requests);
        Cookie cookie;

        if (found.hostTakesFocus)
        {
            const auto& atoms = batch.atoms();
            xcb_client_message_event_t message {};
            message.response_type = XCB_CLIENT_MESSAGE;
            message.format = 32;
            message.window = found.host;
            message.type = atoms.wmProtocols;
            message.data.data32[0] = atoms.wmTakeFocus;
            message.data.data32[1] = XCB_CURRENT_TIME;
            cookie = batch.sendEvent (found.host, false, XCB_EVENT_MASK_NO_EVENT, &message);
        }
        else
        {
            cookie = batch.setInputFocus (found.host);
        }

        forgetFacts();
        return batch.succeeded (cookie);
    }

    // Puts the input focus on the toolkit's focus window of the host's
    // top-level window, with the time of the key being handled: a focus the
    // user moved since (a later time) stays where it went. True when the
    // focus is there now (asked in the same batch).
    bool focusStraightToToolkit (xcb_window_t host, xcb_timestamp_t keyTime)
    {
        const auto target = toolkitFocusWindowOf (host);

        if (target == 0)
            return false;

        Batch batch (*requests());
        auto set = batch.setInputFocus (target, keyTime);
        auto asked = batch.getInputFocus();
        const auto focus = batch.inputFocusReply (asked);
        forgetFacts();

        // Gone or unmapped: looked for again next time.
        if (! batch.succeeded (set))
        {
            toolkitFocus.reset();
            return false;
        }

        return focus != nullptr && focus->focus == target;
    }

    // The host's focus window, found once per top-level window; 0 when it
    // has none.
    xcb_window_t toolkitFocusWindowOf (xcb_window_t host)
    {
        if (! toolkitFocus.has_value() || toolkitFocus->first != host)
        {
            const auto found = findToolkitFocusWindow (host);

            if (! found.has_value())
                return 0;

            toolkitFocus = std::make_pair (host, *found);
        }

        return toolkitFocus->second;
    }

    // GTK 3 keeps a window of its own inside its top-level window (one
    // pixel, mapped at -1,-1) and puts the input focus there whenever the
    // top-level window takes it; its top-level window names that window as
    // its _NET_WM_USER_TIME_WINDOW. Taken only when the window so named is a
    // mapped child of the top-level window lying wholly outside its area,
    // where the pointer never is: keys then go to it and nowhere else. 0 when
    // there is none; nothing when a request failed (asked again next time).
    std::optional<xcb_window_t> findToolkitFocusWindow (xcb_window_t host)
    {
        auto* requests = this->requests();
        xcb_window_t named = 0;

        {
            Batch batch (*requests);
            auto property = batch.getProperty (host, batch.atoms().netWmUserTimeWindow, 1);
            auto tree = batch.queryTree (host);
            const auto propertyReply = batch.propertyReply (property);
            const auto treeReply = batch.queryTreeReply (tree);

            if (treeReply == nullptr)
                return std::nullopt;

            const auto items = propertyReply != nullptr ? batch.items (*propertyReply) : std::vector<std::uint32_t>();
            const auto children = batch.children (*treeReply);

            if (items.size() == 1 && std::find (children.begin(), children.end(), items.front()) != children.end())
                named = items.front();
        }

        if (named == 0)
            return xcb_window_t (0);

        Batch batch (*requests);
        auto geometry = batch.getGeometry (named);
        auto attributes = batch.getWindowAttributes (named);
        const auto g = batch.geometryReply (geometry);
        const auto a = batch.windowAttributesReply (attributes);

        if (g == nullptr || a == nullptr)
            return std::nullopt;

        const auto border = 2 * (int) g->border_width;
        const auto outside = g->x + (int) g->width + border <= 0 || g->y + (int) g->height + border <= 0;
        return a->map_state == XCB_MAP_STATE_VIEWABLE && outside ? named : xcb_window_t (0);
    }

    // Passes the key JUCE is handling on, once; a key that a client sent (the
    // host, sending back what it got from here or forwarding its own) is not.
    bool passOn (X11EventNotes::Key& key)
    {
        if (std::exchange (key.used, true) || key.event.send_event != False)
            return false;

        return deliver ({ key.event.keycode, key.event.state, key.event.time });
    }

    X11EventNotes::Key* handledKey()
    {
        const auto own = ownWindow();
        return shared != nullptr && own != 0 ? shared->notes.handledKeyOf (own) : nullptr;
    }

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

//==============================================================================
HostWindowLink::HostWindowLink (juce::Component& editorToServe)
    : editor (editorToServe),
      state (std::make_unique<State> (*this))
{
    host_window_link::links().push_back (this);
    state->ensureShared();
    editor.addComponentListener (this);

    if (editor.getPeer() != nullptr)
        componentParentHierarchyChanged (editor);
}

HostWindowLink::~HostWindowLink()
{
    editor.removeComponentListener (this);
    auto& all = host_window_link::links();
    all.erase (std::remove (all.begin(), all.end(), this), all.end());
}

void HostWindowLink::componentParentHierarchyChanged (juce::Component&)
{
    // A message later: a plug-in wrapper puts its window in place after the
    // peer exists.
    juce::MessageManager::callAsync ([weak = juce::WeakReference<HostWindowLink> (this)]
    {
        if (auto* l = weak.get(); l != nullptr && l->state->ownWindow() != 0 && l->state->ownWindow() != l->state->noted)
            l->state->measure();
    });
}

HostWindowLink* HostWindowLink::of (const juce::Component& component)
{
    for (auto* l : host_window_link::links())
        if (&l->editor == &component || l->editor.isParentOf (&component))
            return l;

    return nullptr;
}

bool HostWindowLink::sendKeyToHost (const juce::KeyPress& key)
{
    using namespace host_window_link;

    if (state->ownWindow() == 0 || state->requests() == nullptr)
        return false;

    if (auto* handled = state->handledKey())
        return state->passOn (*handled);

    const auto keySym = keySymFor (key);

    if (keySym == NoSymbol)
        return false;

    // A look-up in Xlib's copy of the keyboard map: no request.
    const auto keyCode = juce::X11Symbols::getInstance()->xKeysymToKeycode (state->shared->requests.getDisplay(), keySym);
    return state->deliver ({ keyCode, stateFor (key.getModifiers()), CurrentTime });
}

bool HostWindowLink::sendUnmappedKeyToHost()
{
    auto* handled = state->handledKey();

    if (handled == nullptr || handled->used || IsModifierKey (handled->keySym) || handled->makesKeyPress)
        return false;

    return state->passOn (*handled);
}

bool HostWindowLink::hostReadsSentKeys()
{
    // The toolkit's habit, as the last look found it for the same chain of
    // windows (looks come with every key sent, focus handed over, and tick
    // of the browser's timer).
    if (state->hostReadsKeys.has_value() && state->chainOf == state->ownWindow()
         && std::find (state->chain.begin(), state->chain.end(), state->hostReadsKeys->first) != state->chain.end())
        return state->hostReadsKeys->second;

    const auto found = state->look (false);
    return ! found.valid || found.host == 0 || ! found.hostViewable || found.hostReadsKeys;
}

bool HostWindowLink::giveInputFocusToHost()
{
    // The window's last focus event told that the focus went elsewhere: no
    // need to ask.
    if (auto* shared = state->shared; shared != nullptr && shared->notes.focusLeft (state->ownWindow()))
        return false;

    const auto found = state->look (false);

    if (! found.valid || found.host == 0 || ! found.hostViewable || ! found.focusInOwn)
        return false;

    auto* handled = state->handledKey();
    return state->handFocusTo (found, handled != nullptr ? handled->event.time : CurrentTime);
}

void HostWindowLink::keyPressHandledBeforeWork()
{
    if (state->handledKey() != nullptr && onKeyPressHandled != nullptr)
    {
        // A copy: the call may replace the function.
        const auto report = onKeyPressHandled;
        report();
    }
}

bool HostWindowLink::isHostApplicationActive()
{
    // A component on no screen, or a window that went away in the middle,
    // tells nothing: no change.
    const auto found = state->look (true);
    return ! found.valid || found.inUseIsHosts.value_or (true);
}

juce::ComponentPeer* HostWindowLink::peerUnderPointer()
{
    auto& shared = host_window_link::sharedSlot();
    const auto window = shared != nullptr ? shared->notes.pointerWindow() : 0;

    if (window == 0)
        return nullptr;

    for (int i = juce::ComponentPeer::getNumPeers(); --i >= 0;)
        if (auto* peer = juce::ComponentPeer::getPeer (i); peer != nullptr && (::Window) peer->getNativeHandle() == window)
            return peer;

    return nullptr;
}

std::uint64_t HostWindowLink::roundTrips()
{
    return XcbRequests::roundTrips();
}

#else

struct HostWindowLink::State {};

HostWindowLink::HostWindowLink (juce::Component& editorToServe)
    : editor (editorToServe)
{
    host_window_link::links().push_back (this);
}

HostWindowLink::~HostWindowLink()
{
    auto& all = host_window_link::links();
    all.erase (std::remove (all.begin(), all.end(), this), all.end());
}

void HostWindowLink::componentParentHierarchyChanged (juce::Component&) {}

HostWindowLink* HostWindowLink::of (const juce::Component& component)
{
    for (auto* l : host_window_link::links())
        if (&l->editor == &component || l->editor.isParentOf (&component))
            return l;

    return nullptr;
}

bool HostWindowLink::sendKeyToHost (const juce::KeyPress&) { return false; }
bool HostWindowLink::sendUnmappedKeyToHost()               { return false; }
bool HostWindowLink::hostReadsSentKeys()                   { return true; }
bool HostWindowLink::giveInputFocusToHost()                { return false; }
void HostWindowLink::keyPressHandledBeforeWork()            {}
bool HostWindowLink::isHostApplicationActive()             { return juce::Process::isForegroundProcess(); }
juce::ComponentPeer* HostWindowLink::peerUnderPointer()    { return nullptr; }
std::uint64_t HostWindowLink::roundTrips()                 { return 0; }

#endif

} // namespace lm
