// Keys typed into the shortcut editor are saved on OK and come back at the next start; reset to
// the defaults and OK leaves no entries; Escape writes nothing; a write that fails (a folder in
// the file's place) is reported and the window stays open with the keys. The editor with a key
// added is pictured (test-shots/GuiShortcutEditor-key-added.png).
#include <gtest/gtest.h>

#include "app/CommandTable.h"
#include "services/ModalPrompts.h"
#include "services/SettingsStore.h"
#include "rig/MessagePump.h"
#include "rig/ScriptedPrompts.h"
#include "rig/VirtualDisplay.h"
#include "ui/options/ShortcutEditor.h"

namespace
{
    // Stands in for the program as the source of command descriptions. The managers register from
    // it, so each command has its name, category and default keys, but perform returns false and
    // the null next target ends the chain, so a key typed in a test runs no command.
    class ShortcutEditorTestTarget final : public juce::ApplicationCommandTarget
    {
    public:
        juce::ApplicationCommandTarget* getNextCommandTarget() override               { return nullptr; }
        void getAllCommands (juce::Array<juce::CommandID>& c) override                 { c.addArray (getMainCommandIds()); }
        void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& i) override { fillCommandInfo (id, i); }
        bool perform (const InvocationInfo&) override                                  { return false; }
    };

    // Depth first: each child is tested before its own children, and the first match wins. The
    // root itself is not tested, and null comes back when nothing below it has the type.
    template <typename Type>
    Type* findChildOfType (juce::Component& root)
    {
        for (auto* child : root.getChildren())
        {
            if (auto* found = dynamic_cast<Type*> (child))
                return found;
            if (auto* deeper = findChildOfType<Type> (*child))
                return deeper;
        }
        return nullptr;
    }

    // Walks in the same order as findChildOfType, but compares the component name and not the
    // button's text.
    juce::Button* findButtonNamed (juce::Component& root, const juce::String& name)
    {
        for (auto* child : root.getChildren())
        {
            if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getName() == name)
                return button;
            if (auto* deeper = findButtonNamed (*child, name))
                return deeper;
        }
        return nullptr;
    }

    /** Opens the row of the command in the mapping editor's tree and gives its "add a key" button. */
    juce::Button* findAddKeyButton (juce::TreeView& tree, juce::CommandID command, const juce::String& category)
    {
        // A tree without a root item skips the loop, and the caller gets null.
        auto* root = tree.getRootItem();
        for (int i = 0; root != nullptr && i < root->getNumSubItems(); ++i)
        {
            auto* categoryItem = root->getSubItem (i);
            // Rows are recognised by their unique names, not by the text shown: the category plus
            // "_cat", then the command number plus "_id".
            if (categoryItem->getUniqueName() != category + "_cat")
                continue;

            // The mapping editor makes a category's command rows when the category opens, so this
            // has to come before getNumSubItems is read.
            categoryItem->setOpen (true);
            for (int j = 0; j < categoryItem->getNumSubItems(); ++j)
            {
                auto* item = categoryItem->getSubItem (j);
                if (item->getUniqueName() != juce::String ((int) command) + "_id")
                    continue;

                // The tree makes the rows' components for what it shows a message later.
                tree.scrollToKeepItemVisible (item);
                // The result of the wait is not used, because the next line asks for the component
                // again. If none was made, the search runs on and ends with null.
                velunor::test::pumpUntil ([&] { return tree.getItemComponent (item) != nullptr; });
                // In a command's row the buttons of existing keys are named after their key; this
                // name belongs to the one that adds another.
                if (auto* row = tree.getItemComponent (item))
                    return findButtonNamed (*row, "Change Key Mapping");
            }
        }
        return nullptr;
    }
}

