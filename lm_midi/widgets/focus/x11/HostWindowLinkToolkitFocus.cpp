// HostWindowLink's use of the GTK focus window: the window of its own that
// GTK 3 puts the input focus on, found once per host window, and the focus
// put straight on it at each hand-back while the focus is in the editor's
// window.
#include "HostWindowLinkState.h"

#if JUCE_LINUX || JUCE_BSD

namespace lm
{

// Puts the input focus on the toolkit's focus window of the host's
// top-level window (target, as toolkitFocusWindowOf found it), with the time
// of the key being handled, if any (else the current time): a focus the user
// moved since the key (a later time) stays where it went. The request goes
// out at once: the wait for the focus's answer in the same batch sends it.
// True when the focus is there now.
bool HostWindowLink::State::focusStraightToToolkit (xcb_window_t target, xcb_timestamp_t keyTime)
{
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
xcb_window_t HostWindowLink::State::toolkitFocusWindowOf (xcb_window_t host)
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
// there is none; nothing when a request failed or the window named is not
// viewable yet (a host window not shown yet): asked again next time.
std::optional<xcb_window_t> HostWindowLink::State::findToolkitFocusWindow (xcb_window_t host)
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

    if (g == nullptr || a == nullptr || a->map_state != XCB_MAP_STATE_VIEWABLE)
        return std::nullopt;

    const auto border = 2 * (int) g->border_width;
    const auto outside = g->x + (int) g->width + border <= 0 || g->y + (int) g->height + border <= 0;
    return outside ? named : xcb_window_t (0);
}

} // namespace lm

#endif
