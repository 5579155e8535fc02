// The "Plugin Snapshots" panel: its buttons, rows and menus on a plug-in's and a chain's snapshot
// list, and snapshot files through the prompt seam.
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/ChainManager.h"
#include "engine/ProcessorChain.h"
#include "model/DataModule.h"
#include "model/PluginContainer.h"
#include "model/ProcessorManager.h"
#include "model/ProcessorManagerTestHelpers.h"
#include "model/SnapshotListBase.h"
#include "services/SettingsKeys.h"
#include "rig/MessagePump.h"
#include "rig/RealPointer.h"
#include "rig/ScriptedPrompts.h"
#include "rig/ShownComponent.h"
#include "rig/TestAppContext.h"
#include "rig/TestPlugins.h"
#include "rig/VirtualDisplay.h"
#include "ui/plugins/PluginHeaderComponent.h"
#include "ui/plugins/PluginHeaderWindow.h"
#include "ui/plugins/PluginWindowManager.h"
#include "ui/plugins/ProcessorSnapshotComp.h"
#include <unistd.h>

using velunor::test::ScriptedPrompts;
using velunor::test::TestPlugins;

namespace
{
    // Shared set-up for the tests below: one scanned plug-in with an empty snapshot list, already
    // selected in the window manager. A panel built on `windows` therefore has something to show
    // from its first moment. Tests change the list or the selection and then flush the pending
    // change message by hand, so their checks need no timing.
    struct SnapshotPanelFixture
    {
        SnapshotPanelFixture()
        {
            // Plug-in windows open when a test asks, not 500 ms after each new plug-in.
            velunor::test::TestAppContext::settings().setValue (SettingsKeys::openPluginWindowWhenAdding, false);
            // The description is kept as a member so that a test can create a second plug-in of
            // exactly the same type, as the drop test does.
            gain = velunor::test::scanPluginType (*model->getPluginTypeManager(), TestPlugins::testGain());
            target = model->getProcessorManager()->createPlugin (gain, 0, nullptr, false);
            // EXPECT rather than ASSERT: GoogleTest's ASSERT macros return from the enclosing
            // function in a way a constructor does not permit.
            EXPECT_NE (target, nullptr);
            select (target->getProcessorId());
        }

        // Selects by processor id and delivers the selection set's change message at once. Without
        // the second step the panel would still show the former selection when the next check
        // runs. The tests pass 0 to select nothing.
        void select (int id)
        {
            windows.selectProcessor ((unsigned int) id);
            windows.getSelectionSet().dispatchPendingMessages();
        }

        // This is the plug-in's list whatever is selected; once a test selects a chain, it has to
        // reach the chain's list through the chain itself.
        SnapshotListBase& list() const   { return *target->getSnapshotList(); }

        /** The list's change message has reached the panel. */
        void deliver (SnapshotListBase& l) const   { l.dispatchPendingMessages(); }

        // Joins the row texts from top to bottom, for example "Chorus,Verse". The ListBox returns
        // null for a row that has no component, and such a row is left out of the text.
        static juce::String rowTexts (ProcessorSnapshotComp& panel)
        {
            juce::StringArray texts;
            auto& box = panel.getListBox();

            for (int row = 0; row < box.getModel()->getNumRows(); ++row)
                if (auto* item = dynamic_cast<ProcessorSnapshotComp::SnapshotListItem*> (box.getComponentForRowNumber (row)))
                    texts.add (item->getText());

            return texts.joinIntoString (",");
        }

        // Looks exactly two levels down, at the children of the panel's children, and compares
        // component names, not ids. It returns a reference, so a missing name throws instead;
        // GoogleTest reports the exception as a failure of the test.
        static juce::Button& button (ProcessorSnapshotComp& panel, const juce::String& name)
        {
            for (auto* c : panel.getChildren())
                for (auto* b : c->getChildren())
                    if (b->getName() == name)
                        return *dynamic_cast<juce::Button*> (b);

            throw std::runtime_error ("no button " + name.toStdString());
        }

        // `triggerClick` posts a message rather than calling the handler, so the queue is pumped
        // before returning and callers can check the effect on their next line. The ASSERT ends
        // this helper, not the test that called it.
        static void click (ProcessorSnapshotComp& panel, const juce::String& name)
        {
            button (panel, name).triggerClick();
            ASSERT_TRUE (velunor::test::pumpPostedMessages());
        }