TEST (GuiShortcutEditor, TypedKeysAreSavedOnOkAndRestoredAtTheNextStart)
{
    // The check before OK needs this file to be absent when the test begins.
    const auto keyFile = getAppDataFile ("KeyCommands.xml");
    // Declared outside the inner block because both managers, the one being edited and the one of
    // the next start, register from it.
    ShortcutEditorTestTarget target;

    {
        // This manager ends with the block, so the F2 found later in nextStart can only have come
        // from the file.
        juce::ApplicationCommandManager manager;
        manager.registerAllCommandsForTarget (&target);

        juce::DialogWindow::LaunchOptions options;
        options.dialogTitle = "Edit Keyboard Shortcuts";
        options.content.setOwned (new ShortcutEditor (manager));
        // The dialog deletes itself when it closes, and the SafePointer then turns null. That is
        // how the test sees that it has closed.
        juce::Component::SafePointer<juce::DialogWindow> dialog (options.launchAsync());
        ASSERT_NE (dialog, nullptr);

        auto* tree = findChildOfType<juce::TreeView> (*dialog);
        ASSERT_NE (tree, nullptr);
        // The category must be the one the command is registered under, or no row is found and the
        // result is null.
        auto* addKey = findAddKeyButton (*tree, CommandIDs::keyboardShortcuts, "Options");
        ASSERT_NE (addKey, nullptr);

        // The "+" opens the key entry box; the key is typed into it and confirmed with its OK.
        addKey->triggerClick();
        // triggerClick only posts the click, so the box appears once messages have been pumped.
        ASSERT_TRUE (velunor::test::pumpUntil ([] { return dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent()) != nullptr; }));
        auto* keyBox = juce::Component::getCurrentlyModalComponent();
        // The key goes in through the window's peer, the way a real keystroke arrives, so the
        // box's own key handling is tested too.
        ASSERT_TRUE (keyBox->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::F2Key)));

        juce::Button* confirm = nullptr;
        for (auto* child : keyBox->getChildren())
            if (auto* b = dynamic_cast<juce::Button*> (child); b != nullptr && b->getButtonText() == "OK")
                confirm = b;
        ASSERT_NE (confirm, nullptr);
        confirm->triggerClick();
        // findCommandForKeyPress gives 0 while no command has the key, so any other value means
        // that the confirmed key has reached the manager.
        ASSERT_TRUE (velunor::test::pumpUntil ([&] { return manager.getKeyMappings()->findCommandForKeyPress (juce::KeyPress (juce::KeyPress::F2Key)) != 0; }));
        EXPECT_FALSE (keyFile.exists()) << "nothing is written before OK";
        velunor::test::VirtualDisplay::saveSnapshot (*dialog, "GuiShortcutEditor-key-added");

        auto* ok = dynamic_cast<juce::Button*> (findChildOfType<ShortcutEditor> (*dialog)->findChildWithID ("btnOk"));
        ASSERT_NE (ok, nullptr);
        ok->triggerClick();
        ASSERT_TRUE (velunor::test::pumpUntil ([&] { return dialog == nullptr; })) << "OK closes the dialog";
    }

    ASSERT_TRUE (keyFile.existsAsFile());
    EXPECT_TRUE (keyFile.loadFileAsString().contains ("KEYMAPPINGS"));

    juce::ApplicationCommandManager nextStart;
    // A mapping set takes keys only for commands its manager knows, so registration has to come
    // before the restore.
    nextStart.registerAllCommandsForTarget (&target);
    ASSERT_TRUE (restoreKeyMappings (*nextStart.getKeyMappings(), keyFile));

    auto& keys = *nextStart.getKeyMappings();
    EXPECT_EQ (keys.findCommandForKeyPress (juce::KeyPress (juce::KeyPress::F2Key)), CommandIDs::keyboardShortcuts);
    // The file holds just the differences from the defaults, so this key has to come from the
    // registered commands, and restoring F2 must not push it out.
    EXPECT_EQ (keys.findCommandForKeyPress (juce::KeyPress ('N', juce::ModifierKeys::commandModifier, 0)), CommandIDs::newProject)
        << "the other keys stay the defaults";
}

TEST (GuiShortcutEditor, OkWithoutChangesWritesAFileWithNoMappings)
{
    juce::ApplicationCommandManager manager;
    ShortcutEditorTestTarget target;
    manager.registerAllCommandsForTarget (&target);

    juce::DialogWindow::LaunchOptions options;
    options.content.setOwned (new ShortcutEditor (manager));
    juce::Component::SafePointer<juce::DialogWindow> dialog (options.launchAsync());
    // No key is touched before the click, so this covers a save with nothing to record.
    dynamic_cast<juce::Button*> (findChildOfType<ShortcutEditor> (*dialog)->findChildWithID ("btnOk"))->triggerClick();
    ASSERT_TRUE (velunor::test::pumpUntil ([&] { return dialog == nullptr; }));

    const auto xml = juce::parseXML (getAppDataFile ("KeyCommands.xml"));
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("KEYMAPPINGS"));
    // The root element is written even so; it is the list of differences inside it that is empty.
    EXPECT_EQ (xml->getNumChildElements(), 0);
}

namespace
{
    /** The editor in its dialog, as the program opens it (Escape closes it), on a command manager
        of the main commands in which the shortcut editor's command also has F2. */
    struct ShortcutDialogFixture
    {
        ShortcutDialogFixture()
        {
            manager.registerAllCommandsForTarget (&target);
            // Has to follow the registration, since an unknown command takes no key. It makes
            // exactly one difference from the defaults, which is the single entry the tests count
            // in the file.
            manager.getKeyMappings()->addKeyPress (CommandIDs::keyboardShortcuts, juce::KeyPress (juce::KeyPress::F2Key));

            juce::DialogWindow::LaunchOptions options;
            options.dialogTitle = "Edit Keyboard Shortcuts";
            options.escapeKeyTriggersCloseButton = true;
            options.content.setOwned (new ShortcutEditor (manager));
            dialog = options.launchAsync();
        }

        ~ShortcutDialogFixture()
        {
            // After a normal close the pointer is null and this does nothing. When a failed
            // assertion leaves the window open, it is deleted here, while the manager its editor
            // refers to still exists.
            delete dialog.getComponent();
        }

        // Returns void because the ASSERT macros need that. The click is posted and then pumped,
        // but callers still wait for the dialog to go, or for the message, themselves.
        void clickOk()
        {
            auto* editor = findChildOfType<ShortcutEditor> (*dialog);
            ASSERT_NE (editor, nullptr);
            dynamic_cast<juce::Button*> (editor->findChildWithID ("btnOk"))->triggerClick();
            velunor::test::pumpPostedMessages();
        }

