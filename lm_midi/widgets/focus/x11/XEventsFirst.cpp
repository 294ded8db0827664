// The X11 layer: nothing of it elsewhere.
#include "XEventsFirst.h"

#if defined (__linux__) || defined (__FreeBSD__)

#include <juce_events/juce_events.h>
#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace lm
{

namespace x_events_first
{
    static_assert (JUCE_VERSION == 0x070005,
                   "Review for this JUCE version: InternalRunLoop::dispatchPendingEvents polls the descriptors of "
                   "every fd callback once and calls the ready ones in the order of their numbers; the message "
                   "queue (a socket pair made when the message manager starts) drains every posted message in "
                   "its callback; XWindowSystem::initialiseXDisplay registers the X connection's callback, which "
                   "reads every event queued (xPending, xNextEvent), and LinuxEventLoopInternal::"
                   "invokeEventLoopCallbackForFd runs it");

    // A descriptor taken when the library loads (its static objects are
    // made before the plug-in's entry point starts JUCE's message manager),
    // so that it is lower than every descriptor JUCE makes. It points at
    // /dev/null while no X connection is served through it; it is never
    // polled then.
    struct Reserved
    {
        Reserved() : fd (::open ("/dev/null", O_RDONLY | O_CLOEXEC)) {}

        ~Reserved()
        {
            if (fd >= 0)
                ::close (fd);
        }

        int fd;
    };

    Reserved reserved;

    // The one that serves through the reserved descriptor, if any.
    const XEventsFirst* owner = nullptr;

    // Points the reserved descriptor at /dev/null again; when that cannot be
    // done, closes it, so that it never keeps an X connection open.
    void release()
    {
        const auto devNull = ::open ("/dev/null", O_RDONLY | O_CLOEXEC);

        if (devNull < 0 || ::dup3 (devNull, reserved.fd, O_CLOEXEC) != reserved.fd)
        {
            ::close (reserved.fd);
            reserved.fd = -1;
        }

        if (devNull >= 0)
            ::close (devNull);
    }

    void stopServing()
    {
        juce::LinuxEventLoop::unregisterFdCallback (reserved.fd);
        release();
        owner = nullptr;
    }

    bool juceServes (const std::vector<int>& served, int xConnection)
    {
        return std::find (served.begin(), served.end(), xConnection) != served.end();
    }

    bool juceServes (int xConnection)
    {
        return juceServes (juce::LinuxEventLoopInternal::getRegisteredFds(), xConnection);
    }
} // namespace x_events_first

XEventsFirst::XEventsFirst (int xConnection)
{
    using namespace x_events_first;
    const auto fd = reserved.fd;

    const auto served = juce::LinuxEventLoopInternal::getRegisteredFds();

    if (fd < 0 || xConnection < 0 || owner != nullptr || ! juceServes (served, xConnection))
        return;

    // First only when it sorts before every descriptor JUCE's loop serves.
    if (std::any_of (served.begin(), served.end(), [fd] (int other) { return other <= fd; }))
        return;

    if (::dup3 (xConnection, fd, O_CLOEXEC) != fd)
        return;

    // Ready exactly while the server's data waits in the socket, which JUCE's
    // callback reads whole: the descriptor is never ready for nothing, and
    // the loop's pass ends as it did. Should JUCE have stopped reading the
    // connection, nothing would read it: the descriptor is given up at once.
    juce::LinuxEventLoop::registerFdCallback (fd, [xConnection] (int)
    {
        if (x_events_first::juceServes (xConnection))
            juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (xConnection);
        else
            x_events_first::stopServing();
    });

    owner = this;
}

XEventsFirst::~XEventsFirst()
{
    if (x_events_first::owner == this)
        x_events_first::stopServing();
}

} // namespace lm

#endif
