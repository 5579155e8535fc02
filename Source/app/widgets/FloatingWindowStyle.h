#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** How the program's floating tool windows (floating dock panels, icon floaters) go on the
    desktop: as children of the main window's native window, kept off the task bar.

    On Windows they are temporary, semi-transparent windows that the tool-window extended style
    keeps off the task bar. On X11 a temporary window is override-redirect (it takes no focus
    and a window manager cannot move it), so there they are plain child windows, which X keeps
    off the task bar. */
namespace FloatingWindowStyle
{
    /** The juce::ComponentPeer style flags for juce::Component::addToDesktop. */
    int getStyleFlags() noexcept;

    /** Gives the window the platform's tool-window style; nothing where there is none. */
    void applyToolWindowStyle (juce::ComponentPeer& peer);

    /** Puts the component on the desktop as a floating tool window inside the top-level window
        of the host (on its own when there is no host window), with the tool-window style. */
    void putOnDesktop (juce::Component& window, juce::Component* host);
}
