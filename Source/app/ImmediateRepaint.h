#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Puts what waits to be painted in a component's window on the screen before returning, for
    work that runs on the message thread without returning to the message loop (a project load
    showing its steps in the progress window).

    The peer's own performAnyPendingRepaintsNow() is not enough everywhere. On X11 with shared
    memory (MIT-SHM, which local X servers and Xvfb offer) JUCE hands a window's image to the
    server and skips every later paint of that window until the server has said it copied the
    image; that notice is read by the message loop, which a long task does not run, so only its
    first step would be drawn. Here the server is waited for (one round trip), that window's
    notices alone are taken from the event queue (no other event is handled, nothing else runs),
    and the new paint is waited for as well, so the pixels are on the screen when this returns.
    Other events read meanwhile stay queued for the message loop. Elsewhere (Windows, macOS) the
    peer paints at once and this is performAnyPendingRepaintsNow().

    Message thread only. */
class ImmediateRepaint final
{
public:
    /** Paints the component's window now, when the component is on the desktop. */
    static void paintWindowOf (juce::Component& component);

private:
    ImmediateRepaint() = delete;
};
