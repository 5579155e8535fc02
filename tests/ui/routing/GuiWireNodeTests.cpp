// The wire view's nodes on a real model: pins, labels and heights, the buttons of a plug-in's
// and a chain's node, switches that act on and follow the processor (the MIDI mute exclusive with
// Ctrl, clicked with the real pointer), the double click that opens a plug-in's window, and the
// right click that selects an unselected node alone before its menu.
#include <gtest/gtest.h>

#include "engine/AudioCueEngine.h"
#include "engine/ChainManager.h"
#include "engine/ProcessorChain.h"
#include "model/PluginContainer.h"
#include "rig/RealPointer.h"
#include "rig/ScriptedPrompts.h"
#include "rig/VirtualDisplay.h"
#include "ui/routing/WireViewRig.h"

#include <functional>

using namespace velunor::test;

namespace
{
    /** The labels a node draws beside its pins of one side, in order. */
    juce::StringArray wireNodePinLabels (const NodeBase& node, bool isInput)
    {
        juce::StringArray labels;

        // Row i holds either audio channel i or the MIDI pin, and the y position decides which one
        // it is. With two audio channels and MIDI, row 2 finds no channel 2 but the MIDI pin at
        // that height, so the labels read "1", "2", "M". A pin in the wrong row yields no label.
        for (int i = 0; i < node.getNumPins (isInput); ++i)
            for (int channel : { i, AudioEngine::Router::midiChannelIndex })
                if (auto* pin = node.getPin (channel, isInput); pin != nullptr && pin->getY() == NodeBase::getPinY (i))
                {
                    labels.add (NodeBase::getPinLabel (channel));
                    // A row has one label, so the search stops at the first pin that fits.
                    break;
                }

        return labels;
    }
}

//==============================================================================
TEST (GuiWireNode, PinsFollowTheProcessorsChannelsAndTheHeightFollowsTheLongerSide)
{
    WireViewRig f;

    struct Case { int id; int inputs, outputs; bool midiIn, midiOut; juce::StringArray inLabels, outLabels; int height; };
    // The longer side sets the height. Seventeen rows, 16 outputs and MIDI, give 328, while the
    // nodes with three rows and with one row both have 92, so small nodes share a minimum height.
    const Case cases[] {
        { 300, 2, 2,  true,  true,  { "1", "2", "M" }, { "1", "2", "M" }, 92 },
        { 301, 0, 16, false, true,  {},                {},                328 },
        { 302, 1, 0,  false, false, { "1" },           {},                92 },
    };

    for (const auto& c : cases)
    {
        f.addNode (c.id, "Node " + juce::String (c.id), c.inputs, c.outputs, c.midiIn, c.midiOut);
        auto& node = *f.graph().getNodeForId (c.id);
        EXPECT_EQ (node.getHeight(), c.height) << c.id;
        EXPECT_EQ (node.getWidth(), 180);
        // getNumPins() counts the MIDI pin along with the audio pins.
        EXPECT_EQ (node.getNumPins (true), c.inputs + (c.midiIn ? 1 : 0)) << c.id;
        EXPECT_EQ (node.getNumPins (false), c.outputs + (c.midiOut ? 1 : 0)) << c.id;

        // An empty list means that the labels are not compared, as for the 16 outputs of 301; the
        // number of pins has been checked above in either case.
        if (! c.inLabels.isEmpty())
        {
            EXPECT_EQ (wireNodePinLabels (node, true), c.inLabels) << c.id;
        }

        if (! c.outLabels.isEmpty())
        {
            EXPECT_EQ (wireNodePinLabels (node, false), c.outLabels) << c.id;
        }
    }

    // Pin tops 17, 34 and 51; inputs on the left edge, outputs on the right.
    auto& stereo = *f.graph().getNodeForId (300);
    EXPECT_EQ (stereo.getPin (0, true)->getBounds(), juce::Rectangle<int> (0, 17, 26, 26));
    EXPECT_EQ (stereo.getPin (1, true)->getY(), 34);
    // The MIDI pin takes the row after the two audio pins, 17 + 2 * 17 = 51, and its left edge is
    // the node's width less the pin's, 180 - 26 = 154.
    EXPECT_EQ (stereo.getPin (AudioEngine::Router::midiChannelIndex, false)->getBounds(), juce::Rectangle<int> (154, 51, 26, 26));

    float x = -1.0f, y = -1.0f;
    // The result is the pin's centre in the graph's coordinates: the node's position, plus the
    // pin's, plus half of its 26 pixels.
    stereo.getPinPos (1, false, x, y);
    EXPECT_FLOAT_EQ (x, (float) stereo.getX() + 154.0f + 13.0f);
    EXPECT_FLOAT_EQ (y, (float) stereo.getY() + 34.0f + 13.0f);
    // For a channel without a pin the arguments keep what they held, here the values of pin 1. A
    // caller therefore has to set them beforehand.
    stereo.getPinPos (7, false, x, y);
    EXPECT_FLOAT_EQ (x, (float) stereo.getX() + 167.0f) << "no such pin: unchanged";

    // The cue player: 16 outputs and no audio inputs, whatever its input channels.
    auto& cues = *f.graph().getNodeForId (AudioCueEngine::processorId);
    EXPECT_EQ (cues.getNumOutputPins(), 16);
    EXPECT_EQ (cues.getNumInputPins(), 0);
    EXPECT_EQ (cues.getPin (0, true), nullptr);

    // A layout change of the processor rebuilds the pins.
    auto drums = makeStereoChain (*f.manager().getChainManager(), "Drums");
    auto& chainNode = *f.graph().getNodeForId (drums->getProcessorId());
    EXPECT_EQ (chainNode.getNumInputPins(), 2);
    ProcessorChain::ChainSettings settings;
    // The current settings are read first, so that applying them changes the input bus and nothing
    // else.
    drums->getSettings (settings);
    settings.busesLayout.inputBuses = { juce::AudioChannelSet::discreteChannels (4) };
    drums->applySettings (settings, false, false);
    // The same node object is asked again without pumping: the pins are rebuilt within
    // applySettings(), and the reference stays valid because the node itself is not replaced.
    EXPECT_EQ (chainNode.getNumInputPins(), 4);
    EXPECT_NE (chainNode.getPin (3, true), nullptr);

    // A router node removed behind the graph's back leaves an empty box, not a dangling pointer.
    f.router().removeNode (302);
    auto& orphan = *f.graph().getNodeForId (302);
    EXPECT_EQ (orphan.getProcessor(), nullptr);
    // Painting runs through the node's drawing code, which has to cope with the missing processor.
    EXPECT_TRUE (orphan.createComponentSnapshot (orphan.getLocalBounds()).isValid());
    // Without a processor there are no channels to read, so the update leaves the single input pin
    // that was built earlier.
    orphan.updatePins();
    EXPECT_EQ (orphan.getNumPins (true), 1) << "nothing rebuilt without a processor";
}

