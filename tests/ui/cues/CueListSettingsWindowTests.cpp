// A cue list's settings call-out: the name written while typing, the show-control settings shared
// by every list, the trigger device stored as -1 for none, the armed toggle flipping the stored
// flag, the OSC control settings in a call-out of their own that goes with the window.
#include <gtest/gtest.h>

#include "control/GlobalOscController.h"
#include "control/LTCreader.h"
#include "control/MidiHandler.h"
#include "control/MidiShowControlParser.h"
#include "cues/CueList.h"
#include "cues/CueListManager.h"
#include "engine/AudioCore.h"
#include "model/DataModule.h"
#include "rig/ChangeCounter.h"
#include "rig/MessagePump.h"
#include "rig/ShownComponent.h"
#include "rig/TestAppContext.h"
#include "rig/VirtualDisplay.h"
#include "ui/cues/CueListSettingsWindow.h"
#include "ui/options/GlobalOscControlOptions.h"

using velunor::test::pumpPostedMessages;
using velunor::test::pumpUntil;
using velunor::test::ShownComponent;

namespace
{
    // A real data model holding two cue lists, so that a test can change a setting in one list's
    // window and look for it in the other's. The model is built by its member initialiser before
    // the constructor body runs; the two list pointers are only borrowed from its manager.
    struct ListSettingsRig
    {
        ListSettingsRig()
        {
            first = lists().addCueList();
            second = lists().addCueList();
            first->setName ("Band");

            // A list that takes OSC triggers opens the remote control's receiver: on a port the
            // system chooses, never one another test may use.
            model->getGlobalOscController()->setConnection ({}, 0, 9101);
        }

        // Members are destroyed after this body, so the model and its manager are still alive
        // while the lists are cleared.
        ~ListSettingsRig()   { lists().clear(); }

        CueListManager& lists() const   { return *model->getCueListManager(); }

        // Looks a control up by component ID among the window's direct children only, then casts
        // it to the type the test needs. The ID is streamed into the failure message, which tells
        // a missing or differently typed control apart from the others.
        template <typename Type>
        static Type& named (juce::Component& window, const char* name)
        {
            auto* found = dynamic_cast<Type*> (window.findChildWithID (name));
            EXPECT_NE (found, nullptr) << name;
            return *found;
        }

        DataModule::Ptr model { new DataModule (velunor::test::TestAppContext::make()) };
        CueList* first = nullptr;
        CueList* second = nullptr;
    };
}

// The window is held by pointer because the test closes it and builds it again halfway, to see
// what a fresh window reads from the shared parser.
TEST (GuiCueListSettingsWindow, TypingRenamesTheListAndShowControlIsSharedByEveryList)
{
    ListSettingsRig rig;
    auto window = std::make_unique<CueListSettingsWindow> (*rig.first, *rig.model);
    EXPECT_EQ (window->getWidth(), 350);
    EXPECT_EQ (window->getHeight(), 600);
    ShownComponent shown (*window, { 40, 40 });

    auto& name = ListSettingsRig::named<juce::TextEditor> (*window, "nameEditor");
    EXPECT_EQ (name.getText(), "Band");

    velunor::test::ChangeCounter listChanges (*rig.first);
    name.grabKeyboardFocus();
    ASSERT_TRUE (pumpUntil ([&] { return name.hasKeyboardFocus (false); }));
    // With everything selected the inserted text replaces the old name; without it "Drums" would
    // be added to "Band" instead of taking its place.
    name.selectAll();
    name.insertTextAtCaret ("Drums");
    ASSERT_TRUE (pumpUntil ([&] { return rig.first->getName() == "Drums"; }));
    EXPECT_TRUE (pumpUntil ([&] { return listChanges.count > 0; })) << "every view of the list hears of it";

    auto& number = ListSettingsRig::named<juce::TextEditor> (*window, "numberEditor");
    // The second argument asks the editor to send its change message, which is what carries the
    // number to the list.
    number.setText ("7", true);
    ASSERT_TRUE (pumpUntil ([&] { return rig.first->getListNumber() == "7"; }));

    // Show control: off here is off for the next list too; the id likewise.
    auto& parser = rig.lists().getMscParser();
    // Set directly on the parser, behind the open window. The window is then destroyed and a new
    // one built, so the toggle below can only be on because the new window read the parser.
    parser.setEnabled (true);
    window = nullptr;
    window = std::make_unique<CueListSettingsWindow> (*rig.first, *rig.model);
    auto& msc = ListSettingsRig::named<juce::Button> (*window, "mscEnableButton");
    EXPECT_TRUE (msc.getToggleState());
    msc.triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return ! parser.isEnabled(); }));
    // A synchronous notification reaches the slider's listeners before setValue returns, so the id
    // is checked at once. The button's triggerClick above is delivered as a message and has to be
    // pumped for.
    ListSettingsRig::named<juce::Slider> (*window, "sliderMSCid").setValue (5.0, juce::sendNotificationSync);
    EXPECT_EQ (parser.getDeviceId(), 5);

    // Built for the second list, which nothing here has touched: the toggle off and the id 5 come
    // from the parser that the manager keeps for its lists.
    CueListSettingsWindow next (*rig.second, *rig.model);
    EXPECT_FALSE (ListSettingsRig::named<juce::Button> (next, "mscEnableButton").getToggleState());
    EXPECT_EQ ((int) ListSettingsRig::named<juce::Slider> (next, "sliderMSCid").getValue(), 5);
}

