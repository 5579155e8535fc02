// The "MIDI Devices" page over a MIDI handler on test ports: the two tables and their columns,
// device nodes added and removed, "Use As Default" and "Load Default" with its question.
#include <gtest/gtest.h>

#include <functional>

#include "control/MidiHandler.h"
#include "engine/Router.h"
#include "control/TestMidiPorts.h"
#include "rig/MessagePump.h"
#include "rig/ScriptedPrompts.h"
#include "ui/options/MidiOptionsComponent.h"

using velunor::test::ScriptedPrompts;

namespace
{
    /** One keyboard in, one synth out, a router and the handler over them, set up as an empty
        project does (no default file: one device per port). */
    struct MidiOptionsMachine
    {
        // Runs after the members below are built, so the handler already has its router and ports
        // when the default setup is made.
        MidiOptionsMachine()   { handler.initDefaultSetup(); }

        // Members are built in this order and destroyed in reverse. The handler takes the other
        // two, so it must stay last: it is then made after them and gone before the router it was
        // given.
        std::shared_ptr<TestMidiPorts> ports = std::make_shared<TestMidiPorts> (juce::StringArray { "Keys" }, juce::StringArray { "Synth" });
        AudioEngine::Router router;
        MidiHandler handler { router, ports };
    };

    // Passing true both to the count and to the index lookup limits them to visible columns, so a
    // hidden column is left out and the titles come in the order shown. Mixing the two kinds of
    // index would name the wrong columns.
    juce::StringArray midiOptionsColumnTitles (juce::TableListBox& table)
    {
        juce::StringArray titles;
        auto& header = table.getHeader();

        for (int i = 0; i < header.getNumColumns (true); ++i)
            titles.add (header.getColumnName (header.getColumnIdOfIndex (i, true)));

        return titles;
    }

    // triggerClick only posts the click, so the messages are pumped before returning and callers
    // can check the result on their next line. An ASSERT that fails here leaves this helper, not
    // the calling test, which goes on.
    void midiOptionsClick (MidiOptionsComponent& page, const juce::String& name)
    {
        auto* button = page.findButton (name);
        ASSERT_NE (button, nullptr) << name;
        button->triggerClick();
        ASSERT_TRUE (velunor::test::pumpPostedMessages());
    }
}

TEST (MidiOptionsComponent, TablesShowTheHandlersListsAndTheButtonsAddAndRemoveNodes)
{
    MidiOptionsMachine m;
    MidiOptionsComponent page (m.handler);

    EXPECT_EQ (page.getWidth(), 555);
    EXPECT_EQ (midiOptionsColumnTitles (page.getInputTable()),
               juce::StringArray ({ "Use", "User Label", "Hardware Device", "MIDI Thru / Direct Out" }));
    EXPECT_EQ (midiOptionsColumnTitles (page.getOutputTable()), juce::StringArray ({ "Use", "User Label", "Hardware Device" }))
        << "no thru column for outputs";
    // One row each, for the single "Keys" and "Synth" ports of the machine.
    EXPECT_EQ (page.getInputTable().getNumRows(), 1);
    EXPECT_EQ (page.getOutputTable().getNumRows(), 1);

    // One direction, input or output. The table is held by reference and the count is a function,
    // so both are read afresh after each click. newId is the first id plus one, as the device from
    // the default setup already has the first id.
    struct Case
    {
        const char* add;
        const char* remove;
        juce::TableListBox& table;
        std::function<int()> count;
        int newId;
    };

    const Case cases[] {
        { "buttonAddInputDevice", "buttonRemoveInputDevice", page.getInputTable(),
          [&m] { return m.handler.getInputDeviceList().getNumDevices(); }, MidiHandler::firstInputDeviceId + 1 },
        { "buttonAddOutputDevice", "buttonRemoveOutputDevice", page.getOutputTable(),
          [&m] { return m.handler.getOutputDeviceList().getNumDevices(); }, MidiHandler::firstOutputDeviceId + 1 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.add);
        // The row count is checked beside the handler's count, so a table that was not refreshed
        // after the add fails even when the device exists.
        midiOptionsClick (page, c.add);
        EXPECT_EQ (c.count(), 2);
        EXPECT_EQ (c.table.getNumRows(), 2);
        EXPECT_NE (m.router.getNodeForId (c.newId), nullptr) << "the new node is in the graph";

        // Clears whatever selection the add left, so that this remove click has no row to act on.
        c.table.deselectAllRows();
        midiOptionsClick (page, c.remove);
        EXPECT_EQ (c.count(), 2) << "no row selected: nothing removed";

        // Rows count from 0: row 0 is the device from the default setup, row 1 the one just added.
        // Removing it must also take its node out of the router.
        c.table.selectRow (1);
        midiOptionsClick (page, c.remove);
        EXPECT_EQ (c.count(), 1);
        EXPECT_EQ (c.table.getNumRows(), 1);
        EXPECT_EQ (m.router.getNodeForId (c.newId), nullptr);
    }

    // Neither adding, removing nor the click without a selection put up a prompt.
    EXPECT_TRUE (ScriptedPrompts::current().getRequests().empty());
}

