// The Controllers window's strip and new-controller panel on a real model under Xvfb: the four
// kinds made through the panel (MIDI and OSC through their dialogs, OSC on loopback), controller
// files loaded through the panel, the right-click menu of a controller's button, and the window
// shown again by the other command.
#include <gtest/gtest.h>

#include "control/CompanionController.h"
#include "control/MackieMCU.h"
#include "control/MidiController.h"
#include "control/MidiHandler.h"
#include "control/OSCcontrol.h"
#include "control/OSCcontroller.h"
#include "control/OscPeer.h"
#include "rig/RealPointer.h"
#include "rig/ScriptedPrompts.h"
#include "rig/TestEnvironment.h"
#include "ui/controllers/ControllersWindowRig.h"
#include "ui/controllers/MidiControllerSettingsComp.h"
#include "ui/controllers/OSCcontrollerSettings.h"

using namespace velunor::test;

namespace
{
    // Searches depth first and returns the first component that has both the ID and the type. A
    // child with the right ID but another type does not end the search: its own children are
    // looked through next. Null if nothing matches.
    template <typename Type>
    Type* controllersListChild (juce::Component& parent, const juce::String& id)
    {
        for (auto* child : parent.getChildren())
        {
            if (child->getComponentID() == id)
                if (auto* typed = dynamic_cast<Type*> (child))
                    return typed;

            if (auto* found = controllersListChild<Type> (*child, id))
                return found;
        }

        return nullptr;
    }

    /** A port of 127.0.0.1 that was free a moment ago. */
    int controllersListFreePort()
    {
        juce::DatagramSocket socket (false);
        // Binding to port 0 lets the system pick a free port, which getBoundPort can report only
        // after the bind. The socket closes on return, so the code under test can bind the number.
        socket.bindToPort (0, "127.0.0.1");
        return socket.getBoundPort();
    }

    /** Whether a call-out box shows on the desktop (a dismissed one may stay a moment longer,
        hidden, until its owner deletes it). */
    bool controllersListCallOutShows()
    {
        for (auto* box : ShownComponent::openCallOuts())
            if (box->isVisible())
                return true;

        return false;
    }

    /** Clicks a button of the new-controller panel; its call-out box goes. */
    void controllersListClickPanelButton (ControllersWindowRig& rig, const juce::String& name)
    {
        auto* panel = rig.openNewControllerPanel();
        ASSERT_NE (panel, nullptr);
        // The panel's parent is the call-out box, which may be deleted as a result of the click.
        // The safe pointer is copied into the wait below and turns null in that case.
        juce::Component::SafePointer<juce::Component> box (panel->getParentComponent());
        ASSERT_NE (panel->findButton (name), nullptr) << name;

        panel->findButton (name)->triggerClick();
        // A failed assertion leaves this helper and not the test that called it. The caller's own
        // wait for the result then fails too.
        ASSERT_TRUE (pumpUntil ([box] { return box == nullptr || ! box->isVisible(); }));
    }
}

//==============================================================================
TEST (GuiControllersList, CompanionAndMackieComeFromThePanelAndTheNewestIsSelected)
{
    ControllersWindowRig rig;
    auto* panel = rig.openNewControllerPanel();
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (panel->getWidth(), 490);
    EXPECT_TRUE (VirtualDisplay::saveSnapshot (*panel->getParentComponent(), "GuiControllersList-new-controller-panel").existsAsFile());
    // The panel pointer is not used after this. Each round of the loop below opens a panel of its
    // own.
    ShownComponent::dismissCallOuts();

    const struct { const char* button; const char* type; const char* name; } kinds[] = {
        { "newCompanion", CompanionController::typeName, "Companion" },
        { "newMCU",       MackieMCU::typeName,           "Mackie MCU" },
    };

    for (const auto& kind : kinds)
    {
        SCOPED_TRACE (kind.button);
        // The count before the click is also the index of the controller about to be added: with
        // none there, the first gets index 0 and the strip then has 1 button.
        const auto count = rig.manager().getNumControllers();
        controllersListClickPanelButton (rig, kind.button);

        ASSERT_TRUE (pumpUntil ([&] { return rig.strip().getNumButtons() == count + 1; }));
        auto* added = rig.manager().getController (count);
        ASSERT_NE (added, nullptr);
        EXPECT_EQ (added->getTypeName(), kind.type);
        EXPECT_EQ (added->getName(), kind.name);
        EXPECT_EQ (rig.editor().getController(), added) << "the newest is shown";
        // An Array built from one int holds that int as its single element; it is not a size. With
        // a count of 1 the expected list is { 1 }, meaning that just the second button is on.
        EXPECT_EQ (rig.buttonsOn(), juce::Array<int> (count)) << "and its button alone is on";
        EXPECT_EQ (rig.strip().getButton (count)->getButtonText(), kind.name);
        // The old call-out must be gone before the next round opens another.
        EXPECT_TRUE (pumpUntil ([] { return ShownComponent::openCallOuts().isEmpty(); }));
    }
}