TEST (GuiWireNode, SwitchesActOnAndFollowTheProcessorAndAChainHasNoEditorButton)
{
    WireViewRig f;
    const auto gain = f.scan (TestPlugins::testGain());
    auto plugin = f.create (gain);
    auto drums = makeStereoChain (*f.manager().getChainManager(), "Drums");
    auto* pluginView = f.processorView (plugin->getProcessorId());
    auto* chainView = f.processorView (drums->getProcessorId());
    ASSERT_NE (pluginView, nullptr);
    ASSERT_NE (chainView, nullptr);

    EXPECT_TRUE (pluginView->getEditorButton().isVisible());
    // The buttons are 23 pixels wide and sit in a grid of 24, with columns at x 42, 66, 90 and 114
    // and rows at y 38 and 62. The editor button takes the second column of the lower row and
    // pushes isolate to the third.
    EXPECT_EQ (pluginView->getEditorButton().getBounds(), juce::Rectangle<int> (66, 62, 23, 23));
    EXPECT_EQ (pluginView->getIsolateButton().getX(), 90);
    EXPECT_FALSE (chainView->getEditorButton().isVisible());
    // A chain has no editor button, so isolate closes the gap and moves to the place that button
    // has on a plug-in.
    EXPECT_EQ (chainView->getIsolateButton().getBounds(), juce::Rectangle<int> (66, 62, 23, 23));
    EXPECT_EQ (chainView->getPowerButton().getBounds(), juce::Rectangle<int> (42, 38, 23, 23));
    EXPECT_EQ (chainView->getMidiMuteButton().getX(), 42 + 3 * 24);
    EXPECT_EQ (pluginView->getBypassButton().getName(), "bypassButton");

    // Each entry names a switch and tells how to find its button, read its state from the
    // processor and set that state on the processor, so one loop can test both directions for all
    // of them.
    struct Switch { const char* what; std::function<IconButton& (ProcessorView&)> button; std::function<bool (VnProcessorBase&)> state;
                    std::function<void (VnProcessorBase&, bool)> set; };
    const Switch switches[] {
        { "power",      [] (ProcessorView& v) -> IconButton& { return v.getPowerButton(); },     [] (VnProcessorBase& p) { return p.isProcessingEnabled(); },
                        [] (VnProcessorBase& p, bool on) { p.setProcessingEnabled (on, false); } },
        { "bypass",     [] (ProcessorView& v) -> IconButton& { return v.getBypassButton(); },    [] (VnProcessorBase& p) { return p.isBypassed(); },
                        [] (VnProcessorBase& p, bool on) { p.setBypassed (on, false); } },
        { "audio mute", [] (ProcessorView& v) -> IconButton& { return v.getAudioMuteButton(); }, [] (VnProcessorBase& p) { return p.isAudioMuted(); },
                        [] (VnProcessorBase& p, bool on) { p.setAudioMute (on, false); } },
        { "MIDI mute",  [] (ProcessorView& v) -> IconButton& { return v.getMidiMuteButton(); },  [] (VnProcessorBase& p) { return p.isMidiMuted(); },
                        [] (VnProcessorBase& p, bool on) { p.setMidiMute (on, false, false); } },
        { "isolate",    [] (ProcessorView& v) -> IconButton& { return v.getIsolateButton(); },   [] (VnProcessorBase& p) { return p.isIsolated(); },
                        [] (VnProcessorBase& p, bool on) { p.setIsolated (on, false); } },
    };

    for (auto* view : { pluginView, chainView })
    {
        auto& processor = *view->getModelProcessor();

        for (const auto& s : switches)
        {
            auto& button = s.button (*view);
            // The state is read and not assumed, since the switches need not all start out off.
            const auto before = s.state (processor);
            EXPECT_EQ (button.getToggleState(), before) << s.what;
            // The click is posted, so the processor changes only while messages are pumped. By the
            // time it has changed, the button must show the new state too.
            button.triggerClick();
            ASSERT_TRUE (pumpUntil ([&] { return s.state (processor) != before; })) << s.what << " of " << processor.getName();
            EXPECT_EQ (button.getToggleState(), ! before) << s.what;

            // Now the change comes from the processor, and the button has to follow at once, with
            // no pumping. It also puts the switch back, so that the next one starts from an
            // unchanged processor.
            s.set (processor, before);
            EXPECT_EQ (button.getToggleState(), before) << s.what << " follows the model";
        }
    }

    // The chain's isolate reaches its plug-ins too.
    auto member = f.manager().createPlugin (gain, 0, drums.get(), false);
    // The plug-in is in the chain before the click, so that isolating the chain has a member to
    // reach.
    drums->insertPlugin (member, -1);
    chainView->getIsolateButton().triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return drums->isIsolated(); }));
    EXPECT_TRUE (member->isIsolated());

    // The editor button shows and toggles the plug-in's window.
    pluginView->getEditorButton().triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return f.windows.isWindowOpen (plugin->getProcessorId()); }));
    EXPECT_TRUE (pumpUntil ([&] { return pluginView->getEditorButton().getToggleState(); }));
    // The window is hidden directly and not through the button, which shows that the toggle state
    // follows the window and not just the click.
    f.windows.hideWindow (plugin->getProcessorId());
    EXPECT_TRUE (pumpUntil ([&] { return ! pluginView->getEditorButton().getToggleState(); }));
}

