#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace velunor::test
{
    /** Watches what the message loop has delivered of the real pointer to one component of this
        process and, nested, to everything inside it (the window under a screen position, or the
        component that holds a drag). The main mouse source's own state (its click counter, whether a button is held)
        tells downs and ups apart even when the component that got them went away; the events
        that reached the window tell where the pointer was last seen.

        A move is noted by its screen position, a drag by its offset from where the button went
        down (a window that follows the drag moves under the pointer, but the offset stays true).
        Over another process's window, or over none, the watch sees nothing: watchesAWindow()
        says so. */
    class PointerEventWatch final : private juce::MouseListener
    {
    public:
        /** Watches the window under a screen position, if one of this process is there. */
        explicit PointerEventWatch (juce::Point<int> screen)
            : PointerEventWatch (windowAt (screen))
        {
        }

        /** Watches one component and what it contains (nothing when it is null). */
        explicit PointerEventWatch (juce::Component* component)
            : window (component)
        {
            if (component != nullptr)
                component->addMouseListener (this, true);
        }

        ~PointerEventWatch() override
        {
            if (auto* w = window.getComponent())
                w->removeMouseListener (this);
        }

        bool watchesAWindow() const noexcept                     { return window != nullptr; }

        static juce::Component* windowAt (juce::Point<int> screen)
        {
            auto* under = juce::Desktop::getInstance().findComponentAt (screen);
            return under != nullptr ? under->getTopLevelComponent() : nullptr;
        }

        /** True once a move (or an enter or exit) at this screen position reached the window. */
        bool hasSeenPointerAt (juce::Point<int> screen) const     { return lastMove == screen; }

        /** True once a drag this far from where the button went down reached the window. */
        bool hasSeenDragBy (juce::Point<int> offset) const        { return lastDragOffset == offset; }

        /** Where the window last saw the pointer ("none" before it saw it), for a failure's message. */
        juce::String describeLastMove() const                     { return lastMove.has_value() ? lastMove->toString() : juce::String ("none"); }

        /** The last drag's offset as text ("none" before the first), for a failure's message. */
        juce::String describeLastDrag() const                     { return lastDragOffset.has_value() ? lastDragOffset->toString() : juce::String ("none"); }

        static juce::MouseInputSource mouse()                     { return juce::Desktop::getInstance().getMainMouseSource(); }
        static int clicksSoFar()                                  { return juce::Desktop::getInstance().getMouseButtonClickCounter(); }

    private:
        void mouseMove (const juce::MouseEvent& e) override       { lastMove = e.getScreenPosition(); }
        void mouseEnter (const juce::MouseEvent& e) override      { lastMove = e.getScreenPosition(); }
        void mouseExit (const juce::MouseEvent& e) override       { lastMove = e.getScreenPosition(); }
        void mouseDrag (const juce::MouseEvent& e) override       { lastDragOffset = e.getOffsetFromDragStart(); }

        juce::Component::SafePointer<juce::Component> window;
        std::optional<juce::Point<int>> lastMove, lastDragOffset;

        JUCE_DECLARE_NON_COPYABLE (PointerEventWatch)
    };
}