TEST (MidiOptionsComponent, LoadDefaultSaysSoWithoutAFileAndAsksBeforeReplacingThePatch)
{
    MidiOptionsMachine m;
    MidiOptionsComponent page (m.handler);
    auto& prompts = ScriptedPrompts::current();
    const auto file = MidiHandler::getDefaultSetupFile();
    // A default file left by another test would turn the first click below into a question instead
    // of a message.
    ASSERT_FALSE (file.exists());

    // No default yet: the user is told, nothing is asked and the patch stays.
    m.handler.getInputDeviceList().getDevice (0)->setLabel ("Stage keys");
    midiOptionsClick (page, "RestoreDefaultButton");
    ASSERT_EQ (prompts.countOf (ModalPrompts::Kind::message), 1);
    EXPECT_EQ (prompts.getRequests().back().title, "Load Default Midi Devices");
    EXPECT_EQ (m.handler.getInputDeviceList().getDevice (0)->getLabel(), "Stage keys");

    // "Use As Default" writes the file without asking.
    midiOptionsClick (page, "SaveDefaultButton");
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_TRUE (file.loadFileAsString().contains ("Stage keys"));
    EXPECT_EQ (prompts.countOf (ModalPrompts::Kind::okCancel), 0);

    // A second input with a MIDI route to the synth.
    midiOptionsClick (page, "buttonAddInputDevice");
    // The added input has the second input id; the synth from the default setup has the first
    // output id.
    const auto inputId = MidiHandler::firstInputDeviceId + 1, outputId = MidiHandler::firstOutputDeviceId;
    // The route exists only in the running router, as the default file was saved before the second
    // input was added. That makes it a witness for both answers: kept on Cancel, gone on OK.
    ASSERT_TRUE (m.router.addConnection (inputId, outputId, AudioEngine::Router::midiChannelIndex, AudioEngine::Router::midiChannelIndex, false));

    // The answer is set up before the click, because the question is raised and answered while the
    // click is being handled.
    prompts.expectCancel();
    midiOptionsClick (page, "RestoreDefaultButton");
    // The count is still one after a click that asked, against zero when the file was saved.
    ASSERT_EQ (prompts.countOf (ModalPrompts::Kind::okCancel), 1);
    EXPECT_EQ (prompts.getRequests().back().title, "Load Default Midi Devices");
    EXPECT_TRUE (prompts.getRequests().back().message.startsWith ("Loading the default midi devices will clear all midi routing"));
    EXPECT_EQ (m.handler.getInputDeviceList().getNumDevices(), 2) << "Cancel keeps the patch";
    EXPECT_TRUE (m.router.isConnected (inputId, AudioEngine::Router::midiChannelIndex, outputId, AudioEngine::Router::midiChannelIndex));

    prompts.expectOk();
    midiOptionsClick (page, "RestoreDefaultButton");
    // The file was saved with a single input, so loading it takes the list from two to one.
    EXPECT_EQ (m.handler.getInputDeviceList().getNumDevices(), 1);
    EXPECT_EQ (page.getInputTable().getNumRows(), 1);
    EXPECT_EQ (m.handler.getInputDeviceList().getDevice (0)->getLabel(), "Stage keys");
    // The second input's node goes, and its connection to the synth with it.
    EXPECT_EQ (m.router.getNodeForId (inputId), nullptr);
    EXPECT_FALSE (m.router.isConnected (inputId, AudioEngine::Router::midiChannelIndex, outputId, AudioEngine::Router::midiChannelIndex));
}
