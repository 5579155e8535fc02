// The program's shortcuts as a window's key listener: keys typed on the display into a focused
// text field edit its text, whatever the shortcuts say; other keys and keys outside fields are
// still the shortcuts'.
#include <gtest/gtest.h>

#include "app/widgets/ShortcutKeyListener.h"
#include "rig/MessagePump.h"
#include "rig/RealPointer.h"
#include "rig/ShownComponent.h"
#include "rig/VirtualDisplay.h"

using velunor::test::pumpUntil;

namespace
{
    /** Four commands on keys that a text field also uses or not, counting what they did. */
    struct ShortcutTestCommands final : public juce::ApplicationCommandTarget
    {
        enum { arm = 0x7001, undo, remove, save };

        ApplicationCommandTarget* getNextCommandTarget() override   { return nullptr; }
        void getAllCommands (juce::Array<juce::CommandID>& ids) override   { ids.addArray ({ arm, undo, remove, save }); }

        void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info) override
        {
            const auto ctrl = juce::ModifierKeys::commandModifier;
            info.setInfo ("command " + juce::String (id), {}, "Test", 0);

            switch (id)
            {
                case arm:    info.addDefaultKeypress ('a', ctrl); break;
                case undo:   info.addDefaultKeypress ('z', ctrl); break;
                case remove: info.addDefaultKeypress (juce::KeyPress::deleteKey, {}); break;
                case save:   info.addDefaultKeypress ('s', ctrl); break;
                default:     break;
            }
        }

        bool perform (const InvocationInfo& info) override
        {
            done.add (info.commandID);
            return true;
        }

        juce::Array<juce::CommandID> done;
    };

    struct ShortcutTestPanel final : public juce::Component
    {
        ShortcutTestPanel()
        {
            for (auto* field : { &editable, &readOnly })
                addAndMakeVisible (*field);

            editable.setText ("Verse two", false);
            readOnly.setText ("12 plug-ins", false);
            readOnly.setReadOnly (true);
            button.setButtonText ("OK");
            addAndMakeVisible (button);
            setSize (300, 140);
        }

        void resized() override
        {
            editable.setBounds (10, 10, 280, 24);
            readOnly.setBounds (10, 50, 280, 24);
            button.setBounds (10, 90, 80, 30);
        }

        juce::TextEditor editable, readOnly;
        juce::TextButton button;
    };
}

TEST (GuiShortcutKeyListener, KeysTypedIntoAFocusedFieldEditItAndNoShortcutFires)
{
    ASSERT_TRUE (velunor::test::VirtualDisplay::isAvailable());
    juce::ApplicationCommandManager commands;
    ShortcutTestCommands target;
    commands.registerAllCommandsForTarget (&target);
    commands.setFirstCommandTarget (&target);
    commands.getKeyMappings()->resetToDefaultMappings();

    ShortcutTestPanel panel;
    velunor::test::ShownComponent shown (panel, { 80, 80 }, "Shortcuts");
    ShortcutKeyListener shortcuts (*commands.getKeyMappings());
    shown.getWindow().addKeyListener (&shortcuts);

    struct Case
    {
        juce::Component* focus;
        const char* key;
        int command;                    // 0: none fires
        std::function<bool()> edited;   // what the field shows afterwards
    };

    const auto wholeTextSelected = [] (juce::TextEditor& field)
    {
        return field.getHighlightedRegion() == juce::Range<int> (0, field.getTotalNumChars());
    };

    const Case cases[] = {
        // Ctrl+A selects the text; Ctrl+Z with nothing to undo is still the field's.
        { &panel.editable, "ctrl+a", 0, [&] { return wholeTextSelected (panel.editable); } },
        { &panel.editable, "ctrl+z", 0, [&] { return panel.editable.getText() == "Verse two"; } },
        { &panel.editable, "End", 0, [&] { return panel.editable.getCaretPosition() == 9; } },
        { &panel.editable, "Delete", 0, [&] { return panel.editable.getText() == "Verse two"; } },
        { &panel.editable, "BackSpace", 0, [&] { return panel.editable.getText() == "Verse tw"; } },
        // A read-only field selects its text; a key that would edit it stays a shortcut there.
        { &panel.readOnly, "ctrl+a", 0, [&] { return wholeTextSelected (panel.readOnly); } },
        { &panel.readOnly, "Delete", ShortcutTestCommands::remove, [] { return true; } },
        // A key that edits nothing stays a shortcut; outside a field every key is one.
        { &panel.editable, "ctrl+s", ShortcutTestCommands::save, [] { return true; } },
        { &panel.button, "ctrl+a", ShortcutTestCommands::arm, [] { return true; } },
        { &panel.button, "Delete", ShortcutTestCommands::remove, [] { return true; } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.key);
        target.done.clear();
        ASSERT_TRUE (velunor::test::clickPointerAt (c.focus->getScreenBounds().getCentre()));

        if (c.focus == &panel.button)
            panel.button.grabKeyboardFocus();

        ASSERT_TRUE (pumpUntil ([&] { return c.focus->hasKeyboardFocus (false); }));
        ASSERT_TRUE (velunor::test::waitForKeyboardOn ("Shortcuts"));
        ASSERT_TRUE (velunor::test::runXdotool ({ "key", c.key }));

        if (c.command != 0)
            EXPECT_TRUE (pumpUntil ([&] { return target.done.contains (c.command); }));
        else
            EXPECT_TRUE (pumpUntil (c.edited)) << "the field did not take the key";

        ASSERT_TRUE (velunor::test::pumpPostedMessages());
        EXPECT_EQ (target.done.size(), c.command != 0 ? 1 : 0);
    }

    // A key that reaches the window while a field elsewhere has the focus (another window of
    // the program) goes to that field.
    juce::TextEditor elsewhere;
    elsewhere.setText ("Chorus", false);
    elsewhere.setSize (200, 24);
    velunor::test::ShownComponent other (elsewhere, { 80, 300 }, "Elsewhere");
    elsewhere.grabKeyboardFocus();
    ASSERT_TRUE (pumpUntil ([&] { return elsewhere.hasKeyboardFocus (false); }));
    target.done.clear();
    EXPECT_TRUE (shortcuts.keyPressed (juce::KeyPress ('a', juce::ModifierKeys::commandModifier, 0), &shown.getWindow()));
    EXPECT_EQ (elsewhere.getHighlightedRegion(), juce::Range<int> (0, 6));
    EXPECT_TRUE (target.done.isEmpty());

    shown.getWindow().removeKeyListener (&shortcuts);
}
