#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "rig/MessagePump.h"
#include "rig/RealPointer.h"

#include <iostream>

namespace velunor::test
{
    /** Counts the key presses that reach a component while the watch lives: JUCE hands a key to
        the focused component's key listeners first, so every press meant for it is counted,
        whatever the component then does with it. Modifier keys alone are no presses. */
    class KeyPressWatch final : private juce::KeyListener
    {
    public:
        explicit KeyPressWatch (juce::Component& component) : target (&component)
        {
            component.addKeyListener (this);
        }

        ~KeyPressWatch() override
        {
            if (target != nullptr)
                target->removeKeyListener (this);
        }

        int count() const noexcept   { return presses; }

    private:
        bool keyPressed (const juce::KeyPress&, juce::Component*) override
        {
            ++presses;
            return false;
        }

        juce::Component::SafePointer<juce::Component> target;
        int presses = 0;

        JUCE_DECLARE_NON_COPYABLE (KeyPressWatch)
    };

    /** Gives the component the keyboard focus and waits until the X server's keyboard is on its
        window, where keys typed with xdotool go. The pointer goes over the component first:
        without a window manager a window that has just taken the X focus may still not get the
        first keys while the pointer stands elsewhere. False when any of it did not happen. */
    inline bool focusForRealKeys (juce::Component& target)
    {
        auto* window = target.getTopLevelComponent();

        if (window == nullptr || ! target.isShowing())
            return false;

        if (! movePointerTo (target.getScreenBounds().getCentre()))
            return false;

        window->toFront (true);
        target.grabKeyboardFocus();

        if (! pumpUntil ([&target] { return target.hasKeyboardFocus (false); }, realPointerEventLimitMs))
        {
            std::cerr << "focusForRealKeys: \"" << target.getName() << "\" did not take the focus\n";
            return false;
        }

        return waitForKeyboardOn (window->getName());
    }

    /** Types the text with the real keyboard into the component, which has the focus (see
        focusForRealKeys), and waits until the message loop has delivered every character to it.
        Only characters: a key such as Return goes through pressRealKey. */
    inline bool typeRealKeys (juce::Component& target, const juce::String& text)
    {
        if (text.isEmpty())
            return true;

        KeyPressWatch watch (target);

        if (! runXdotool ({ "type", "--delay", "40", text }))
            return false;

        const auto seen = pumpUntil ([&] { return watch.count() >= text.length(); }, realPointerEventLimitMs);

        if (! seen)
            std::cerr << "typeRealKeys: \"" << target.getName() << "\" got " << watch.count() << " of the "
                      << text.length() << " keys of \"" << text << "\" (keyboard on \"" << keyboardFocusWindowName() << "\")\n";

        return seen;
    }

    /** Presses one key (an xdotool key name with its modifiers: "Return", "Escape", "ctrl+a")
        and waits until the message loop has delivered it to the component that has the focus.
        What the component makes of it may come a message later (a text field tells its
        listeners of Return and Escape that way): wait for that with pumpUntil. */
    inline bool pressRealKey (juce::Component& target, const juce::String& key)
    {
        KeyPressWatch watch (target);

        if (! runXdotool ({ "key", key }))
            return false;

        const auto seen = pumpUntil ([&] { return watch.count() >= 1; }, realPointerEventLimitMs);

        if (! seen)
            std::cerr << "pressRealKey: \"" << target.getName() << "\" did not get " << key << " (keyboard on \""
                      << keyboardFocusWindowName() << "\")\n";

        return seen;
    }
}
