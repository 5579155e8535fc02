// The MIDI device tables: device choosers and menus, the port and thru menus with the choices
// made in them, the enable switch, label editing, and both tables drawn on a display.
#include <gtest/gtest.h>

#include "services/tableEditLabel.h"
#include "control/MidiHandler.h"
#include "engine/Router.h"
#include "control/TestMidiPorts.h"
#include "rig/MessagePump.h"
#include "rig/ScriptedPrompts.h"
#include "rig/ShownComponent.h"
#include "rig/VirtualDisplay.h"

#include <optional>

using velunor::test::ScriptedPrompts;

namespace
{
    struct MidiTableMachine
    {
        explicit MidiTableMachine (juce::StringArray inputs = { "Keys", "Pads" }, juce::StringArray outputs = { "Synth", "Lights" })
            : ports (std::make_shared<TestMidiPorts> (inputs, outputs))
        {
        }

        MidiInputDeviceList& inputs()     { return handler.getInputDeviceList(); }
        MidiOutputDeviceList& outputs()   { return handler.getOutputDeviceList(); }

        std::shared_ptr<TestMidiPorts> ports;
        AudioEngine::Router router;
        // Declared last because it is built from the router and the ports, and so that it is
        // destroyed before them.
        MidiHandler handler { router, ports };
    };

    struct MidiTableMenuEntry
    {
        int id;
        juce::String text;

        // Together with the stream operator below, this lets a failed comparison of two lists
        // print the ids and texts instead of raw bytes.
        bool operator== (const MidiTableMenuEntry& other) const   { return id == other.id && text == other.text; }
    };

    std::ostream& operator<< (std::ostream& os, const MidiTableMenuEntry& e)   { return os << e.id << " " << e.text; }

    std::vector<MidiTableMenuEntry> midiTableEntriesOf (const juce::PopupMenu& menu)
    {
        std::vector<MidiTableMenuEntry> entries;

        // The iterator stays on the top level of the menu: entries of a submenu would not be
        // listed.
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            entries.push_back ({ it.getItem().itemID, it.getItem().text });

        return entries;
    }

    std::vector<MidiTableMenuEntry> midiTableEntriesOf (const juce::ComboBox& box)
    {
        std::vector<MidiTableMenuEntry> entries;

        for (int i = 0; i < box.getNumItems(); ++i)
            entries.push_back ({ box.getItemId (i), box.getItemText (i) });

        return entries;
    }

    /** A click for cellClicked, which does not look at it. */
    struct MidiTableClick
    {
        // Declared before the event, whose initialiser takes this component's address.
        juce::Component source;
        const juce::MouseEvent event { juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f,
                                       0.0f, 0.0f, &source, &source, {}, {}, {}, 1, false };
    };
}

TEST (MidiDeviceList, DisabledDevicesAreLeftOutOfEveryChooserButKeepTheirRow)
{
    // The inputs get the ids 10, 11 and 12 in this order, the outputs 64 and 65. Switching off
    // "Pads" and "Synth" below leaves out 11 and 64 without renumbering the rest.
    MidiTableMachine m ({ "Keys", "Pads", "Drums" });
    m.handler.createDefaultDevices();
    m.inputs().getDevice (1)->setEnabled (false);
    m.outputs().getDevice (0)->setEnabled (false);
    EXPECT_EQ (m.inputs().getNumRows(), 3);

    juce::ComboBox box;
    m.inputs().fillComboBox (box, true);
    EXPECT_EQ (midiTableEntriesOf (box), (std::vector<MidiTableMenuEntry> { { -1, "No Device Selected" }, { 10, "Keys" }, { 12, "Drums" },
                                                         { 10001, "All input devices" } }));
    EXPECT_EQ (box.getSelectedId(), 0) << "nothing is selected";

    // Without the entry for all devices, "Drums" comes last. The box is filled again and again
    // without being cleared here: each fill replaces the entries of the one before.
    m.inputs().fillComboBox (box, false);
    EXPECT_EQ (midiTableEntriesOf (box).back(), (MidiTableMenuEntry { 12, "Drums" }));

    m.outputs().fillComboBox (box, true);
    EXPECT_EQ (midiTableEntriesOf (box), (std::vector<MidiTableMenuEntry> { { -1, "No Device Selected" }, { 65, "Lights" }, { 10001, "All output devices" } }));

    juce::PopupMenu menu;
    m.outputs().fillPopupMenu (menu, true);
    EXPECT_EQ (midiTableEntriesOf (menu), (std::vector<MidiTableMenuEntry> { { -1, "Not Connected" }, { 65, "Lights" }, { 10001, "All output devices" } }));
    // The same menu is filled again and holds only the thru entries afterwards. There is no entry
    // for all devices among them.
    m.inputs().fillThruMenu (menu);
    EXPECT_EQ (midiTableEntriesOf (menu), (std::vector<MidiTableMenuEntry> { { -1, "Not Connected" }, { 65, "Lights" } }));

    EXPECT_EQ (m.outputs().getDeviceById (-1), nullptr);
    // An id and a row are different things: id 12 is the third device, at row 2. An unknown id or
    // a row past the end gives null.
    EXPECT_EQ (m.inputs().getDeviceById (12), m.inputs().getDevice (2));
    EXPECT_EQ (m.inputs().getDevice (3), nullptr);
}

