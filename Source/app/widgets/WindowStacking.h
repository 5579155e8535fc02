#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** What the program needs of the desktop's window stacking beyond what JUCE offers: floating
    windows owned by the main window, and whether a window stands uncovered on the screen.

    Owned windows: a floating window (a plug-in's window pair, a cue-list window, the
    Controllers window) stays above the main window without taking the keyboard from it, comes
    to the front with it and stays off the task bar.
    - X11: the owner's window is named in the floating window's WM_TRANSIENT_FOR property. A
      window manager keeps a transient window above the window it is transient for, whatever
      raises that one (a click, a closing menu or dialog, a window of a plug-in). Without a
      window manager the property means nothing and the mapping order decides.
    - Windows: such windows are made owned when they go on the desktop (with the owner's
      native handle), so Ownership does nothing there.

    Everything X11 of the program's own lives in this class and in ImmediateRepaint; the rest
    of the code stays portable. Message thread only.
*/
class WindowStacking final
{
public:
    /** Keeps one desktop window owned by another for as long as it lives: set again whenever
        JUCE gives either of them a new native window (a change of style makes one). The
        window is not owned while the owner is null, has no native window or is gone.

        JUCE keeps an order of its desktop windows of its own (Desktop::findComponentAt reads
        it: the target of a drag and drop between windows), and a click into the owner puts the
        owner first there. An owned, visible window follows it to the front of that order, as
        the window manager raises it on the screen; nothing is asked of the window system, and
        the window's broughtToFront runs with isFollowingOwner() true. */
    class Ownership final : private juce::ComponentListener
    {
    public:
        explicit Ownership (juce::Component& window, juce::Component* owner = nullptr);
        ~Ownership() override;

        /** The owner's top-level window becomes the owner; null: the window is free (it may then
            go behind the main window). */
        void setOwner (juce::Component* newOwner);
        juce::Component* getOwner() const noexcept     { return owner.getComponent(); }

    private:
        void apply();
        void componentParentHierarchyChanged (juce::Component&) override;
        void componentBroughtToFront (juce::Component&) override;
        void componentBeingDeleted (juce::Component&) override;

        juce::Component& window;
        juce::Component::SafePointer<juce::Component> owner;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Ownership)
    };

    /** True while an owned window follows its owner to the front of JUCE's order (inside its
        broughtToFront): a window that raises others when it comes to the front leaves them. */
    static bool isFollowingOwner() noexcept;

    /** Whether the desktop has been told that the window is owned by the owner's top-level
        window (X11: its WM_TRANSIENT_FOR names that window). False elsewhere. */
    static bool isOwnedOnDesktop (const juce::Component& window, const juce::Component& owner);

    /** Whether a window of any program (a menu and a tooltip too) stands over part of the
        component's top-level window on the screen, as the X server stacks them: a picture of
        the window would show it. False when that cannot be told (elsewhere than X11). */
    static bool isCovered (const juce::Component& window);

private:
    WindowStacking() = delete;
};