TEST (GuiWireNode, CtrlClickOnMidiMuteIsExclusiveAndADoubleClickOpensThePluginsWindow)
{
    // The pointer is moved on an actual display, so the test cannot run without one.
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    WireViewRig f;
    const auto gain = f.scan (TestPlugins::testGain());
    juce::Array<std::shared_ptr<PluginContainer>> plugins;

    for (int i = 0; i < 3; ++i)
    {
        plugins.add (f.create (gain));
        // The nodes stand at x 250, 450 and 650. Being 180 wide, they leave gaps of 20 pixels, so
        // none covers a button of another.
        f.graph().setNodePosition (plugins.getLast()->getProcessorId(), { 250 + 200 * i, 300 });
    }

    f.show();
    ASSERT_TRUE (pumpPostedMessages());
    // The states are read from the processors, in the order of the plugins array, and can be
    // compared with a step's expected list as a whole.
    const auto muted = [&]
    {
        juce::Array<bool> states;

        for (auto& p : plugins)
            states.add (p->isMidiMuted());

        return states;
    };

    struct Step { int index; bool ctrl; juce::Array<bool> expected; };
    // Each step starts from the result of the one before. Ctrl on the second plug-in mutes it
    // alone; Ctrl on it again, now that it is muted, unmutes it and mutes the others; the plain
    // click then changes the first and leaves the third muted.
    const Step steps[] {
        { 1, true,  { false, true, false } },
        { 1, true,  { true, false, true } },    // muted already: the reverse
        { 0, false, { false, false, true } },   // a plain click toggles only its own
    };

    for (const auto& step : steps)
    {
        auto& button = f.processorView (plugins[step.index]->getProcessorId())->getMidiMuteButton();
        const auto at = button.getScreenBounds().getCentre();
        // This serves the failure message only: it finds the window that lies at the point, to
        // tell what covers the button.
        const auto topAt = [at] { auto* c = juce::Desktop::getInstance().findComponentAt (at); return c != nullptr ? c->getTopLevelComponent() : nullptr; };
        // The click goes to whatever lies at this screen position, so the test first waits until
        // that is the button itself.
        EXPECT_TRUE (pumpUntil ([&] { return juce::Desktop::getInstance().findComponentAt (at) == &button; }))
            << at.toString() << " under " << (topAt() != nullptr ? topAt()->getName() : juce::String ("nothing"));
        ASSERT_TRUE (clickPointerAt (at, { 1, 1, step.ctrl ? "ctrl" : "" }));
        EXPECT_TRUE (pumpUntil ([&] { return muted() == step.expected; })) << step.index << (step.ctrl ? " with Ctrl" : "");
        EXPECT_EQ (button.getToggleState(), step.expected[step.index]);
    }

    // A double click on a plug-in's node opens its window and selects its processor.
    auto& node = *f.processorView (plugins[2]->getProcessorId());
    // The point must hit the node's own surface: the MIDI mute ends at x 114 + 23 = 137 and the
    // output pins start at 154, so 145 lies between them.
    ASSERT_TRUE (clickPointerAt (node.localPointToGlobal (juce::Point<int> (145, node.getHeight() - 8)), { 1, 2, {} }));
    EXPECT_TRUE (pumpUntil ([&] { return f.windows.isWindowOpen (plugins[2]->getProcessorId()); }));
    EXPECT_EQ (f.windows.getSelectedProcessorId(), (unsigned int) plugins[2]->getProcessorId());
    f.windows.hideWindow (plugins[2]->getProcessorId());
}