TEST (MidiDeviceList, ThePortMenuLeavesOutThePortsOtherDevicesUse)
{
    MidiTableMachine m ({ "A", "B" });
    // "First" takes port 0, named "A". "Second" is added with -1 and has no port, so only "A" is
    // in use.
    m.handler.addInputDevice (0, -1, "First", true);
    m.handler.addInputDevice (-1, -1, "Second", true);

    juce::PopupMenu menu;
    // Entry 1 stands for no port and port n has the id n + 2, so "B" at port 1 is entry 3. Ids
    // start at 1 because a dismissed menu returns 0.
    m.inputs().fillHardwareMenu (1, menu);
    EXPECT_EQ (midiTableEntriesOf (menu), (std::vector<MidiTableMenuEntry> { { 1, "No Device" }, { 3, "B" } }));
    // The device's own port stays in its menu, so that the present choice can be shown.
    m.inputs().fillHardwareMenu (0, menu);
    EXPECT_EQ (midiTableEntriesOf (menu), (std::vector<MidiTableMenuEntry> { { 1, "No Device" }, { 2, "A" }, { 3, "B" } }));

    // The first argument is the port, the second the row to leave out of the search. Port 0 is
    // free as seen from row 0, which uses it itself, but taken as seen from row 1.
    EXPECT_FALSE (m.inputs().isHardwareIndexUsed (0, 0));
    EXPECT_TRUE (m.inputs().isHardwareIndexUsed (0, 1));
    EXPECT_FALSE (m.inputs().isHardwareIndexUsed (1, -1));
}

TEST (MidiDeviceList, ClicksChooseThePortTheThruOutputAndSwitchTheDevice)
{
    MidiTableMachine m;
    m.handler.createDefaultDevices();
    auto& prompts = ScriptedPrompts::current();
    auto pads = m.inputs().getDevice (1);
    const MidiTableClick click;

    struct Case
    {
        const char* what;
        int column;
        int answer;
        const char* hardwareText;
        const char* thruText;
    };

    // The rows build on each other and must stay in this order: each works on the device as the
    // row before left it. Column 3 answers with port entries, so 3 is port 1, "Pads"; column 4
    // answers with device ids, so 65 is "Lights". The answer 0 is a dismissed menu and must leave
    // both texts as they were.
    const Case cases[] {
        { "No Device closes the device",      3, 1,  "No Device", "Not Connected" },
        { "a port opens",                     3, 3,  "Pads",      "Not Connected" },
        { "a dismissed port menu",            3, 0,  "Pads",      "Not Connected" },
        { "a thru output",                    4, 65, "Pads",      "Lights" },
        { "a dismissed thru menu",            4, 0,  "Pads",      "Lights" },
        { "Not Connected",                    4, -1, "Pads",      "Not Connected" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The answer has to be in place before the click, since the menu is opened and answered
        // inside cellClicked. The texts can therefore be checked right after it.
        prompts.expectMenuItem (c.answer);
        m.inputs().cellClicked (1, c.column, click.event);
        EXPECT_EQ (pads->getHardwareText(), c.hardwareText);
        EXPECT_EQ (pads->getThruText(), c.thruText);
    }

    EXPECT_EQ (prompts.countOf (ModalPrompts::Kind::popupMenu), 6);

    // The switch: no menu, a change message that the handler passes on.
    struct Counter final : public juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override   { ++count; }
        int count = 0;
    } counter;
    m.handler.addChangeListener (&counter);

    m.inputs().cellClicked (1, 1, click.event);
    EXPECT_FALSE (pads->isEnabled());
    // Change messages are delivered later by the message loop, so the loop has to run before the
    // count can rise. Waiting for each one separately also keeps two changes from being merged
    // into one callback.
    EXPECT_TRUE (velunor::test::pumpUntil ([&] { return counter.count == 1; }));
    m.outputs().cellClicked (0, 1, click.event);
    EXPECT_FALSE (m.outputs().getDevice (0)->isEnabled());
    EXPECT_TRUE (velunor::test::pumpUntil ([&] { return counter.count == 2; }));

    // Rows past the end and the output table's missing column do nothing.
    m.inputs().cellClicked (7, 3, click.event);
    m.outputs().cellClicked (0, 4, click.event);
    EXPECT_EQ (prompts.countOf (ModalPrompts::Kind::popupMenu), 6);
    // The counter is destroyed before the handler, which would otherwise keep a pointer to it.
    m.handler.removeChangeListener (&counter);
}

