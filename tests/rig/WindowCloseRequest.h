#pragma once

#include <juce_core/juce_core.h>

namespace velunor::test
{
    /** Asks a top-level window of another program to close, as a window manager's close button
        (or its taskbar's "Close") does: a WM_DELETE_WINDOW message of the WM_PROTOCOLS kind sent
        to the window, through a connection of its own to the test's display. The message reaches
        the window whatever modal state its program is in. */
    struct WindowCloseRequest
    {
        /** Sends it to every mapped window directly below the display's root (a program's
            top-level windows where no window manager frames them) named exactly windowName; the
            number of windows it went to (0 when the display cannot be reached or none is named
            so). */
        static int send (const juce::String& windowName);

        /** Makes the atoms of the close request (WM_PROTOCOLS, WM_DELETE_WINDOW) exist on the
            display, as a window manager does when it starts. Call it before a program starts on
            a display without a window manager: JUCE looks them up once at its start and only
            takes them when they exist, else it never recognises the request. */
        static bool announceProtocol();
    };
}