TEST (GuiCueListSettingsWindow, NoDeviceIsStoredAsMinusOneAndTheArmedToggleFlipsTheStoredFlag)
{
    ListSettingsRig rig;
    auto device = rig.model->getMidiHandler()->addNewInputDevice();
    ASSERT_NE (device, nullptr);

    {
        CueListSettingsWindow window (*rig.first, *rig.model);
        auto& chooser = window.getMidiDeviceChooser();
        // One entry for no device, with item id -1, and one for the device just added. Item ids
        // are the values stored in the list, so choosing an entry stores its id unchanged.
        ASSERT_EQ (chooser.getNumItems(), 2);
        chooser.setSelectedId (device->getDeviceId(), juce::sendNotificationSync);
        EXPECT_EQ (rig.first->getMidiTriggerDeviceId(), device->getDeviceId());
        chooser.setSelectedId (-1, juce::sendNotificationSync);
        EXPECT_EQ (rig.first->getMidiTriggerDeviceId(), -1);
    }

    // The first window is gone with its block, so this one has to turn the stored -1 back into the
    // text for no device.
    CueListSettingsWindow window (*rig.first, *rig.model);
    EXPECT_EQ (window.getMidiDeviceChooser().getText(), "No Device Selected");

    // Changed elsewhere while the window shows the old value: the click flips what is stored.
    auto& armed = ListSettingsRig::named<juce::Button> (window, "toggleMidiArm");
    EXPECT_FALSE (armed.getToggleState());
    rig.first->setArmedMidi (true);
    // Traced: the list holds true while the button still shows off. The click turns the button on
    // and flips the stored true to false. Had the window stored the button's new state instead,
    // the list would still be armed.
    armed.triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return armed.getToggleState(); }));
    EXPECT_FALSE (rig.first->getArmedMidi());

    auto& setsNext = ListSettingsRig::named<juce::Button> (window, "triggerSetsNextToggle");
    setsNext.triggerClick();
    EXPECT_TRUE (pumpUntil ([&] { return rig.first->getTriggerSetsNext(); }));

    // Timecode triggers are the reader's, for every list.
    auto reader = rig.model->getAudioCore()->getLtcReader();
    ASSERT_NE (reader, nullptr);
    EXPECT_FALSE (window.getTimecodeEnableToggle().getToggleState());
    window.getTimecodeEnableToggle().triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return reader->isEnabled(); }));
    EXPECT_TRUE (window.getTimecodeEnableToggle().getToggleState());
    // The test switches the reader off again itself, since the setting lives in the audio core's
    // reader and not in the list.
    reader->setEnabled (false);

    // The list gone: the window writes nothing.
    rig.lists().removeCueList (rig.first);
    // The click is only posted here, while setText also sends a change; pumping afterwards lets
    // both arrive at a window whose list no longer exists.
    window.getOscEnableToggle().triggerClick();
    ListSettingsRig::named<juce::TextEditor> (window, "nameEditor").setText ("Gone", true);
    EXPECT_TRUE (pumpPostedMessages());
    EXPECT_EQ (window.getCueList(), nullptr);
}

TEST (GuiCueListSettingsWindow, TheOscSettingsOpenInACallOutThatGoesWithTheWindow)
{
    ListSettingsRig rig;
    auto window = std::make_unique<CueListSettingsWindow> (*rig.first, *rig.model);
    ShownComponent shown (*window, { 40, 40 }, "List Settings", juce::Colour (0xff3b3b3b));

    window->getOscEnableToggle().triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return rig.first->getOscActive(); }));

    window->getOscSettingsButton().triggerClick();
    // The options object can exist before its call-out is on screen, so both conditions are waited
    // for before the pointer is used.
    ASSERT_TRUE (pumpUntil ([&] { return window->getOscControlOptions() != nullptr && window->getOscControlOptions()->isShowing(); }));
    auto* options = window->getOscControlOptions();
    EXPECT_EQ (options->getWidth(), 300);
    EXPECT_EQ (options->getHeight(), 400);
    EXPECT_FALSE (options->getOkButton().isVisible());

    // Time for the window and the call-out to be painted before the snapshots are taken.
    velunor::test::pumpFor (200);
    velunor::test::VirtualDisplay::saveSnapshot (shown.getWindow(), "GuiCueListSettingsWindow-panel");
    velunor::test::VirtualDisplay::saveSnapshot (*ShownComponent::openCallOuts().getFirst(), "GuiCueListSettingsWindow-osc-callout");

    // Only the window is destroyed; the call-out has to close by itself, which needs messages to
    // run, hence the wait.
    window = nullptr;
    EXPECT_TRUE (pumpUntil ([] { return ShownComponent::openCallOuts().isEmpty(); }));
    rig.first->setOscActive (false);
}