TEST (MidiDeviceList, EditingALabelRenamesTheDeviceAtOnce)
{
    MidiTableMachine m;
    m.handler.createDefaultDevices();

    // With no existing component given, the list creates one and the caller owns it, here through
    // the unique_ptr.
    std::unique_ptr<juce::Component> cell (m.inputs().refreshComponentForCell (0, 2, true, nullptr));
    auto* label = dynamic_cast<tableEditLabel*> (cell.get());
    ASSERT_NE (label, nullptr);
    EXPECT_EQ (label->row, 0);
    EXPECT_EQ (label->column, 2);
    EXPECT_EQ (label->getText(), "Keys");
    EXPECT_EQ (label->findColour (juce::Label::textColourId), juce::Colours::black) << "selected row";

    // Given an existing label, the list returns the same object and updates its row, text and
    // colour, as a table does when it scrolls. Ownership stays with the cell pointer.
    auto* reused = m.inputs().refreshComponentForCell (1, 2, false, cell.get());
    EXPECT_EQ (reused, cell.get());
    EXPECT_EQ (label->row, 1);
    EXPECT_EQ (label->getText(), "Pads");
    EXPECT_EQ (label->findColour (juce::Label::textColourId), juce::Colours::white);

    // The synchronous notification runs the label's listeners before setText returns, so the new
    // name can be checked without running the message loop.
    label->setText ("Drum Pads", juce::sendNotificationSync);
    EXPECT_EQ (m.inputs().getDevice (1)->getLabel(), "Drum Pads");
    EXPECT_EQ (m.inputs().getDevice (1)->getName(), "Drum Pads") << "the node's name follows";

    // Ownership is released because a table model must delete a component it is given but does not
    // return. The label pointer must not be used after this line.
    EXPECT_EQ (m.inputs().refreshComponentForCell (1, 3, false, cell.release()), nullptr) << "other columns have none";
}

//==============================================================================
namespace
{
    /** Both tables as the MIDI options page shows them. */
    class MidiDeviceTablesView final : public juce::Component
    {
    public:
        MidiDeviceTablesView (MidiInputDeviceList& inputList, MidiOutputDeviceList& outputList)
        {
            for (auto* table : { &inputs, &outputs })
            {
                auto& header = table->getHeader();
                // The numbers 1 to 4 are the column ids that the lists receive in cellClicked and
                // refreshComponentForCell, so they must match what the lists expect.
                header.addColumn ("Use", 1, 36);
                header.addColumn ("User Label", 2, 170);
                header.addColumn ("Hardware Device", 3, 220);
                table->setColour (juce::ListBox::backgroundColourId, juce::Colour (0xff2b2b30));
                addAndMakeVisible (*table);
            }

            inputs.getHeader().addColumn ("MIDI Thru / Direct Out", 4, 170);
            inputs.setModel (&inputList);
            outputs.setModel (&outputList);
            // Each list also keeps a pointer to its table, which has to be taken back before this
            // view is destroyed.
            inputList.setTableListBox (&inputs);
            outputList.setTableListBox (&outputs);
            // Comes last because it calls resized, which places both tables.
            setSize (620, 330);
        }