TEST (GuiControllersList, TheMidiAndOscDialogsMakeControllersWithWhatWasEntered)
{
    ControllersWindowRig rig;
    auto& midi = *rig.model->getMidiHandler();
    // The IDs 10 and 64 are chosen in the dialog's boxes below and must come back from the
    // controller. They differ, so that an input and output mixed up would show.
    midi.addInputDevice (-1, 10, "Keys", true);
    midi.addOutputDevice (-1, 64, "Surface", true);

    {
        SCOPED_TRACE ("MIDI");
        controllersListClickPanelButton (rig, "newMidiController");
        ASSERT_TRUE (pumpUntil ([] { return ControllersWindowRig::openDialogContent<MidiControllerSettingsComp>() != nullptr; }));
        EXPECT_FALSE (controllersListCallOutShows()) << "the panel went before the dialog came";

        // The reference is good as long as the dialog is open, so nothing uses it after OK has
        // been clicked.
        auto& dialog = *ControllersWindowRig::openDialogContent<MidiControllerSettingsComp>();
        EXPECT_EQ (dialog.getTopLevelComponent()->getName(), "New Midi Controller");
        // A controller that does not exist yet offers no save button. The settings of an existing
        // one, opened from the right-click menu, do show it.
        EXPECT_FALSE (controllersListChild<juce::Button> (dialog, "saveButton")->isVisible());
        controllersListChild<juce::TextEditor> (dialog, "controllerName")->setText ("Keys Controller");
        // Notified synchronously, so whatever listens to the box has run before the next field is
        // filled.
        controllersListChild<juce::ComboBox> (dialog, "cmbMidiInput")->setSelectedId (10, juce::sendNotificationSync);
        controllersListChild<juce::ComboBox> (dialog, "cmbMidiOutput")->setSelectedId (64, juce::sendNotificationSync);
        controllersListChild<juce::Button> (dialog, "ok-button")->triggerClick();

        ASSERT_TRUE (pumpUntil ([&] { return rig.strip().getNumButtons() == 1; }));
        auto* made = dynamic_cast<MidiController*> (rig.manager().getController (0));
        ASSERT_NE (made, nullptr);
        EXPECT_EQ (made->getTypeName(), MidiController::typeName);
        EXPECT_EQ (made->getName(), "Keys Controller");
        EXPECT_EQ (made->getInputDeviceId(), 10);
        EXPECT_EQ (made->getOutputDeviceId(), 64);
        EXPECT_EQ (rig.editor().getController(), made);
        // The first dialog has to be gone before the block below opens the next one.
        EXPECT_TRUE (pumpUntil ([] { return ControllersWindowRig::openDialogContent<MidiControllerSettingsComp>() == nullptr; }));
    }

    {
        SCOPED_TRACE ("OSC, with a tablet on loopback");
        OscPeer tablet;
        // Two ports are in play: this one, on which the new controller listens, and the tablet's
        // own, to which it sends.
        const auto port = controllersListFreePort();
        controllersListClickPanelButton (rig, "newOSCcontroller");
        ASSERT_TRUE (pumpUntil ([] { return ControllersWindowRig::openDialogContent<OSCcontrollerSettings>() != nullptr; }));
        EXPECT_FALSE (controllersListCallOutShows());

        auto& dialog = *ControllersWindowRig::openDialogContent<OSCcontrollerSettings>();
        EXPECT_EQ (dialog.getTopLevelComponent()->getName(), "New OSC Controller");
        controllersListChild<juce::TextEditor> (dialog, "controllerName")->setText ("Tablet");
        controllersListChild<juce::TextEditor> (dialog, "ipEdit")->setText ("127.0.0.1");
        controllersListChild<juce::TextEditor> (dialog, "inputPortEdit")->setText (juce::String (port));
        controllersListChild<juce::TextEditor> (dialog, "outputPortEdit")->setText (juce::String (tablet.getPort()));
        controllersListChild<juce::Button> (dialog, "ok-button")->triggerClick();

        ASSERT_TRUE (pumpUntil ([&] { return rig.strip().getNumButtons() == 2; }));
        auto* made = dynamic_cast<OSCcontroller*> (rig.manager().getController (1));
        ASSERT_NE (made, nullptr);
        EXPECT_EQ (made->getName(), "Tablet");
        // The port really bound is compared, not the text entered, so this shows that the
        // controller opened its socket.
        EXPECT_EQ (made->getBoundInputPort(), port);
        EXPECT_TRUE (made->isSenderConnected());
        EXPECT_EQ (rig.editor().getController(), made);

        // The new controller listens: a knob added in the editor learns the tablet's address.
        rig.editor().findButton ("NewKnobButton")->triggerClick();
        // The list item and the control in it are checked separately, because an item without a
        // control would crash the next line.
        ASSERT_TRUE (pumpUntil ([&] { return rig.editor().getListItem (0) != nullptr && rig.editor().getListItem (0)->getControl() != nullptr; }));
        rig.editor().getListItem (0)->getLearnButton().triggerClick();
        // Learning must have begun before the message is sent, since a message that came earlier
        // would not be learned and the wait below would run out.
        ASSERT_TRUE (pumpUntil ([&] { return made->getControl (0)->isLearning(); }));

        ASSERT_TRUE (tablet.send (port, juce::OSCMessage ("/mixer/fader1", 0.5f)));
        // The message travels through a real socket, so its arrival has to be waited for. Learning
        // ends by itself once an address has been taken.
        ASSERT_TRUE (pumpUntil ([&] { return ! made->getControl (0)->isLearning(); }));
        EXPECT_EQ (static_cast<OSCcontrol*> (made->getControl (0))->getAddressPattern(), "/mixer/fader1");
    }
}

