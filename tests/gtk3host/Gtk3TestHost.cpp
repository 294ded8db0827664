// A GTK 3 host of the built VST 2 plug-in's editor, for the tests of hosts
// that read keys through XInput 2 (GTK 3 and 4 do, and never see a key sent
// to them with XSendEvent). It loads the plug-in as a Linux VST 2 host does
// (VSTPluginMain, effOpen), opens the editor (effEditGetRect, effEditOpen)
// in the X window of a GTK widget below a strip of the host's own, idles it
// every 30 ms from a GLib timeout (effEditIdle) and reports every key its
// window's key handler sees.
//
//   morvix-gtk3-test-host PLUGIN.so REPORT X Y STRIP_HEIGHT
//
// Lines it appends to the file REPORT:
//   editor TOPLEVEL SOCKET X Y W H     the editor is open and shown: the X ids
//                                      of the host's top-level window and of
//                                      the window the editor opened in, and
//                                      the editor's area on the screen
//   key NAME STATE KEYCODE             a key press GTK's key handler saw, but
//                                      a modifier's (the key value's name, the
//                                      state in hex)
//   closed                             the editor and the plug-in are closed
//
// It writes the plug-in's state chunk to REPORT.chunk whenever a file
// REPORT.ask-chunk appears (and removes that file once the chunk is whole
// there). It removes a file REPORT.ask-idle once an idle call that began
// after it appeared has run and GTK has handled what the X server sent it
// meanwhile (a request to take the input focus, say): what the plug-in did
// with the X events that had reached it then is done, for GTK too. When a
// file REPORT.hold is there as an idle call begins, the host holds its main
// loop once that call returned, as a busy host does (GTK reads nothing from
// the X server meanwhile), writes REPORT.held, and goes on (removing
// REPORT.held) once REPORT.hold is gone, or after a minute. It
// closes the editor and the plug-in, as a careful host does, and ends when a
// file REPORT.quit appears, writing the chunk first; after ten minutes (a
// test that is gone) it ends by itself.
#include "platform/vst2/VstInterface.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <X11/extensions/XTest.h>

#include <dirent.h>
#include <dlfcn.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace
{

struct Host
{
    AEffect* effect = nullptr;
    FILE* report = nullptr;
    std::string quitFile, chunkFile, askChunkFile, askIdleFile, holdFile, heldFile, inWorkFile, pausedFile;
    GtkWidget* window = nullptr;
    GtkWidget* socket = nullptr;
    bool editorOpen = false, reported = false;
    gint64 endTime = 0;
};

//==============================================================================
// The moment the plug-in starts its posted work: JUCE's message queue is a
// socket pair the plug-in makes when it loads, and its callback reads one
// byte from it for each message it runs. This program's own read() takes
// the place of the C library's for the plug-in's calls too (the dynamic
// linker looks in the program first), so that it can act at the first such
// read inside an idle call it armed.
std::vector<int> messageQueueFds;
bool armed = false;
void (*inWorkAction)() = nullptr;

// The descriptors open now.
std::set<int> openDescriptors()
{
    std::set<int> fds;

    if (auto* dir = opendir ("/proc/self/fd"))
    {
        while (auto* entry = readdir (dir))
            if (entry->d_name[0] != '.')
                fds.insert (std::atoi (entry->d_name));

        closedir (dir);
    }

    return fds;
}

// Local stream sockets whose peer has no name: one end of a socket pair.
bool isSocketPairEnd (int fd)
{
    struct stat info {};
    sockaddr_storage peer {};
    socklen_t length = sizeof (peer);
    int type = 0;
    socklen_t typeLength = sizeof (type);

    return fstat (fd, &info) == 0 && S_ISSOCK (info.st_mode)
        && getsockopt (fd, SOL_SOCKET, SO_TYPE, &type, &typeLength) == 0 && type == SOCK_STREAM
        && getpeername (fd, reinterpret_cast<sockaddr*> (&peer), &length) == 0
        && peer.ss_family == AF_UNIX && length <= sizeof (sa_family_t);
}

// Whether a message waits in the plug-in's queue.
bool postedWorkWaits()
{
    for (auto fd : messageQueueFds)
    {
        pollfd p { fd, POLLIN, 0 };

        if (poll (&p, 1, 0) > 0 && (p.revents & POLLIN) != 0)
            return true;
    }

    return false;
}

} // namespace

