// A bare VST 2 host of the built plug-in, as the simplest Linux hosts are: it
// loads the library itself (dlopen, VSTPluginMain), calls the dispatcher
// directly on its one thread, opens each editor in a plain X window of its
// own and idles it every 30 ms. The tests use it for what careful hosts never
// do, such as closing a plug-in (effClose) with its editor still open.
//
//   morvix-bare-test-host PLUGIN.so
//
// Commands, one a line on its standard input; each is answered with a line on
// its standard output:
//   open X Y         a new instance (VSTPluginMain, effOpen) with its editor
//                    open in a window of the host at X, Y on the screen
//                    (effEditGetRect, effEditOpen): "opened ID X Y W H"
//   idle N           N more idle calls of every open editor, 30 ms apart:
//                    "idled"
//   close-editor ID  effEditClose: "editor-closed ID"
//   close ID         effClose, whatever is open: "closed ID STARTED", where
//                    STARTED counts the threads the plug-in started during
//                    effClose while the editor's window was still there
//   unload           dlclose, once every instance is closed: "unloaded"
// Between commands it idles every open editor every 30 ms, and it ends at
// the end of its input.
//
// A thread that JUCE's wrapper starts during effClose is the plug-in's own
// message thread, which takes over from the host's thread once no editor
// holds it: started while the editor's window is still being taken down, it
// runs the window's timers and repaints against the host's thread deleting
// it. This program's own pthread_create takes the place of the C library's
// for the plug-in too (the dynamic linker looks in the program first), so
// that it can tell that moment.
#include "platform/vst2/VstInterface.h"

#include <X11/Xlib.h>

#include <dlfcn.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <sstream>
#include <string>

namespace
{

struct Instance
{
    AEffect* effect = nullptr;
    Window window = 0;
    bool editorOpen = false;
};

Display* display = nullptr;
void* library = nullptr;
std::map<int, Instance> instances;
int nextId = 1;

// While effClose runs: the window whose editor child tells whether the
// editor's window is still there, and the threads started meanwhile with it.
Window closingWindow = 0;
int startedWithTheWindow = 0;

bool hasChildWindow (Window window)
{
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;

    if (XQueryTree (display, window, &root, &parent, &children, &count) == 0)
        return false;

    if (children != nullptr)
        XFree (children);

    return count > 0;
}

} // namespace