        // True only while F2 belongs to the shortcut editor's command; F2 on another command
        // counts as missing.
        bool hasF2() const
        {
            return manager.getKeyMappings()->findCommandForKeyPress (juce::KeyPress (juce::KeyPress::F2Key)) == CommandIDs::keyboardShortcuts;
        }

        const juce::File keyFile = getAppDataFile ("KeyCommands.xml");
        // Members are destroyed in reverse order, so the manager goes before the target it was
        // filled from.
        ShortcutEditorTestTarget target;
        juce::ApplicationCommandManager manager;
        juce::Component::SafePointer<juce::DialogWindow> dialog;
    };
}

TEST (GuiShortcutEditor, ResetToTheDefaultsThenOkLeavesAFileWithNoEntries)
{
    ShortcutDialogFixture f;
    // Puts one entry on disk first, so the zero counted at the end shows that OK replaced an older
    // file.
    ASSERT_TRUE (saveKeyMappings (*f.manager.getKeyMappings(), f.keyFile).wasOk());
    ASSERT_EQ (juce::parseXML (f.keyFile)->getNumChildElements(), 1) << "the F2 of an earlier session";

    auto* reset = findButtonNamed (*f.dialog, "reset to defaults");
    ASSERT_NE (reset, nullptr);
    reset->triggerClick();
    // The reset asks for confirmation in a modal box, which also opens only after messages are
    // pumped.
    ASSERT_TRUE (velunor::test::pumpUntil ([] { return dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent()) != nullptr; }));

    auto* question = juce::Component::getCurrentlyModalComponent();
    juce::Button* confirm = nullptr;
    for (auto* child : question->getChildren())
        if (auto* b = dynamic_cast<juce::Button*> (child); b != nullptr && b->getButtonText() == "Reset")
            confirm = b;
    ASSERT_NE (confirm, nullptr);
    confirm->triggerClick();
    // Waits until the reset has reached the manager; an OK pressed earlier could still save F2.
    ASSERT_TRUE (velunor::test::pumpUntil ([&] { return ! f.hasF2(); }));

    f.clickOk();
    ASSERT_TRUE (velunor::test::pumpUntil ([&] { return f.dialog == nullptr; }));

    const auto xml = juce::parseXML (f.keyFile);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getNumChildElements(), 0) << xml->toString();
}

TEST (GuiShortcutEditor, EscapeClosesTheWindowAndWritesNothing)
{
    ShortcutDialogFixture f;
    // The file has no entries while the manager holds F2, so a save on Escape would change the
    // text and be noticed.
    ASSERT_TRUE (f.keyFile.replaceWithText ("<KEYMAPPINGS basedOnDefaults=\"1\"/>"));
    const auto before = f.keyFile.loadFileAsString();

    ASSERT_NE (f.dialog->getPeer(), nullptr);
    EXPECT_TRUE (f.dialog->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey)));
    ASSERT_TRUE (velunor::test::pumpUntil ([&] { return f.dialog == nullptr; }));

    EXPECT_EQ (f.keyFile.loadFileAsString(), before);
    EXPECT_TRUE (f.hasF2()) << "the edited keys hold until the program ends";
}

TEST (GuiShortcutEditor, AFailedWriteIsReportedAndTheWindowStaysOpenWithTheKeys)
{
    ShortcutDialogFixture f;
    // A folder at the file's path makes the write fail without any change to permissions.
    ASSERT_TRUE (f.keyFile.createDirectory());

    f.clickOk();
    auto& prompts = velunor::test::ScriptedPrompts::current();
    // Waiting for a count of exactly one also fails if the error is reported twice before the
    // first look.
    ASSERT_TRUE (velunor::test::pumpUntil ([&] { return prompts.countOf (ModalPrompts::Kind::message) == 1; }));
    EXPECT_TRUE (prompts.getRequests().back().message.contains ("not saved")) << prompts.getRequests().back().message;
    EXPECT_TRUE (prompts.getRequests().back().message.contains ("folder")) << prompts.getRequests().back().message;

    // Gives a close that was posted along with the message time to happen, so the next check
    // cannot pass too early.
    velunor::test::pumpPostedMessages();
    ASSERT_NE (f.dialog, nullptr) << "the window stays open";
    EXPECT_TRUE (f.dialog->isShowing());
    EXPECT_TRUE (f.hasF2());
    EXPECT_TRUE (f.keyFile.isDirectory()) << "the folder in the way is left alone";

    // With the folder gone, OK saves and closes.
    ASSERT_TRUE (f.keyFile.deleteRecursively());
    f.clickOk();
    ASSERT_TRUE (velunor::test::pumpUntil ([&] { return f.dialog == nullptr; }));
    const auto xml = juce::parseXML (f.keyFile);
    ASSERT_NE (xml, nullptr);
    // The one entry is F2, kept in the manager through the failed attempt and written by the
    // second.
    EXPECT_EQ (xml->getNumChildElements(), 1);
}
