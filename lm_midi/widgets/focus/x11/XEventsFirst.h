#pragma once

namespace lm
{

// Has every pass of JUCE's event loop read the X connection before it runs
// the messages posted to it (timers, repaints, asynchronous calls), so that
// what an X event sets off happens first in the host's idle call that reads
// it: a key that ends the typing hands a GTK 3 host the focus back before
// the idle call's other work, not after it.
//
// JUCE 7's loop polls every descriptor it serves once, then calls the
// callbacks of the ready ones in the order of their numbers; its message
// queue's descriptors are made before the X connection and sort first. A
// descriptor reserved when the library loads, before JUCE makes any of its
// own, sorts before them all: while an XEventsFirst lives, that descriptor
// is a duplicate of the X connection (ready exactly when the server sent
// something) and its callback runs JUCE's own callback of the X connection,
// which reads every event queued. The X connection's own callback then finds
// nothing more in the same pass. Nothing changes when the reserved
// descriptor does not sort first (the host closed a lower one before the
// plug-in's entry point ran), or when another XEventsFirst serves already.
// The reserved number is used only while it holds the file put on it last:
// one the host closed and that another descriptor took since (JUCE's message
// queue, a file of the host's) is never served, pointed elsewhere or closed.
//
// Linux and BSD only; message thread.
class XEventsFirst
{
public:
    // Serves the X connection of the given descriptor first, when it can.
    explicit XEventsFirst (int xConnection);

    // Leaves the descriptor reserved again, pointing at no connection.
    ~XEventsFirst();

    XEventsFirst (const XEventsFirst&) = delete;
    XEventsFirst& operator= (const XEventsFirst&) = delete;
};

} // namespace lm