        DataModule::Ptr model { new DataModule (velunor::test::TestAppContext::make()) };
        // Built from the model and its settings, so it must stay declared after `model`: members
        // are constructed in declaration order and destroyed in reverse.
        PluginWindowManager windows { model.get(), *model->getContext().settings };
        juce::ApplicationCommandManager commands;
        juce::PluginDescription gain;
        std::shared_ptr<PluginContainer> target;
    };
}

//==============================================================================
TEST (ProcessorSnapshotComp, ButtonsAndRowsFollowTheListAndItsActiveSnapshot)
{
    SnapshotPanelFixture f;
    auto& prompts = ScriptedPrompts::current();
    ProcessorSnapshotComp panel (&f.windows, f.model.get(), f.commands);
    // The panel was built after the fixture had made its selection, so it is enabled without
    // waiting for a change message.
    EXPECT_TRUE (panel.isEnabled());
    EXPECT_EQ (panel.getActiveText(), "Active: No Snapshot");

    // The name box proposes "Snapshot 1"; a cancel adds nothing.
    prompts.expect (ModalPrompts::Kind::nameBox, { 0, {}, {} });
    SnapshotPanelFixture::click (panel, "createbutton");
    // Stops here if no prompt was recorded, because the next lines call `back()`, which needs a
    // non-empty list.
    ASSERT_FALSE (prompts.getRequests().empty());
    EXPECT_EQ (prompts.getRequests().back().title, "New Snapshot");
    EXPECT_EQ (prompts.getRequests().back().text, "Snapshot 1");
    EXPECT_EQ (f.list().getNumSnapshots(), 0);

    // An answer is queued before the click that leads to its prompt, as the handler runs and asks
    // inside `click`.
    prompts.expectName ("Verse");
    SnapshotPanelFixture::click (panel, "createbutton");
    prompts.expectName ("Chorus");
    SnapshotPanelFixture::click (panel, "createbutton");
    f.deliver (f.list());
    // Verse was created first yet stands in row 1, so rows do not follow the order of creation.
    // The table below relies on Chorus being row 0 and Verse row 1. The snapshot created last is
    // the active one.
    EXPECT_EQ (SnapshotPanelFixture::rowTexts (panel), "Chorus,Verse");
    EXPECT_EQ (panel.getActiveText(), "Active: Chorus");

    // One click and the label it must leave. A `row` of -1 means that no row is selected, and
    // `confirm` marks the buttons that ask before they act.
    struct Case
    {
        const char* button;
        int row;
        bool confirm;
        const char* active;
    };

    // The steps build on one another, starting with Chorus active. Recalling row 1 activates
    // Verse, updating row 0 makes Chorus active, and recalling with no row selected clears the
    // active snapshot. Verse is then recalled again so that the last step deletes the active one,
    // which must leave none active.
    const Case cases[] = {
        { "recallButton", 1, false, "Active: Verse" },
        { "updateButton", 0, true,  "Active: Chorus" },   // no change message: the panel shows it itself
        { "recallButton", -1, false, "Active: No Snapshot" },
        { "recallButton", 1, false, "Active: Verse" },
        { "deleteButton", 1, true,  "Active: No Snapshot" },
    };

    for (const auto& c : cases)
    {
        if (c.row >= 0)
            panel.getListBox().selectRow (c.row);
        else
            panel.getListBox().deselectAllRows();

        // Update and delete ask for confirmation, recall does not, so an answer is queued just for
        // the first two.
        if (c.confirm)
            prompts.expectOk();

        SnapshotPanelFixture::click (panel, c.button);
        // Does nothing when no change message is pending, so the same call also suits the update
        // step.
        f.deliver (f.list());
        EXPECT_EQ (panel.getActiveText(), c.active) << c.button << " " << c.row;

        const auto activeRow = f.list().getActiveSnapshotIndex();

        // A ListBox can reuse its row components when the content changes, so every row is
        // compared with the list to catch one still bound to a former snapshot, above all after
        // the delete.
        for (int row = 0; row < f.list().getNumSnapshots(); ++row)
        {
            if (auto* item = dynamic_cast<ProcessorSnapshotComp::SnapshotListItem*> (panel.getListBox().getComponentForRowNumber (row)))
            {
                EXPECT_EQ (item->getSnapshot(), f.list().getSnapshot (row));
            }
        }

        // The model must agree with the label: Verse is index 1, Chorus index 0, and no active
        // snapshot is -1.
        EXPECT_EQ (activeRow, juce::String (c.active) == "Active: Verse" ? 1 : juce::String (c.active) == "Active: Chorus" ? 0 : -1);
    }

    EXPECT_EQ (SnapshotPanelFixture::rowTexts (panel), "Chorus");
    EXPECT_EQ (prompts.numUnanswered(), 0);

    // The row menu, on the selected row; the panel's own menu offers loading only.
    juce::StringArray offered;
    // Records each menu as "id text" before it is answered. Clearing first means `offered`
    // describes the latest menu alone. The iterator is not recursive, so submenu entries would not
    // be listed.
    prompts.onMenu = [&offered] (const juce::PopupMenu& menu)
    {
        offered.clear();
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            offered.add (juce::String (it.getItem().itemID) + " " + it.getItem().text);
    };

    panel.getListBox().selectRow (0);
    // Renaming asks twice, first through the menu and then in the name box, and the answers are
    // queued in that order.
    prompts.expectMenuItem (ProcessorSnapshotComp::renameItem);
    prompts.expectName ("Bridge");
    panel.showRowMenu();
    // The ids do not follow the display order: Update comes first but has id 3. Menu answers are
    // given by id, so a changed id matters as much as a changed text.
    EXPECT_EQ (offered, juce::StringArray ({ "3 Update", "1 Rename", "2 Delete", "4 Save To File", "5 Load From File" }));
    f.deliver (f.list());
    EXPECT_EQ (SnapshotPanelFixture::rowTexts (panel), "Bridge");

    // 0 is what a JUCE popup menu returns when it is dismissed without a choice.
    prompts.expectMenuItem (0);
    panel.showPanelMenu();
    EXPECT_EQ (offered, juce::StringArray ("5 Load From File"));
    // The callback refers to the local `offered`, so it is removed while that variable still
    // exists.
    prompts.onMenu = nullptr;

    // Component ids the test port addresses; the rename button has none.
    for (auto* name : { "createbutton", "updateButton", "recallButton", "deleteButton" })
        EXPECT_TRUE (SnapshotPanelFixture::button (panel, name).getComponentID().startsWith ("plugin-snapshot-panel-")) << name;
    EXPECT_TRUE (SnapshotPanelFixture::button (panel, "renameButton").getComponentID().isEmpty());

    // Nothing selected: the panel is empty and does nothing.
    f.select (0);
    EXPECT_FALSE (panel.isEnabled());
    EXPECT_EQ (panel.getListBox().getModel()->getNumRows(), 0);
    EXPECT_EQ (panel.getActiveText(), "Active: No Snapshot");
    // A JUCE button counts as disabled when a parent is disabled, and a disabled button ignores a
    // triggered click.
    SnapshotPanelFixture::click (panel, "createbutton");
    EXPECT_EQ (prompts.numUnanswered(), 0);
}

