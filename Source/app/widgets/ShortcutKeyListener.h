#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The program's keyboard shortcuts (a command manager's key mappings) as the key listener of a
    window or panel, except the keys that edit text while a text field has the keyboard focus:
    those go to the field, never to a command.

    A focused field sees its keys first, but it leaves some of them unused (Ctrl+Z with nothing
    to undo, Delete in a read-only field), and a key the window system delivers to another of
    the program's windows reaches that window's listeners: without this, Ctrl+A there would arm
    Quick Assign and Ctrl+C add a chain.

    Editing keys: Ctrl+A, Ctrl+C, Ctrl+V, Ctrl+X, Ctrl+Z, Ctrl+Y (with or without Shift),
    Delete, Backspace, Left, Right, Home, End (with any modifiers) and printable characters
    typed without Ctrl or Alt. A read-only field takes Ctrl+A and Ctrl+C only: it edits
    nothing, and a key such as a GO on the space bar still fires there.

    Message thread only. */
class ShortcutKeyListener final : public juce::KeyListener
{
public:
    explicit ShortcutKeyListener (juce::KeyPressMappingSet& keyMappings) noexcept : mappings (keyMappings) {}

    bool keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent) override;
    bool keyStateChanged (bool isKeyDown, juce::Component* originatingComponent) override;

    /** The text field the key belongs to: the focused, showing and enabled juce::TextEditor when
        the key is one it edits with (see above); null otherwise. */
    static juce::TextEditor* findFieldTakingKey (const juce::KeyPress& key);

private:
    juce::KeyPressMappingSet& mappings;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ShortcutKeyListener)
};
