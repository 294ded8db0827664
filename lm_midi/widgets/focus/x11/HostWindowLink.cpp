// HostWindowLink's lifetime: the links of the process, the process-wide parts
// the first link makes and the last one ends, JUCE's hooks, and the place of
// the editor's window that JUCE is told. The other concerns have sources of
// their own, named after them (HostWindowLinkState.h lists them).
#include "HostWindowLinkState.h"

namespace lm
{

namespace host_window_link
{
    // Every living link, for HostWindowLink::of and JUCE's hooks.
    std::vector<HostWindowLink*>& links()
    {
        static std::vector<HostWindowLink*> all;
        return all;
    }
} // namespace host_window_link

HostWindowLink* HostWindowLink::of (const juce::Component& component)
{
    for (auto* l : host_window_link::links())
        if (&l->editor == &component || l->editor.isParentOf (&component))
            return l;

    return nullptr;
}

#if JUCE_LINUX || JUCE_BSD

namespace host_window_link
{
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
} // namespace host_window_link

//==============================================================================
HostWindowLink::State::~State()
{
    if (shared == nullptr)
        return;

    if (noted != 0)
        shared->notes.forget (noted);

    if (--shared->users == 0)
        host_window_link::sharedSlot().reset();
}

// The process-wide parts, made by the first link that finds JUCE's display.
host_window_link::Shared* HostWindowLink::State::ensureShared()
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
xcb_window_t HostWindowLink::State::ownWindow() const
{
    auto* peer = link.editor.getPeer();
    return peer != nullptr ? (xcb_window_t) (juce::pointer_sized_int) peer->getNativeHandle() : 0;
}

XcbRequests* HostWindowLink::State::requests()
{
    auto* s = ensureShared();
    return s != nullptr && s->requests.isAvailable() ? &s->requests : nullptr;
}

// Tells the notes about the editor's window once it is embedded, with the
// outermost window above it, whose moves JUCE hears of.
void HostWindowLink::State::noteEmbedded()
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
void HostWindowLink::State::measure()
{
    forgetFacts();
    const auto found = look (false);
    auto* requests = this->requests();

    if (! found.valid || requests == nullptr || chain.empty() || noted == 0)
        return;

    {
        Batch batch (*requests);
        auto cookie = batch.translateToRoot (chain.front());

        if (const auto reply = batch.translateReply (cookie))
            shared->notes.noteParentPosition (noted, { reply->dst_x, reply->dst_y });
    }

    // A host that reads no sent keys gets the focus back on GTK's focus
    // window, looked for now rather than at the first hand-back.
    if (found.host != 0 && found.hostViewable && ! found.hostReadsKeys)
        toolkitFocusWindowOf (found.host);
}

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

bool HostWindowLink::sendKeyToHost (const juce::KeyPress&) { return false; }
bool HostWindowLink::sendUnmappedKeyToHost()               { return false; }
bool HostWindowLink::hostReadsSentKeys()                   { return true; }
bool HostWindowLink::giveInputFocusToHost()                { return false; }
void HostWindowLink::keysOnBeforeWork()                     {}
bool HostWindowLink::isHostApplicationActive()             { return juce::Process::isForegroundProcess(); }
juce::ComponentPeer* HostWindowLink::peerUnderPointer()    { return nullptr; }
std::uint64_t HostWindowLink::roundTrips()                 { return 0; }

#endif

} // namespace lm