TEST (ProcessorSnapshotComp, SnapshotFilesGoThroughThePromptsAndABadOneLeavesTheList)
{
    SnapshotPanelFixture f;
    auto& prompts = ScriptedPrompts::current();
    ProcessorSnapshotComp panel (&f.windows, f.model.get(), f.commands);
    // The process id in the name keeps test processes running side by side apart, even between
    // finding a free name and creating the folder.
    auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("velunor-snapshot-panel" + juce::String ((int) getpid()), "");
    ASSERT_TRUE (folder.createDirectory());

    // Added straight to the model, so no name prompt is needed. The change message is delivered
    // before `selectRow`, which needs row 0 to exist.
    f.list().addNewSnapshot ("Verse");
    f.deliver (f.list());
    panel.getListBox().selectRow (0);

    const auto saved = folder.getChildFile ("Verse.snp2");
    // Saving works on the selected row and asks for the menu item first and the file second.
    prompts.expectMenuItem (ProcessorSnapshotComp::saveItem);
    prompts.expectFile (ModalPrompts::Kind::saveFile, saved);
    panel.showRowMenu();
    ASSERT_TRUE (saved.existsAsFile());
    EXPECT_EQ (prompts.getRequests().back().filePatterns, "*.snp2");

    // Loading a file whose snapshot is already in the list adds a second row of the same name
    // instead of replacing the first, hence "Verse,Verse".
    prompts.expectMenuItem (ProcessorSnapshotComp::loadItem);
    prompts.expectFile (ModalPrompts::Kind::openFile, saved);
    panel.showPanelMenu();
    f.deliver (f.list());
    EXPECT_EQ (SnapshotPanelFixture::rowTexts (panel), "Verse,Verse");

    // A damaged file: the model's message, the list as it was.
    const auto damaged = folder.getChildFile ("Damaged.snp2");
    // The text breaks off inside an attribute value, so it is not well-formed XML.
    ASSERT_TRUE (damaged.replaceWithText ("<PluginSnapshot name=\"half"));
    // This load goes through the row menu, the others through the panel menu, so both ways in are
    // exercised.
    prompts.expectMenuItem (ProcessorSnapshotComp::loadItem);
    prompts.expectFile (ModalPrompts::Kind::openFile, damaged);
    panel.showRowMenu();
    f.deliver (f.list());
    EXPECT_EQ (f.list().getNumSnapshots(), 2);
    EXPECT_EQ (prompts.getRequests().back().kind, ModalPrompts::Kind::message);
    EXPECT_TRUE (prompts.getRequests().back().message.contains ("could not be read"));

    // A snapshot of another kind of plug-in: declined, nothing; accepted, an incompatible row.
    const auto eqType = velunor::test::scanPluginType (*f.model->getPluginTypeManager(), TestPlugins::dpfThreeBandEq());
    auto eq = f.model->getProcessorManager()->createPlugin (eqType, 0, nullptr, false);
    ASSERT_NE (eq, nullptr);
    eq->getSnapshotList()->addNewSnapshot ("Flat");
    const auto foreign = folder.getChildFile ("Flat.snp2");
    // The list is called directly here, so the file prompt is the one answer needed, with no menu
    // choice before it.
    prompts.expectFile (ModalPrompts::Kind::saveFile, foreign);
    eq->getSnapshotList()->saveSnapshotToFile (0);
    ASSERT_TRUE (foreign.existsAsFile());

    // Declining comes first: the count stays at 2, and accepting then takes it to 3. The other
    // order would not fit these expected counts.
    for (const auto accept : { false, true })
    {
        prompts.expectMenuItem (ProcessorSnapshotComp::loadItem);
        prompts.expectFile (ModalPrompts::Kind::openFile, foreign);
        // 1 answers OK and 0 answers Cancel.
        prompts.expect (ModalPrompts::Kind::okCancel, { accept ? 1 : 0, {}, {} });
        panel.showPanelMenu();
        f.deliver (f.list());
        EXPECT_EQ (f.list().getNumSnapshots(), accept ? 3 : 2);
    }

    // Checks the snapshots against the target plug-in, which marks the one from the equaliser as
    // incompatible. The row texts are refreshed separately by `updateContent` below.
    for (int i = 0; i < f.list().getNumSnapshots(); ++i)
        f.list().getSnapshot (i)->updateValidity (f.target.get());

    panel.getListBox().updateContent();
    EXPECT_TRUE (SnapshotPanelFixture::rowTexts (panel).contains ("Flat (incompatible)"));

    // A chain's list.
    auto chain = velunor::test::makeStereoChain (*f.model->getProcessorManager()->getChainManager(), "Drums");
    // Added before the chain is selected, so the panel finds the row when it switches to this
    // list.
    chain->getSnapshotList()->addNewSnapshot ("Intro");
    f.select (chain->getProcessorId());
    EXPECT_TRUE (panel.isEnabled());
    EXPECT_EQ (SnapshotPanelFixture::rowTexts (panel), "Intro");
    panel.getListBox().selectRow (0);
    SnapshotPanelFixture::click (panel, "recallButton");
    // The chain's own list must be flushed here, since `f.list()` is still that of the plug-in.
    f.deliver (*chain->getSnapshotList());
    EXPECT_EQ (panel.getActiveText(), "Active: Intro");

    folder.deleteRecursively();
}