TEST (GuiControllersList, LoadFromFileAddsASavedControllerAndRefusesDamagedOrForeignFiles)
{
    ControllersWindowRig rig;
    auto& prompts = ScriptedPrompts::current();
    const auto folder = TestEnvironment::getScratchFolder().getChildFile ("controller-files");
    ASSERT_TRUE (folder.createDirectory());

    const auto saved = folder.getChildFile ("Keys.ctrl2");
    {
        // This controller serves to write the file and lives just for this block, so what is
        // loaded later can come from the file alone. The named fader shows that controls are saved
        // too, not just the controller's name.
        MidiController keys (&rig.manager(), nullptr);
        keys.setName ("Keys");
        keys.createControl (VnControl::fader)->setName ("Volume");
        ASSERT_TRUE (keys.writeToFile (saved));
    }

    const auto damaged = folder.getChildFile ("Damaged.ctrl2");
    // Nine bytes: two control characters and the seven letters of garbage. The second escape ends
    // before the g, because g is not a hexadecimal digit.
    damaged.replaceWithData ("\x01\x02garbage", 9);

    const auto foreign = folder.getChildFile ("Foreign.ctrl2");
    {
        // A properly written tree with an unknown type, so the refusal must come from the type and
        // not from unreadable data.
        juce::ValueTree tree ("VNController");
        tree.setProperty ("ControllerType", "Theremin", nullptr);
        juce::FileOutputStream out (foreign);
        ASSERT_TRUE (out.openedOk());
        // An output stream on an existing file starts at its end, and truncate cuts at the current
        // position. Going to 0 first therefore empties a file left from an earlier run. The data
        // is on disk when the stream goes at the end of the block.
        out.setPosition (0);
        out.truncate();
        tree.writeToStream (out);
    }

    // The refused files come first, while there are no controllers, and the good one last, which
    // also shows that a refusal does not spoil a later load.
    const struct { const char* what; juce::File file; bool adds; } cases[] = {
        { "damaged", damaged, false },
        { "a kind this program does not know", foreign, false },
        { "saved from a MIDI controller", saved, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto count = rig.manager().getNumControllers();
        const auto messages = prompts.countOf (ModalPrompts::Kind::message);
        // The chosen file is queued before the click, because the chooser asks for it while the
        // click is being handled.
        prompts.expectFile (ModalPrompts::Kind::openFile, c.file);
        controllersListClickPanelButton (rig, "loadControllerButton");

        if (c.adds)
        {
            ASSERT_TRUE (pumpUntil ([&] { return rig.strip().getNumButtons() == count + 1; }));
            EXPECT_EQ (rig.manager().getController (count)->getName(), "Keys");
            EXPECT_EQ (rig.manager().getController (count)->getControl (0)->getName(), "Volume");
            EXPECT_EQ (rig.editor().getController(), rig.manager().getController (count));
            // A successful load must stay silent, so the number of messages is the same as before.
            EXPECT_EQ (prompts.countOf (ModalPrompts::Kind::message), messages);
        }
        else
        {
            ASSERT_TRUE (pumpUntil ([&] { return prompts.countOf (ModalPrompts::Kind::message) == messages + 1; }));
            EXPECT_EQ (prompts.getRequests().back().title, "Load Controller From File");
            // Pumps once more after the message, so that a controller added late in spite of the
            // refusal would be counted.
            ASSERT_TRUE (pumpPostedMessages());
            EXPECT_EQ (rig.manager().getNumControllers(), count);
            EXPECT_EQ (rig.strip().getNumButtons(), count);
        }

        // The queued file was taken, so the chooser was really opened, also in the cases where
        // nothing was added.
        EXPECT_EQ (prompts.numUnanswered(), 0);
    }
}

TEST (GuiControllersList, TheRightClickMenuOpensSettingsSavesAndRemovesKeepingTheSelection)
{
    ControllersWindowRig rig;
    auto& prompts = ScriptedPrompts::current();
    auto& manager = rig.manager();
    auto& mapped = rig.addController (std::make_unique<MidiController> (&manager, rig.model->getMidiHandler()), "Pads");
    auto* control = mapped.createControl (VnControl::button);
    // Gives the controller one assignment in the active map, so that its removal further down has
    // something to clean up.
    ASSERT_NE (manager.getActiveMap()->addAssignment (control, ProgramActionControl::controllableIdText,
                                                      ProgramActionControl::firstViewSetParameterId), nullptr);
    // Added last and so the selected one: mapped has button 0, kept has button 1. The blocks below
    // rely on this.
    auto& kept = rig.addController (std::make_unique<OSCcontroller> (&manager), "Tablet");

    const auto rightClick = [&rig] (VnController& controller)
    {
        auto* button = rig.buttonOf (&controller);
        ASSERT_NE (button, nullptr);
        // Button 3 pressed once, a right click with the real pointer in the middle of the
        // controller's button.
        ASSERT_TRUE (clickPointerAt (button->getScreenBounds().getCentre(), { 3, 1, {} }));
    };

    {
        SCOPED_TRACE ("settings: the controller's own, filled");
        // Menu items are answered by their ID: 2 opens the settings, 3 saves and 1 removes. The
        // answer has to be queued before the click that opens the menu.
        prompts.expectMenuItem (2);
        rightClick (mapped);
        // An existing controller's settings open in a call-out box, while those of a new one came
        // in a dialog window, hence the different lookup.
        ASSERT_TRUE (pumpUntil ([] { return ControllersWindowRig::openCallOutContent<MidiControllerSettingsComp>() != nullptr; }));
        auto& settings = *ControllersWindowRig::openCallOutContent<MidiControllerSettingsComp>();
        EXPECT_EQ (controllersListChild<juce::TextEditor> (settings, "controllerName")->getText(), "Pads");
        EXPECT_TRUE (controllersListChild<juce::Button> (settings, "saveButton")->isVisible());
        EXPECT_EQ (rig.editor().getController(), &kept) << "a chosen item does not select";
        ASSERT_TRUE (ShownComponent::dismissCallOuts());
    }

    {
        SCOPED_TRACE ("save: a file this program loads again");
        const auto file = TestEnvironment::getScratchFolder().getChildFile ("Pads.ctrl2");
        prompts.expectMenuItem (3);
        // Two answers are queued in the order they are needed, first the menu item and then the
        // file for the save chooser it opens.
        prompts.expectFile (ModalPrompts::Kind::saveFile, file);
        rightClick (mapped);
        ASSERT_TRUE (pumpUntil ([&] { return file.existsAsFile(); }));
        EXPECT_EQ (rig.editor().getController(), &kept) << "an answered menu is no click on the button";

        // Loads into a second, empty manager, so the name found at index 0 must come from the file
        // and not from the live controller.
        ControllerManager other (nullptr);
        ASSERT_TRUE (other.loadControllerFromFile (file));
        EXPECT_EQ (other.getController (0)->getName(), "Pads");
    }

    {
        SCOPED_TRACE ("remove another controller: its assignments go, the selection stays");
        ASSERT_EQ (rig.buttonsOn(), juce::Array<int> (1));
        prompts.expectMenuItem (1);
        rightClick (mapped);
        // From here on mapped and its control are gone, and their references must not be used. The
        // kept controller moves from index 1 to 0, so its button number changes while the
        // selection does not.
        ASSERT_TRUE (pumpUntil ([&] { return rig.strip().getNumButtons() == 1; }));
        EXPECT_EQ (manager.getNumControllers(), 1);
        EXPECT_EQ (manager.getActiveMap()->getNumAssignments(), 0);
        EXPECT_EQ (rig.editor().getController(), &kept);
        EXPECT_EQ (rig.buttonsOn(), juce::Array<int> (0)) << "the same controller, now the first button";
    }

    {
        SCOPED_TRACE ("remove the selected controller: nothing is shown");
        prompts.expectMenuItem (1);
        rightClick (kept);
        ASSERT_TRUE (pumpUntil ([&] { return rig.strip().getNumButtons() == 0; }));
        EXPECT_EQ (rig.editor().getController(), nullptr);
        // With no controller left to edit, the editor is disabled as well as emptied.
        EXPECT_FALSE (rig.editor().isEnabled());
    }

    EXPECT_EQ (prompts.numUnanswered(), 0);
}

TEST (GuiControllersList, AClickSelectsAndTheStripFollowsRenamesAndScrollsWhenFull)
{
    ControllersWindowRig rig;
    auto& manager = rig.manager();

    for (int i = 0; i < 12; ++i)
        rig.addController (std::make_unique<OSCcontroller> (&manager), "OSC " + juce::String (i + 1));

    // Twelve controllers have the indices 0 to 11, and the one added last is selected.
    EXPECT_EQ (rig.buttonsOn(), juce::Array<int> (11));
    rig.strip().getButton (3)->triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return rig.editor().getController() == manager.getController (3); }));
    EXPECT_EQ (rig.buttonsOn(), juce::Array<int> (3));

    manager.getController (3)->setName ("Tablet");
    // The rename is made on the controller and not through the strip, so the button has to learn
    // of it and is waited for.
    EXPECT_TRUE (pumpUntil ([&] { return rig.strip().getButton (3)->getButtonText() == "Tablet"; }));

    // 12 buttons of 84 pixels and the add button do not fit into 900: the strip scrolls, and the
    // add button stays the last cell.
    auto& viewport = rig.strip().getViewport();
    // The twelve buttons alone need 12 x 84 = 1008 pixels, more than the 900 there are.
    EXPECT_GT (viewport.getViewedComponent()->getWidth(), viewport.getWidth());
    EXPECT_EQ (rig.strip().getAddButton().getX(), rig.strip().getButton (11)->getRight());
}