extern "C" ssize_t read (int fd, void* buffer, size_t count)
{
    using Read = ssize_t (*) (int, void*, size_t);
    static const auto next = reinterpret_cast<Read> (dlsym (RTLD_NEXT, "read"));

    if (armed && count == 1)
    {
        for (auto queueFd : messageQueueFds)
        {
            if (fd == queueFd)
            {
                armed = false;
                inWorkAction();
                break;
            }
        }
    }

    return next (fd, buffer, count);
}

namespace
{

t_fstPtrInt dispatch (AEffect* effect, int opcode, int index = 0, t_fstPtrInt value = 0, void* ptr = nullptr)
{
    return effect->dispatcher (effect, opcode, index, value, ptr, 0.0f);
}

t_fstPtrInt hostCallback (AEffect*, int opcode, int, t_fstPtrInt, void*, float)
{
    return opcode == audioMasterVersion ? 2400 : 0;
}

void writeLine (Host& host, const std::string& line)
{
    std::fprintf (host.report, "%s\n", line.c_str());
    std::fflush (host.report);
}

gboolean keyPressed (GtkWidget*, GdkEventKey* event, gpointer data)
{
    auto& host = *static_cast<Host*> (data);

    if (event->is_modifier)
        return FALSE;

    const auto* name = gdk_keyval_name (event->keyval);
    char line[160];
    std::snprintf (line, sizeof (line), "key %s %x %u", name != nullptr ? name : "?", event->state, event->hardware_keycode);
    writeLine (host, line);

    // The host's shortcuts take the keys they are for.
    return TRUE;
}

void writeChunk (Host& host)
{
    void* data = nullptr;
    const auto size = dispatch (host.effect, effGetChunk, 0, 0, &data);

    if (auto* file = std::fopen (host.chunkFile.c_str(), "wb"))
    {
        if (data != nullptr && size > 0)
            std::fwrite (data, 1, (size_t) size, file);

        std::fclose (file);
    }
}

void close (Host& host)
{
    writeChunk (host);

    if (host.editorOpen)
        dispatch (host.effect, effEditClose);

    // Idle calls in between, as GTK's main loop makes them: the plug-in may
    // finish closing its editor there.
    for (int i = 0; i < 5; ++i)
        dispatch (host.effect, effEditIdle);

    dispatch (host.effect, effClose);
    writeLine (host, "closed");
    gtk_main_quit();
}

Host* theHost = nullptr;
std::string inWorkCommand;

void pressKey (Display* display, const char* name)
{
    const auto code = XKeysymToKeycode (display, XStringToKeysym (name));
    XTestFakeKeyEvent (display, code, True, CurrentTime);
    XTestFakeKeyEvent (display, code, False, CurrentTime);
}

void clickAt (Display* display, int x, int y)
{
    XTestFakeMotionEvent (display, -1, x, y, CurrentTime);
    XTestFakeButtonEvent (display, 1, True, CurrentTime);
    XTestFakeButtonEvent (display, 1, False, CurrentTime);
}

// Tells the test it waits (the file `mark` exists meanwhile) and waits while
// the test's file `request` exists, a minute at most.
void waitWhileAsked (const std::string& request, const std::string& mark)
{
    if (auto* waiting = std::fopen (mark.c_str(), "w"))
        std::fclose (waiting);

    const auto until = g_get_monotonic_time() + 60 * G_USEC_PER_SEC;

    while (g_file_test (request.c_str(), G_FILE_TEST_EXISTS) && g_get_monotonic_time() < until)
        g_usleep (1000);

    std::remove (mark.c_str());
}

// Runs at the start of the plug-in's posted work, inside its idle call.
void actInWork()
{
    auto& host = *theHost;
    auto* display = gdk_x11_display_get_xdisplay (gdk_display_get_default());
    char name[64] = {};
    int x = 0, y = 0;

    // The actions of the line, one after the other.
    std::string rest = inWorkCommand;

    while (! rest.empty())
    {
        const auto end = rest.find (';');
        const auto action = rest.substr (0, end);
        rest = end == std::string::npos ? std::string() : rest.substr (end + 1);

        if (std::sscanf (action.c_str(), " key %63s", name) == 1)
            pressKey (display, name);
        else if (std::sscanf (action.c_str(), " click %d %d", &x, &y) == 2)
            clickAt (display, x, y);
        else if (action.find ("pause") != std::string::npos)
            waitWhileAsked (host.inWorkFile, host.pausedFile);
    }

    // The server has the events before the plug-in goes on.
    XSync (display, False);
    std::remove (host.inWorkFile.c_str());
    writeLine (host, "in-work done");
}

// Arms the action for the idle call about to begin, once the plug-in has
// posted work (the main loop held until then).
void armInWork (Host& host)
{
    char line[160] = {};

    if (auto* file = std::fopen (host.inWorkFile.c_str(), "r"))
    {
        if (std::fgets (line, sizeof (line), file) == nullptr)
            line[0] = 0;

        std::fclose (file);
    }

    inWorkCommand = line;
    const auto until = g_get_monotonic_time() + 60 * G_USEC_PER_SEC;

    while (! postedWorkWaits() && g_get_monotonic_time() < until)
        g_usleep (1000);

    theHost = &host;
    inWorkAction = &actInWork;
    armed = true;
}

// The main loop held after an idle call: GTK handles nothing, the X server
// queues what it sends GTK meanwhile.
void holdMainLoop (Host& host)
{
    waitWhileAsked (host.holdFile, host.heldFile);
}

gboolean idle (gpointer data)
{
    auto& host = *static_cast<Host*> (data);

    // Asked before this idle call: what reached the plug-in before the
    // question, it reads in this call.
    const auto askedIdle = g_file_test (host.askIdleFile.c_str(), G_FILE_TEST_EXISTS);
    const auto askedHold = g_file_test (host.holdFile.c_str(), G_FILE_TEST_EXISTS);

    if (host.editorOpen && g_file_test (host.inWorkFile.c_str(), G_FILE_TEST_EXISTS))
        armInWork (host);

    if (host.editorOpen)
        dispatch (host.effect, effEditIdle);

    // Armed, but the plug-in ran no posted work in this call.
    if (std::exchange (armed, false))
    {
        std::remove (host.inWorkFile.c_str());
        writeLine (host, "in-work missed");
    }

    if (askedHold)
        holdMainLoop (host);

    if (host.editorOpen && ! host.reported && gtk_widget_get_mapped (host.socket))
    {
        gint x = 0, y = 0;
        gdk_window_get_origin (gtk_widget_get_window (host.socket), &x, &y);
        char line[160];
        std::snprintf (line, sizeof (line), "editor %lu %lu %d %d %d %d",
                       (unsigned long) gdk_x11_window_get_xid (gtk_widget_get_window (host.window)),
                       (unsigned long) gdk_x11_window_get_xid (gtk_widget_get_window (host.socket)), x, y,
                       gtk_widget_get_allocated_width (host.socket), gtk_widget_get_allocated_height (host.socket));
        writeLine (host, line);
        host.reported = true;
    }

    if (askedIdle)
    {
        // What the idle call made the X server send GTK, GTK handles now, as
        // its main loop would a moment later; the sync sees its answers done.
        gdk_display_sync (gdk_display_get_default());

        while (gtk_events_pending())
            gtk_main_iteration_do (FALSE);

        gdk_display_sync (gdk_display_get_default());
        std::remove (host.askIdleFile.c_str());
    }

    if (g_file_test (host.askChunkFile.c_str(), G_FILE_TEST_EXISTS))
    {
        writeChunk (host);
        std::remove (host.askChunkFile.c_str());
    }

    if (g_file_test (host.quitFile.c_str(), G_FILE_TEST_EXISTS) || g_get_monotonic_time() > host.endTime)
    {
        close (host);
        return G_SOURCE_REMOVE;
    }

    return G_SOURCE_CONTINUE;
}

// The editor opens in the socket widget's own X window once it has one.
void openEditor (GtkWidget* socket, gpointer data)
{
    auto& host = *static_cast<Host*> (data);
    auto* gdkWindow = gtk_widget_get_window (socket);
    gdk_window_ensure_native (gdkWindow);
    const auto xid = gdk_x11_window_get_xid (gdkWindow);

    // The plug-in makes its window inside this one on a connection of its
    // own: the server must know the window first.
    gdk_display_sync (gdk_window_get_display (gdkWindow));

    dispatch (host.effect, effEditOpen, 0, 0, reinterpret_cast<void*> (xid));
    host.editorOpen = true;
}

} // namespace