TEST (GuiProcessorSnapshotComp, ThePanelWithAnActiveAndAnIncompatibleRow)
{
    SnapshotPanelFixture f;
    f.list().addNewSnapshot ("Chorus");
    f.list().addNewSnapshot ("Verse");
    f.list().addNewSnapshot ("Wrong Plugin");
    // With no plug-in to check against, the snapshot becomes incompatible, which gives its row the
    // suffix expected below.
    f.list().getSnapshot (2)->updateValidity (nullptr);
    f.list().recallSnapshot (1, true);

    ProcessorSnapshotComp panel (&f.windows, f.model.get(), f.commands);
    velunor::test::ShownComponent shown (panel, { 100, 100 });
    f.deliver (f.list());
    // The selected row 0 differs from the active row 1, so the picture shows the two states apart.
    panel.getListBox().selectRow (0);
    ASSERT_TRUE (velunor::test::pumpPostedMessages());
    EXPECT_EQ (SnapshotPanelFixture::rowTexts (panel), "Chorus,Verse,Wrong Plugin (incompatible)");
    // Checks that the picture was written, not what it shows.
    EXPECT_TRUE (velunor::test::VirtualDisplay::saveSnapshot (shown.getWindow(), "GuiProcessorSnapshotComp-testGain").existsAsFile());
}