extern "C" int pthread_create (pthread_t* thread, const pthread_attr_t* attributes, void* (*start) (void*), void* argument)
{
    using Create = int (*) (pthread_t*, const pthread_attr_t*, void* (*) (void*), void*);
    static const auto next = reinterpret_cast<Create> (dlsym (RTLD_NEXT, "pthread_create"));

    // Only this program's one thread ever sets it, around effClose.
    if (closingWindow != 0 && hasChildWindow (closingWindow))
        ++startedWithTheWindow;

    return next (thread, attributes, start, argument);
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

// Hosts log X errors and go on: Xlib's own handler would end the process.
int logXError (Display*, XErrorEvent* error)
{
    std::fprintf (stderr, "X error %d of request %d\n", error->error_code, error->request_code);
    return 0;
}

void answer (const std::string& line)
{
    std::cout << line << std::endl;
}

void drainEvents()
{
    while (XPending (display) > 0)
    {
        XEvent event;
        XNextEvent (display, &event);
    }
}

void idleOnce()
{
    for (auto& [id, instance] : instances)
        if (instance.editorOpen)
            dispatch (instance.effect, effEditIdle);

    drainEvents();
}

bool load (const char* path)
{
    library = dlopen (path, RTLD_NOW | RTLD_LOCAL);

    if (library == nullptr)
        std::fprintf (stderr, "cannot load %s: %s\n", path, dlerror());

    return library != nullptr;
}

std::string open (int x, int y)
{
    using Entry = AEffect* (*) (audioMasterCallback);
    auto entry = library != nullptr ? reinterpret_cast<Entry> (dlsym (library, "VSTPluginMain")) : nullptr;
    auto* effect = entry != nullptr ? entry (&hostCallback) : nullptr;

    if (effect == nullptr)
        return "failed no plug-in";

    dispatch (effect, effOpen);

    ERect* rect = nullptr;
    dispatch (effect, effEditGetRect, 0, 0, &rect);

    if (rect == nullptr || rect->right <= rect->left || rect->bottom <= rect->top)
        return "failed no editor size";

    const auto width = rect->right - rect->left, height = rect->bottom - rect->top;
    const auto screen = DefaultScreen (display);
    const auto window = XCreateSimpleWindow (display, RootWindow (display, screen), x, y, (unsigned) width,
                                             (unsigned) height, 0, 0, BlackPixel (display, screen));
    XSelectInput (display, window, StructureNotifyMask);
    XMapWindow (display, window);

    // The plug-in makes its window inside this one on a connection of its
    // own: the server must know it first.
    XSync (display, False);

    dispatch (effect, effEditOpen, 0, 0, reinterpret_cast<void*> (window));

    const auto id = nextId++;
    instances[id] = { effect, window, true };

    std::ostringstream line;
    line << "opened " << id << ' ' << x << ' ' << y << ' ' << width << ' ' << height;
    return line.str();
}

std::string closeEditor (int id)
{
    auto found = instances.find (id);

    if (found == instances.end())
        return "failed no instance " + std::to_string (id);

    dispatch (found->second.effect, effEditClose);
    found->second.editorOpen = false;
    return "editor-closed " + std::to_string (id);
}

std::string close (int id)
{
    auto found = instances.find (id);

    if (found == instances.end())
        return "failed no instance " + std::to_string (id);

    closingWindow = found->second.window;
    startedWithTheWindow = 0;
    dispatch (found->second.effect, effClose);
    closingWindow = 0;

    XDestroyWindow (display, found->second.window);
    XSync (display, False);
    instances.erase (found);

    return "closed " + std::to_string (id) + ' ' + std::to_string (startedWithTheWindow);
}

std::string unload()
{
    if (! instances.empty() || library == nullptr)
        return "failed instances open";

    dlclose (library);
    library = nullptr;
    return "unloaded";
}

std::string run (const std::string& command)
{
    std::istringstream words (command);
    std::string verb;
    words >> verb;
    int a = 0, b = 0;

    if (verb == "open" && words >> a >> b)
        return open (a, b);

    if (verb == "idle" && words >> a)
    {
        for (int i = 0; i < a; ++i)
        {
            idleOnce();
            usleep (30000);
        }

        return "idled";
    }

    if (verb == "close-editor" && words >> a)
        return closeEditor (a);

    if (verb == "close" && words >> a)
        return close (a);

    if (verb == "unload")
        return unload();

    return "failed unknown command: " + command;
}

} // namespace

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf (stderr, "usage: %s PLUGIN.so\n", argv[0]);
        return 2;
    }

    display = XOpenDisplay (nullptr);

    if (display == nullptr)
    {
        std::fprintf (stderr, "no X display\n");
        return 1;
    }

    XSetErrorHandler (logXError);

    if (! load (argv[1]))
        return 1;

    std::string pending;

    for (;;)
    {
        pollfd input { STDIN_FILENO, POLLIN, 0 };

        if (poll (&input, 1, 30) > 0)
        {
            char chunk[256];
            const auto count = read (STDIN_FILENO, chunk, sizeof (chunk));

            if (count <= 0)
                break;

            pending.append (chunk, (size_t) count);

            for (auto end = pending.find ('\n'); end != std::string::npos; end = pending.find ('\n'))
            {
                const auto command = pending.substr (0, end);
                pending.erase (0, end + 1);
                answer (run (command));
            }
        }
        else
        {
            idleOnce();
        }
    }

    return 0;
}
