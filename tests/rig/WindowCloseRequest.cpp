/*
 * Talks to the X server directly to ask another program's window to close. announceProtocol
 * creates the two atoms of the request and has to run before that program starts; send later looks
 * through the root's children for viewable windows of the given name and posts the message to
 * each. Both open their own connection to the display in DISPLAY and close it on return.
 */
#include "rig/WindowCloseRequest.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <memory>

namespace velunor::test
{
    namespace
    {
        juce::String windowNameOf (Display* display, Window window)
        {
            XTextProperty property {};

            if (XGetWMName (display, window, &property) == 0 || property.value == nullptr)
                return {};

            // The text belongs to Xlib's allocation, so it is copied into the string before XFree
            // releases it.
            const juce::String name (juce::CharPointer_UTF8 (reinterpret_cast<const char*> (property.value)));
            XFree (property.value);
            return name;
        }
    }

    bool WindowCloseRequest::announceProtocol()
    {
        const std::unique_ptr<Display, int (*) (Display*)> display (XOpenDisplay (nullptr), XCloseDisplay);

        if (display == nullptr)
            return false;

        // False means "create it if it does not exist". Atoms live in the server, not in the
        // connection, so they outlast this one on an Xvfb started with -noreset.
        const auto made = XInternAtom (display.get(), "WM_PROTOCOLS", False) != None
                          && XInternAtom (display.get(), "WM_DELETE_WINDOW", False) != None;
        XSync (display.get(), False);
        return made;
    }

    int WindowCloseRequest::send (const juce::String& windowName)
    {
        const std::unique_ptr<Display, int (*) (Display*)> display (XOpenDisplay (nullptr), XCloseDisplay);

        if (display == nullptr)
            return 0;

        const auto protocols = XInternAtom (display.get(), "WM_PROTOCOLS", False);
        const auto deleteWindow = XInternAtom (display.get(), "WM_DELETE_WINDOW", False);

        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned int numChildren = 0;

        if (XQueryTree (display.get(), DefaultRootWindow (display.get()), &root, &parent, &children, &numChildren) == 0)
            return 0;

        int sent = 0;

        for (unsigned int i = 0; i < numChildren; ++i)
        {
            XWindowAttributes attributes {};

            // The checks run in this order so that the name is only fetched for a window that is
            // really on screen.
            if (XGetWindowAttributes (display.get(), children[i], &attributes) == 0 || attributes.map_state != IsViewable
                || windowNameOf (display.get(), children[i]) != windowName)
                continue;

            XEvent event {};
            event.xclient.type = ClientMessage;
            event.xclient.window = children[i];
            event.xclient.message_type = protocols;
            // Format 32 makes the receiver read the data as longs: the first is the protocol asked
            // for, the second the time stamp.
            event.xclient.format = 32;
            event.xclient.data.l[0] = (long) deleteWindow;
            event.xclient.data.l[1] = CurrentTime;

            // With an empty event mask the server delivers the event to the client that created
            // the window, whatever events that client selected.
            if (XSendEvent (display.get(), children[i], False, NoEventMask, &event) != 0)
                ++sent;
        }

        if (children != nullptr)
            XFree (children);

        // The result counts messages handed to the server. It does not say that a window has
        // closed, so a caller has to wait for that itself.
        XFlush (display.get());
        return sent;
    }
}
