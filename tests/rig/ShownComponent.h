#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "rig/MessagePump.h"

namespace velunor::test
{
    /** A component shown on the test's display as a test shows what it clicks, drags or
        photographs: a window without title-bar buttons holds it (without owning it) with its top
        left corner at a screen position, and the constructor returns once the window shows, has
        the keyboard, and its first paint and placement have gone through.

        At the end every call-out box still open on the desktop is dismissed and gone before the
        window lets go of the component: a call-out a test opened never outlives what it points
        at, nor reaches into the next test. The component must outlive this object. */
    class ShownComponent final
    {
    public:
        explicit ShownComponent (juce::Component& content, juce::Point<int> topLeft = {},
                                 const juce::String& title = "Velunor", juce::Colour background = juce::Colour (0xff151515))
            : window (title, background, 0)
        {
            window.setContentNonOwned (&content, true);
            window.setTopLeftPosition (topLeft);
            window.setVisible (true);
            pumpUntil ([this] { return window.getPeer() != nullptr && window.isShowing(); });

            // The window takes the keyboard when the X server's focus event comes, and gives it
            // then to itself, away from a field a test may have given it to already; on a loaded
            // machine the event comes late, so the test starts once the window has it.
            pumpUntil ([this] { return window.getPeer() != nullptr && window.getPeer()->isFocused(); });

            // Setup only: the window manager places and maps the window and the first paint runs
            // (pointer helpers and snapshots want it on the screen, not just visible).
            pumpFor (200);
        }

        ~ShownComponent()
        {
            dismissCallOuts();
            window.clearContentComponent();
        }

        juce::DocumentWindow& getWindow() noexcept    { return window; }

        /** The call-out boxes open on the desktop. */
        static juce::Array<juce::CallOutBox*> openCallOuts()
        {
            juce::Array<juce::CallOutBox*> boxes;
            auto& desktop = juce::Desktop::getInstance();

            for (int i = 0; i < desktop.getNumComponents(); ++i)
                if (auto* box = dynamic_cast<juce::CallOutBox*> (desktop.getComponent (i)))
                    boxes.add (box);

            return boxes;
        }

        /** Dismisses every open call-out box and waits until they are gone (an asynchronous one
            belongs to its launcher, which deletes it once dismissed). False if one stayed. */
        static bool dismissCallOuts()
        {
            for (auto* box : openCallOuts())
                box->dismiss();

            return pumpUntil ([] { return openCallOuts().isEmpty(); });
        }

    private:
        juce::DocumentWindow window;

        JUCE_DECLARE_NON_COPYABLE (ShownComponent)
    };
}