TEST (GuiProcessorSnapshotComp, ARowDroppedOnAHeaderBarCopiesItsSnapshotAndAnotherTypeIsRefused)
{
    SnapshotPanelFixture f;
    auto& prompts = ScriptedPrompts::current();
    f.windows.addViewSet (false);
    f.windows.recallViewSet (0);

    // Made from the fixture's own description, so its snapshots are of the same type as the
    // source's.
    auto sameType = f.model->getProcessorManager()->createPlugin (f.gain, 0, nullptr, false);
    // Describes a plug-in whose file does not exist. A container is still expected for it, which
    // gives the test a second type without another installed plug-in.
    juce::PluginDescription unknown;
    unknown.pluginFormatName = "VST3";
    unknown.name = unknown.descriptiveName = "Gone Synth";
    unknown.fileOrIdentifier = "/nowhere/Gone Synth.vst3";
    auto otherType = f.model->getProcessorManager()->createPlugin (unknown, 0, nullptr, true);
    ASSERT_NE (sameType, nullptr);
    ASSERT_NE (otherType, nullptr);

    f.list().addNewSnapshot ("Verse");
    ProcessorSnapshotComp panel (&f.windows, f.model.get(), f.commands);
    velunor::test::ShownComponent shown (panel, { 20, 420 });
    f.deliver (f.list());
    ASSERT_TRUE (velunor::test::pumpPostedMessages());

    // Opens the plug-in's header window and drags the panel's first row onto its name label with
    // the pointer. A missing window or row is reported and ends the helper early; the caller's
    // wait for the result then fails as well.
    const auto dropOnto = [&] (PluginContainer& plugin)
    {
        f.windows.showWindow (plugin.getProcessorId(), false);
        auto* header = f.windows.getWindow (plugin.getProcessorId());
        EXPECT_NE (header, nullptr);

        if (header == nullptr)
            return;

        // The drag works in screen coordinates, so the window gets its place and must be showing
        // before its bounds are read.
        header->setTopLeftPosition (400, 80);
        EXPECT_TRUE (velunor::test::pumpUntil ([header] { return header->isShowing(); }));
        velunor::test::pumpFor (100);

        // A window brought to the front selects its plug-in: the panel shows the source's list again.
        f.select (f.target->getProcessorId());
        velunor::test::pumpFor (100);
        // Fetched after the source is selected again, because a change of selection can replace
        // the row components and leave an earlier pointer stale.
        auto* row = panel.getListBox().getComponentForRowNumber (0);
        EXPECT_NE (row, nullptr);

        if (row == nullptr)
            return;

        EXPECT_TRUE (velunor::test::dragPointer (row->getScreenBounds().getCentre(),
                                                 header->getHeader().getNameLabel().getScreenBounds().getCentre()));
    };

    dropOnto (*sameType);
    // The drop takes effect after the drag call, so the test waits for the copy to arrive.
    ASSERT_TRUE (velunor::test::pumpUntil ([&] { return sameType->getSnapshotList()->getNumSnapshots() == 1; }));
    EXPECT_EQ (sameType->getSnapshotList()->getSnapshot (0)->getName(), "Verse");
    EXPECT_EQ (f.list().getNumSnapshots(), 1) << "copied, not moved";

    dropOnto (*otherType);
    // The refusal is awaited through its message. An empty target list alone would prove nothing,
    // as it is empty before the drop too.
    ASSERT_TRUE (velunor::test::pumpUntil ([&] { return prompts.countOf (ModalPrompts::Kind::message) > 0; }));
    EXPECT_EQ (prompts.getRequests().back().title, "Wrong Snapshot Type");
    EXPECT_EQ (otherType->getSnapshotList()->getNumSnapshots(), 0);

    f.windows.hideAllWindows();
}