        void resized() override
        {
            inputs.setBounds (0, 0, getWidth(), 180);
            // The output table is narrower by 170, the width of the thru column it lacks: 620 -
            // 170 = 450 leaves room for its columns of 36 + 170 + 220 = 426.
            outputs.setBounds (0, 190, getWidth() - 170, 140);
        }

        juce::TableListBox inputs, outputs;
    };

    /** Whether the cell shows any light pixel (the tick of an enabled device). */
    bool cellHasLightPixel (const juce::Image& image, juce::Rectangle<int> cell)
    {
        // The brightness is that of the strongest colour channel. The table background reaches
        // only 0x30 of 0xff, about 0.19, far below the limit of 0.9.
        for (int y = cell.getY(); y < cell.getBottom(); ++y)
            for (int x = cell.getX(); x < cell.getRight(); ++x)
                if (image.getPixelAt (x, y).getBrightness() > 0.9f)
                    return true;

        return false;
    }
}

TEST (GuiMidiDeviceTables, BothTablesShowTheirDevicesPortsAndThruOutputs)
{
    ASSERT_TRUE (velunor::test::VirtualDisplay::isAvailable());

    MidiTableMachine m ({ "Keys", "Pads", "Drums" }, { "Synth", "Lights", "Desk" });
    // Set before the default devices are created, so that opening these two ports fails from the
    // start.
    m.ports->setOpenFails ("Drums", true);
    m.ports->setOpenFails ("Desk", true);
    m.handler.createDefaultDevices();
    // Follows the three default inputs as row 3; the device with the missing port becomes row 4.
    m.handler.addNewInputDevice();
    auto missing = m.handler.addInputDevice (-1, -1, "Guitar Pedal", true);
    missing->setMissingPort ("FCB1010");
    m.inputs().getDevice (1)->setEnabled (false);
    m.inputs().getDevice (0)->setThruDevice (m.outputs().getDevice (1), false);
    m.inputs().getDevice (2)->setThruDevice (nullptr, true);
    m.outputs().getDevice (1)->setLabel ("Light Desk");

    MidiDeviceTablesView view (m.inputs(), m.outputs());
    // Held in an optional so that the window can be closed before the lists let go of their
    // tables.
    std::optional<velunor::test::ShownComponent> shown;
    shown.emplace (view, juce::Point<int>(), "MIDI Devices", juce::Colours::black);
    ASSERT_TRUE (shown->getWindow().isOnDesktop() && shown->getWindow().getPeer() != nullptr);
    // Row 3 is selected so that the highlight stays away from rows 0 to 2, whose pixels are
    // examined below.
    view.inputs.selectRow (3);
    velunor::test::pumpFor (50);

    const auto inputShot = velunor::test::VirtualDisplay::saveSnapshot (view.inputs, "GuiMidiDeviceTables-inputs");
    const auto outputShot = velunor::test::VirtualDisplay::saveSnapshot (view.outputs, "GuiMidiDeviceTables-outputs");
    ASSERT_TRUE (inputShot.existsAsFile());
    ASSERT_TRUE (outputShot.existsAsFile());

    const auto image = juce::ImageFileFormat::loadFrom (inputShot);
    ASSERT_TRUE (image.isValid());
    const auto headerHeight = view.inputs.getHeader().getHeight();
    const auto rowHeight = view.inputs.getRowHeight();
    // The tick column is the first one, 36 pixels wide. Row 1 begins one header and one row height
    // down, and the last pixel line of a row is left out so that the next row cannot count.
    const auto tickCell = [&] (int row) { return juce::Rectangle<int> (0, headerHeight + row * rowHeight, 36, rowHeight - 1); };

    EXPECT_TRUE (cellHasLightPixel (image, tickCell (0)));
    EXPECT_FALSE (cellHasLightPixel (image, tickCell (1))) << "a disabled device shows no tick";
    // The port of "Drums" failed to open, yet the tick is there: it shows the enable switch and
    // not the state of the port.
    EXPECT_TRUE (cellHasLightPixel (image, tickCell (2)));

    // The window goes first, so nothing is painted while the lists are detached. The view is
    // destroyed before the handler, so the lists must give up their table pointers here.
    shown.reset();
    m.inputs().setTableListBox (nullptr);
    m.outputs().setTableListBox (nullptr);
}