//==============================================================================
TEST (GuiControllersWindow, ShownAgainItStaysWhereMovedAndTheOtherCommandSwitchesOnlyTheMode)
{
    ControllersWindowRig rig;
    auto& manager = rig.manager();
    auto& first = rig.addController (std::make_unique<MidiController> (&manager, rig.model->getMidiHandler()), "Keys");
    first.createControl (VnControl::knob);
    first.createControl (VnControl::fader);
    rig.addController (std::make_unique<OSCcontroller> (&manager), "Tablet");
    // The controller added last is selected, so the first one has to be clicked before its
    // controls can show.
    rig.strip().getButton (0)->triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return rig.editor().getController() == &first; }));
    // Waits for the item at index 1, the second of the two controls, so that the snapshot shows a
    // filled list.
    ASSERT_TRUE (pumpUntil ([&] { return rig.editor().getListItem (1) != nullptr && rig.editor().getListItem (1)->getControl() != nullptr; }));
    EXPECT_TRUE (VirtualDisplay::saveSnapshot (rig.window(), "GuiControllersWindow-setup").existsAsFile());

    rig.window().setTopLeftPosition (37, 41);
    rig.view().getCloseButton().triggerClick();
    // The window must be seen hidden before it is shown again, or the next wait could be met by
    // the old state.
    ASSERT_TRUE (pumpUntil ([&] { return ! rig.window().isVisible(); }));

    rig.content->showControllerMapping();
    ASSERT_TRUE (pumpUntil ([&] { return rig.window().isShowing(); }));
    EXPECT_EQ (rig.window().getPosition(), juce::Point<int> (37, 41)) << "placed by the user, not centred again";
    EXPECT_TRUE (rig.view().isMappingMode());
    EXPECT_EQ (rig.editor().getController(), &first) << "the selection is kept";
    EXPECT_EQ (rig.buttonsOn(), juce::Array<int> (0));
    EXPECT_TRUE (VirtualDisplay::saveSnapshot (rig.window(), "GuiControllersWindow-mapping").existsAsFile());

    rig.window().closeButtonPressed();
    // Checked without pumping: the mode has to be switched and the selection still there by the
    // time the command returns.
    rig.content->showControllersSetup();
    EXPECT_FALSE (rig.view().isMappingMode());
    EXPECT_EQ (rig.editor().getController(), &first);
}