TEST (GuiWireNode, ARightClickSelectsAnUnselectedNodeAloneBeforeItsMenu)
{
    WireViewRig f;
    ScriptedPrompts prompts;
    auto& graph = f.graph();
    f.addNode (300, "Source A", 0, 2);
    f.addNode (301, "Target A", 2, 0);
    f.addNode (302, "Source B", 0, 2);
    f.addNode (303, "Target B", 2, 0);
    // There are two separate pairs, 300 to 301 and 302 to 303, so the target that moves tells
    // which source the layout started from.
    ASSERT_TRUE (f.router().addConnection (300, 301, 0, 0, false));
    ASSERT_TRUE (f.router().addConnection (302, 303, 0, 0, false));

    // Both targets start at the same distant point, so a move of either one is plain to see.
    for (int id : { 301, 303 })
        graph.setNodePosition (id, { 900, 700 });

    ASSERT_TRUE (pumpPostedMessages());   // what the new nodes set off (a stale-node pass clears the selection)
    // Node 300 is selected in advance. If the right click merely added to the selection, its
    // target 301 would be laid out as well.
    graph.getSelection().addToSelection (graph.getNodeForId (300));
    auto& b = *graph.getNodeForId (302);
    b.setTopLeftPosition (300, 500);
    juce::StringArray items;
    // The hook notes the id and text of each item, so the test can check what the menu offers
    // besides choosing from it.
    prompts.onMenu = [&items] (const juce::PopupMenu& menu)
    {
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            items.add (juce::String (it.getItem().itemID) + " " + it.getItem().text);
    };
    prompts.expectMenuItem (9002);
    // The press alone does it all: it changes the selection, opens the menu and runs the chosen
    // layout, so the results are checked without a release.
    b.mouseDown (WireViewRig::pressOn (b, { 60.0f, 10.0f }, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier)));

    EXPECT_EQ (items, juce::StringArray ({ "9001 Arrange Vertical", "9002 Layout outputs" }));
    EXPECT_EQ (graph.getSelection().getItemArray(), juce::Array<NodeBase*> ({ &b }));
    // The target goes one node width and the gap of 50 to the right of its source, 180 + 50 = 230,
    // at the same y.
    EXPECT_EQ (graph.getNodePosition (303), juce::Point<int> (300 + 230, 500)) << "B's output laid out";
    EXPECT_EQ (graph.getNodePosition (301), juce::Point<int> (900, 700)) << "A was selected before and is left alone";
    // The selection itself changes at once, but the nodes' own selected flags may follow with a
    // message, hence the wait.
    EXPECT_TRUE (pumpUntil ([&] { return b.isNodeSelected() && ! graph.getNodeForId (300)->isNodeSelected(); }));

    // A left press on a selected node keeps the selection.
    graph.getSelection().addToSelection (graph.getNodeForId (300));
    b.mouseDown (WireViewRig::pressOn (b, { 60.0f, 10.0f }));
    // A press that selected its node alone, as the right click did above, would leave 1 here.
    EXPECT_EQ (graph.getSelection().getNumSelected(), 2);
}
