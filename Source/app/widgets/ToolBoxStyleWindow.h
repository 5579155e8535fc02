#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "app/widgets/WindowStacking.h"

/** The document window of tool windows (the floating cue-list windows): semi-transparent, off
    the task bar, with its own title bar only (never the window manager's besides). With a
    parent component it floats above the parent's window: on Windows as a child of the parent's
    native window, always on top; on X11 as a top-level window owned by the parent's window
    (a child window there would be clipped to the parent), which the window manager keeps above
    it (WindowStacking). */
class ToolBoxStyleWindow : public juce::DocumentWindow
{
public:
    ToolBoxStyleWindow (const juce::String& title, juce::Colour backgroundColour, int requiredButtons,
                        juce::Component* parent, bool addToDesktop);
    ~ToolBoxStyleWindow() override;

    int getDesktopWindowStyleFlags() const override;

    /** The window it floats above (the parent's top-level window), or null. */
    juce::Component* getOwnerWindow() const noexcept     { return ownership.getOwner(); }

private:
    WindowStacking::Ownership ownership { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ToolBoxStyleWindow)
};
