// The X11 layer: nothing of it elsewhere.
#include "XEventsFirst.h"

#if defined (__linux__) || defined (__FreeBSD__)

#include <juce_events/juce_events.h>
#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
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

    // The file a descriptor holds. A host that closes a number it does not
    // own gets it back for its next descriptor, so a number proves nothing:
    // the file behind it does.
    struct FileIdentity
    {
        dev_t device;
        ino_t inode;

        bool operator== (const FileIdentity& other) const
        {
            return device == other.device && inode == other.inode;
        }
    };

    std::optional<FileIdentity> identityOf (int fd)
    {
        struct stat status {};

        if (fd < 0 || ::fstat (fd, &status) != 0)
            return std::nullopt;

        return FileIdentity { status.st_dev, status.st_ino };
    }

    // An anonymous file of our own while no X connection is served: no one
    // else can open it, so its inode tells it from whatever a host may have
    // put on the number since (its own /dev/null too). It is never polled.
    int makePlaceholder()
    {
        return ::memfd_create ("morvix-x-events-first", MFD_CLOEXEC);
    }

    // A descriptor taken when the library loads (its static objects are
    // made before the plug-in's entry point starts JUCE's message manager),
    // so that it is lower than every descriptor JUCE makes. Whatever is put
    // on it, or closed, is done only while it still holds the file put there
    // last: a number the host closed (not its own, but hosts have such
    // faults) may since be JUCE's message queue or a file of the host's,
    // and is left alone for good.
    struct Reserved
    {
        Reserved() : fd (makePlaceholder()), holds (identityOf (fd)) {}

        ~Reserved()
        {
            if (isOurs())
                ::close (fd);
        }

        bool isOurs() const
        {
            return fd >= 0 && holds.has_value() && identityOf (fd) == holds;
        }

        // Points the number at the file of another descriptor; false, with
        // nothing changed, when the number is not ours or that cannot be done.
        bool point (int source)
        {
            const auto sourceIdentity = identityOf (source);

            if (! sourceIdentity.has_value() || ! isOurs() || ::dup3 (source, fd, O_CLOEXEC) != fd)
                return false;

            holds = sourceIdentity;
            return true;
        }

        void forget()
        {
            fd = -1;
            holds.reset();
        }

        int fd;
        std::optional<FileIdentity> holds;
    };

    Reserved reserved;

    // The one that serves through the reserved descriptor, if any.
    const XEventsFirst* owner = nullptr;

    // Points the reserved descriptor at a placeholder again; when that cannot
    // be done, closes it, so that it never keeps an X connection open.
    void release()
    {
        if (! reserved.isOurs())
        {
            reserved.forget();
            return;
        }

        const auto placeholder = makePlaceholder();

        if (! reserved.point (placeholder))
        {
            ::close (reserved.fd);
            reserved.forget();
        }

        if (placeholder >= 0)
            ::close (placeholder);
    }

    // The callback registered under the number is ours whatever the number
    // holds now: JUCE's loop would go on polling the number without it.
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

    const auto served = juce::LinuxEventLoopInternal::getRegisteredFds();

    if (xConnection < 0 || owner != nullptr || ! juceServes (served, xConnection))
        return;

    if (! reserved.isOurs())
    {
        reserved.forget();
        return;
    }

    // First only when it sorts before every descriptor JUCE's loop serves.
    const auto fd = reserved.fd;

    if (std::any_of (served.begin(), served.end(), [fd] (int other) { return other <= fd; }))
        return;

    if (! reserved.point (xConnection))
        return;

    // Ready exactly while the server's data waits in the socket, which JUCE's
    // callback reads whole: the descriptor is never ready for nothing, and
    // the loop's pass ends as it did. Should JUCE have stopped reading the
    // connection, nothing would read it, and should the number hold another
    // file, it would be served for the X connection: the descriptor is given
    // up at once.
    juce::LinuxEventLoop::registerFdCallback (fd, [xConnection] (int)
    {
        if (x_events_first::reserved.isOurs() && x_events_first::juceServes (xConnection))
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
