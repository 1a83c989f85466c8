// Starts the standalone application on the X display, waits for its window, checks that the window
// shows the editor (editor-sized and drawn, not blank), closes it as a window manager's close button
// does (WM_DELETE_WINDOW) and expects the application to quit by itself with exit code 0.
//
//   lowgrinder_standalone_smoke_test STANDALONE-EXECUTABLE
//
// HOME points at a scratch folder for the run (under TMPDIR), so the application's settings stay out
// of the real one. Every wait is for an event, with a deadline long enough for a sanitizer build on a
// busy machine.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <thread>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
constexpr const char* windowTitle = "Tonvale Lowgrinder";
constexpr int editorWidth = 650, editorHeight = 530;

using Clock = std::chrono::steady_clock;
constexpr auto deadline = std::chrono::seconds (60);
constexpr const char* deadlineText = "60 s";

int fail (const std::string& message, pid_t child = 0)
{
    std::fprintf (stderr, "FAIL: %s\n", message.c_str());
    if (child > 0)
    {
        kill (child, SIGKILL);
        waitpid (child, nullptr, 0);
    }
    return 1;
}

int ignoreXError (Display*, XErrorEvent*)
{
    return 0;
}

bool hasTitle (Display* display, Window window)
{
    XTextProperty property;
    if (XGetWMName (display, window, &property) == 0 || property.value == nullptr)
        return false;

    const bool matches = std::strcmp (reinterpret_cast<const char*> (property.value), windowTitle) == 0;
    XFree (property.value);
    return matches;
}

/** The mapped top-level window with the application's title, or 0. */
Window findWindow (Display* display)
{
    Window root, parent, *children = nullptr;
    unsigned int count = 0;
    Window found = 0;

    if (XQueryTree (display, DefaultRootWindow (display), &root, &parent, &children, &count) == 0)
        return 0;

    for (unsigned int i = 0; i < count && found == 0; ++i)
    {
        XWindowAttributes attributes;
        if (XGetWindowAttributes (display, children[i], &attributes) != 0 && attributes.map_state == IsViewable
            && hasTitle (display, children[i]))
            found = children[i];
    }

    if (children != nullptr)
        XFree (children);
    return found;
}

/** Distinct colours in the window's pixels, sampled on a grid (stops at limit). */
size_t countColours (Display* display, Window window, int width, int height, size_t limit)
{
    XImage* image = XGetImage (display, window, 0, 0, (unsigned int) width, (unsigned int) height, AllPlanes, ZPixmap);
    if (image == nullptr)
        return 0;

    std::set<unsigned long> colours;
    for (int y = 0; y < height && colours.size() < limit; y += 4)
        for (int x = 0; x < width && colours.size() < limit; x += 4)
            colours.insert (XGetPixel (image, x, y));

    XDestroyImage (image);
    return colours.size();
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s STANDALONE-EXECUTABLE\n", argv[0]);
        return 2;
    }

    XSetErrorHandler (ignoreXError);
    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return fail ("no X display (run under xvfb-run -a)");

    // JUCE looks these atoms up without creating them, and only a window manager would have made
    // them on a bare Xvfb: make them, as the window manager whose close button is played here would.
    const Atom protocols = XInternAtom (display, "WM_PROTOCOLS", False);
    const Atom deleteWindow = XInternAtom (display, "WM_DELETE_WINDOW", False);
    XSync (display, False);

    const char* temporary = std::getenv ("TMPDIR");
    std::string scratch = std::string (temporary != nullptr && *temporary != 0 ? temporary : "/tmp") + "/lowgrinder-standalone-XXXXXX";
    if (mkdtemp (scratch.data()) == nullptr)
        return fail ("could not make a scratch folder in " + scratch);

    const pid_t child = fork();
    if (child == 0)
    {
        setenv ("HOME", scratch.c_str(), 1);
        execl (argv[1], argv[1], static_cast<char*> (nullptr));
        std::_Exit (127);
    }
    if (child < 0)
        return fail (std::string ("fork: ") + std::strerror (errno));

    // Wait for the window to appear and for the editor to be drawn into it.
    Window window = 0;
    XWindowAttributes attributes {};
    size_t colours = 0;
    const auto startDeadline = Clock::now() + deadline;

    while (Clock::now() < startDeadline)
    {
        int status = 0;
        if (waitpid (child, &status, WNOHANG) == child)
            return fail ("the application ended before showing its window (status " + std::to_string (status) + ")");

        window = findWindow (display);
        if (window != 0 && XGetWindowAttributes (display, window, &attributes) != 0
            && attributes.width >= editorWidth && attributes.height >= editorHeight)
        {
            colours = countColours (display, window, attributes.width, attributes.height, 64);
            if (colours >= 64)
                break;
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (100));
    }

    if (window == 0)
        return fail ("no window titled \"" + std::string (windowTitle) + "\" appeared within " + deadlineText, child);
    if (attributes.width < editorWidth || attributes.height < editorHeight)
        return fail ("the window is " + std::to_string (attributes.width) + " x " + std::to_string (attributes.height)
                         + ", smaller than the editor's 650 x 530",
                     child);
    if (colours < 64)
        return fail ("the window shows only " + std::to_string (colours) + " colours: the editor was not drawn", child);

    std::printf ("window %d x %d shows the editor (%zu colours or more)\n", attributes.width, attributes.height, colours);

    // Close it as a window manager's close button does.
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = protocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long) deleteWindow;
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent (display, window, False, NoEventMask, &event);
    XFlush (display);

    // JUCE's X11 event loop can leave a message that came in during one of its own round trips in
    // Xlib's queue until the next event reaches its socket. On a desktop the pointer's moves bring
    // one; a bare Xvfb sends nothing by itself, so the hand moves about over the window until the
    // application has gone.
    const auto quitDeadline = Clock::now() + deadline;
    for (int move = 0; Clock::now() < quitDeadline; ++move)
    {
        XWarpPointer (display, None, window, 0, 0, 0, 0, attributes.width / 2 + (move % 2) * 10, attributes.height / 2);
        XFlush (display);

        int status = 0;
        if (waitpid (child, &status, WNOHANG) == child)
        {
            XCloseDisplay (display);
            if (WIFEXITED (status) && WEXITSTATUS (status) == 0)
            {
                std::printf ("the application quit cleanly\n");
                return 0;
            }
            return fail (WIFSIGNALED (status) ? "the application died of signal " + std::to_string (WTERMSIG (status))
                                              : "the application exited with code " + std::to_string (WEXITSTATUS (status)));
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (100));
    }

    return fail ("the application did not quit within " + std::string (deadlineText) + " of its window being closed", child);
}