int main (int argc, char** argv)
{
    if (argc < 6)
    {
        std::fprintf (stderr, "usage: %s PLUGIN.so REPORT X Y STRIP_HEIGHT\n", argv[0]);
        return 2;
    }

    g_setenv ("NO_AT_BRIDGE", "1", TRUE);
    gdk_set_allowed_backends ("x11");
    gtk_init (&argc, &argv);

    Host host;
    host.report = std::fopen (argv[2], "a");
    host.quitFile = std::string (argv[2]) + ".quit";
    host.chunkFile = std::string (argv[2]) + ".chunk";
    host.askChunkFile = std::string (argv[2]) + ".ask-chunk";
    host.askIdleFile = std::string (argv[2]) + ".ask-idle";
    host.holdFile = std::string (argv[2]) + ".hold";
    host.heldFile = std::string (argv[2]) + ".held";
    host.inWorkFile = std::string (argv[2]) + ".in-work";
    host.pausedFile = std::string (argv[2]) + ".paused";
    host.endTime = g_get_monotonic_time() + 600 * G_USEC_PER_SEC;

    const auto before = openDescriptors();
    auto* library = dlopen (argv[1], RTLD_NOW | RTLD_LOCAL);
    using Entry = AEffect* (*) (audioMasterCallback);
    auto entry = library != nullptr ? reinterpret_cast<Entry> (dlsym (library, "VSTPluginMain")) : nullptr;
    host.effect = entry != nullptr ? entry (&hostCallback) : nullptr;

    // The plug-in's message queue: the socket pair it made as it started.
    for (auto fd : openDescriptors())
        if (before.count (fd) == 0 && isSocketPairEnd (fd))
            messageQueueFds.push_back (fd);

    if (host.report == nullptr || host.effect == nullptr)
    {
        std::fprintf (stderr, "cannot load %s: %s\n", argv[1], library == nullptr ? dlerror() : "no plug-in");
        return 1;
    }

    dispatch (host.effect, effOpen);

    ERect* rect = nullptr;
    dispatch (host.effect, effEditGetRect, 0, 0, &rect);

    if (rect == nullptr || rect->right <= rect->left || rect->bottom <= rect->top)
    {
        std::fprintf (stderr, "the plug-in gave no editor size\n");
        return 1;
    }

    host.window = gtk_window_new (GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title (GTK_WINDOW (host.window), "GTK 3 test host");
    gtk_window_move (GTK_WINDOW (host.window), std::atoi (argv[3]), std::atoi (argv[4]));
    gtk_window_set_resizable (GTK_WINDOW (host.window), FALSE);

    auto* box = gtk_box_new (GTK_ORIENTATION_VERTICAL, 0);
    auto* strip = gtk_label_new ("host");
    gtk_widget_set_size_request (strip, -1, std::atoi (argv[5]));
    host.socket = gtk_drawing_area_new();
    gtk_widget_set_size_request (host.socket, rect->right - rect->left, rect->bottom - rect->top);
    gtk_box_pack_start (GTK_BOX (box), strip, FALSE, FALSE, 0);
    gtk_box_pack_start (GTK_BOX (box), host.socket, FALSE, FALSE, 0);
    gtk_container_add (GTK_CONTAINER (host.window), box);

    g_signal_connect_after (host.socket, "realize", G_CALLBACK (openEditor), &host);
    g_signal_connect (host.window, "key-press-event", G_CALLBACK (keyPressed), &host);
    g_signal_connect (host.window, "delete-event", G_CALLBACK (gtk_true), nullptr);
    gtk_widget_show_all (host.window);

    // Ardour idles its plug-in windows at about this pace.
    g_timeout_add (30, idle, &host);
    gtk_main();

    std::fclose (host.report);
    return 0;
}
