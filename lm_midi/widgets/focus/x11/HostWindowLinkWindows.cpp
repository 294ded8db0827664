// HostWindowLink's finding of windows: the chain of windows above the
// editor's, the host's top-level window in it, the input focus, and the
// window the user works in, in batches whose answers serve a whole message.
#include "HostWindowLinkState.h"

#if JUCE_LINUX || JUCE_BSD
 #include <unistd.h>

namespace lm
{

// The windows above the editor's, up to the one below the root, found by
// walking up the tree: a round trip per window. Empty for a top-level
// window.
bool HostWindowLink::State::walk (XcbRequests& requests, xcb_window_t own)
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
bool HostWindowLink::State::chainHolds (XcbRequests& requests, xcb_window_t own,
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
host_window_link::Facts HostWindowLink::State::look (bool withInUse)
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

// The chain's tree, the marks and attributes of each window in it (which
// of them is the host's is known only from the answers), the focus; the
// window in use and the chain found above it last time.
HostWindowLink::State::Asked HostWindowLink::State::ask (Batch& batch, xcb_window_t root, xcb_window_t own, bool withInUse)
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

std::optional<host_window_link::Facts> HostWindowLink::State::lookOnce (XcbRequests& requests, xcb_window_t own, bool withInUse)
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

    found.focus = focus;
    found.focusInOwn = focus == own || std::find (ownChildren.begin(), ownChildren.end(), focus) != ownChildren.end();

    if (withInUse)
        found.inUseIsHosts = inUseIsHosts (requests, batch, own, focus, asked, ownChildren, found.inUse);

    return found;
}

// Which window of the chain is the host's top-level one, and what it is
// like. A window manager marks each application's top-level window with
// WM_STATE (ICCCM); below a manager's frame that is the window whose
// application takes the keys. Without a manager, the outermost window.
void HostWindowLink::State::readHost (Batch& batch, Asked& asked, Facts& found)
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
xcb_window_t HostWindowLink::State::windowInUse (Batch& batch, Asked& asked, xcb_window_t root, xcb_window_t focus)
{
    if (const auto active = batch.propertyReply (asked.active))
        if (const auto items = batch.items (*active); items.size() == 1 && items.front() != 0)
            return items.front();

    return focus != XCB_INPUT_FOCUS_POINTER_ROOT && focus != root ? focus : 0;
}

// Whether the chain found above the window in use last time still holds,
// from the batch's answers; the process each window of it names.
bool HostWindowLink::State::inUseChainHolds (Batch& batch, Asked& asked, xcb_window_t inUse, xcb_window_t root,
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
std::optional<bool> HostWindowLink::State::inUseIsHosts (XcbRequests& requests, Batch& batch, xcb_window_t own, xcb_window_t focus,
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
bool HostWindowLink::State::walkInUse (XcbRequests& requests, xcb_window_t inUse, std::vector<xcb_window_t>& above,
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

void HostWindowLink::State::remember (const Facts& found)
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

//==============================================================================
bool HostWindowLink::isHostApplicationActive()
{
    // A component on no screen, or a window that went away in the middle,
    // tells nothing: no change.
    const auto found = state->look (true);
    return ! found.valid || found.inUseIsHosts.value_or (true);
}

} // namespace lm

#endif
