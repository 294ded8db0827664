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

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{

struct Host
{
    AEffect* effect = nullptr;
    FILE* report = nullptr;
    std::string quitFile, chunkFile, askChunkFile, askIdleFile, holdFile, heldFile;
    GtkWidget* window = nullptr;
    GtkWidget* socket = nullptr;
    bool editorOpen = false, reported = false;
    gint64 endTime = 0;
};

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

// The main loop held after an idle call: GTK handles nothing, the X server
// queues what it sends GTK meanwhile.
void holdMainLoop (Host& host)
{
    if (auto* held = std::fopen (host.heldFile.c_str(), "w"))
        std::fclose (held);

    const auto until = g_get_monotonic_time() + 60 * G_USEC_PER_SEC;

    while (g_file_test (host.holdFile.c_str(), G_FILE_TEST_EXISTS) && g_get_monotonic_time() < until)
        g_usleep (1000);

    std::remove (host.heldFile.c_str());
}

gboolean idle (gpointer data)
{
    auto& host = *static_cast<Host*> (data);

    // Asked before this idle call: what reached the plug-in before the
    // question, it reads in this call.
    const auto askedIdle = g_file_test (host.askIdleFile.c_str(), G_FILE_TEST_EXISTS);
    const auto askedHold = g_file_test (host.holdFile.c_str(), G_FILE_TEST_EXISTS);

    if (host.editorOpen)
        dispatch (host.effect, effEditIdle);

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
    host.endTime = g_get_monotonic_time() + 600 * G_USEC_PER_SEC;

    auto* library = dlopen (argv[1], RTLD_NOW | RTLD_LOCAL);
    using Entry = AEffect* (*) (audioMasterCallback);
    auto entry = library != nullptr ? reinterpret_cast<Entry> (dlsym (library, "VSTPluginMain")) : nullptr;
    host.effect = entry != nullptr ? entry (&hostCallback) : nullptr;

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
