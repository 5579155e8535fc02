// The I/O-configuration window of a plug-in: its size and columns, the layout menus, applying
// and refusing a layout, adding and removing buses, the plug-in suspended while it is open and
// the plug-in removed meanwhile.
#include <gtest/gtest.h>

#include "engine/AudioCore.h"
#include "engine/Router.h"
#include "model/DataModule.h"
#include "model/PlainProcessor.h"
#include "model/PluginContainer.h"
#include "model/ProcessorManager.h"
#include "model/ProcessorManagerTestHelpers.h"
#include "rig/JackServer.h"
#include "rig/MessagePump.h"
#include "rig/ScriptedPrompts.h"
#include "rig/TestAppContext.h"
#include "rig/TestPlugins.h"
#include "rig/VirtualDisplay.h"
#include "ui/plugins/IOConfigurationWindow.h"

using velunor::test::ScriptedPrompts;
using velunor::test::TestPlugins;

namespace
{
    /** A plug-in instance whose buses can be added and removed (hosted VST2 and VST3 plug-ins
        never can), with a stereo input and output bus to start with. */
    struct BusCountTestInstance final : public PlainProcessor<juce::AudioPluginInstance>
    {
        // One stereo bus each way is the starting point for the counts in the test that adds and
        // removes buses.
        BusCountTestInstance()
            : PlainProcessor (BusesProperties().withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                               .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
        {
        }

        const juce::String getName() const override     { return "Bus Count"; }
        void prepareToPlay (double, int) override       {}
        using juce::AudioProcessor::processBlock;
        void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
        void fillInPluginDescription (juce::PluginDescription& d) const override   { d.name = d.descriptiveName = getName(); }

        bool canAddBus (bool) const override            { return true; }
        // Keeps at least one bus in each direction: a count of 1 gives false, 2 gives true.
        bool canRemoveBus (bool isInput) const override { return getBusCount (isInput) > 1; }
        // Accepts any layout, so adding a bus is not refused because of its channels.
        bool isBusesLayoutSupported (const BusesLayout&) const override   { return true; }
    };

    /** The texts of a menu's items (sub-menus by their names), in order. */
    juce::StringArray ioMenuTexts (const juce::PopupMenu& menu)
    {
        juce::StringArray texts;

        // The iterator does not enter sub-menus here, so a group appears as its heading only and
        // its layouts are listed by a separate call on the sub-menu.
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            texts.add (it.getItem().text);

        return texts;
    }

    // Finds a sub-menu by its exact text. Null means there is no such item or the item has no
    // sub-menu. The pointer belongs to the menu and must not be used after the menu is rebuilt.
    const juce::PopupMenu* ioSubMenu (const juce::PopupMenu& menu, const juce::String& name)
    {
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (it.getItem().text == name)
                return it.getItem().subMenu.get();

        return nullptr;
    }

    /** Chooses the bus's layout with that description, as a click on the menu item does, and
        lets the window rebuild. False when the menu has no such item. */
    bool chooseIoLayout (IOConfigurationWindow::BusConfigComp& comp, const juce::String& description)
    {
        // Passing true makes the iterator enter sub-menus, so grouped layouts are found as well as
        // those in the root.
        for (juce::PopupMenu::MenuItemIterator it (*comp.getChannelCombo().getRootMenu(), true); it.next();)
        {
            if (it.getItem().text == description && it.getItem().action != nullptr)
            {
                it.getItem().action();
                // Delivers the window's pending update now, so callers can check the result at
                // once. The function then returns instead of going on through a menu that may just
                // have been replaced.
                comp.dispatchPendingMessages();
                return true;
            }
        }

        return false;
    }

    // Looks up the text of the item whose ID is selected, sub-menus included, and gives an empty
    // string when none matches. It reads the menu, not the plug-in, so it shows whether the two
    // agree.
    juce::String selectedIoLayout (IOConfigurationWindow::BusConfigComp& comp)
    {
        auto& combo = comp.getChannelCombo();

        for (juce::PopupMenu::MenuItemIterator it (*combo.getRootMenu(), true); it.next();)
            if (it.getItem().itemID == combo.getSelectedId())
                return it.getItem().text;

        return {};
    }
}

//==============================================================================
TEST (IOConfigurationWindow, IsSizedByItsLongestColumnAndListsTheLayoutsEachBusTakes)
{
    velunor::test::ManagerFixture f;
    auto eq = f.create (f.scan (TestPlugins::dpfThreeBandEq()));
    auto buses = f.create (f.scan (TestPlugins::testBuses()));
    ASSERT_TRUE (eq != nullptr && buses != nullptr);

    {
        // The block closes this window before the one for the second plug-in opens.
        IOConfigurationWindow window (*eq);
        EXPECT_EQ (window.getNumBusComps (true), 1);
        EXPECT_EQ (window.getNumBusComps (false), 1);
        EXPECT_EQ (window.getWidth(), 450);
        // The expected heights follow 180 plus 90 for each bus of the longer column, so one bus
        // gives 270. The content follows 100 plus 90 a bus, here 190.
        EXPECT_EQ (window.getHeight(), 270);
        EXPECT_EQ (window.getContent (true).getHeight(), 190);
        EXPECT_FALSE (window.getAddBusButton (true).isEnabled()) << "a hosted plug-in keeps its buses";
        EXPECT_FALSE (window.getRemoveBusButton (false).isEnabled());
    }

    IOConfigurationWindow window (*buses);
    ASSERT_EQ (window.getNumBusComps (true), 3);
    ASSERT_EQ (window.getNumBusComps (false), 6);
    // Six output buses would need 180 + 540 = 720, so the height stops at 650. The content keeps
    // its full 100 + 540 = 640 and has to scroll.
    EXPECT_EQ (window.getHeight(), 650) << "eight rows of 90 capped";
    EXPECT_EQ (window.getContent (false).getHeight(), 640);
    EXPECT_GT (window.getContent (false).getHeight(), window.getViewport (false).getHeight()) << "the column scrolls";
    EXPECT_LE (window.getViewport (false).getBottom(), window.getHeight() - 32) << "above the line at the bottom";
    // Bus indices start at 0, so 5 is the sixth and last output bus.
    EXPECT_EQ (window.getBusComp (false, 5)->getBusName(), "Aux Out 5");

    // The named layouts in the root menu, the others grouped; the bus's own layout selected.
    auto& inputBus = *window.getBusComp (true, 0);
    const auto& root = *inputBus.getChannelCombo().getRootMenu();
    const auto rootTexts = ioMenuTexts (root);
    EXPECT_TRUE (rootTexts.contains ("Mono") && rootTexts.contains ("Stereo")) << rootTexts.joinIntoString (", ");

    // Leaves out the two group headings and checks that no layout belonging in a group has been
    // put in the root as well.
    for (const auto& text : rootTexts)
        if (text != "Ambisonic" && text != "Discreet channels")
        {
            EXPECT_FALSE (text.contains ("Ambisonics") || text.contains ("Discrete")) << text;
        }

    // The heading is matched letter for letter and is spelled differently from the "Discrete"
    // expected in the items below it.
    const auto* discrete = ioSubMenu (root, "Discreet channels");
    ASSERT_NE (discrete, nullptr) << rootTexts.joinIntoString (", ");

    for (const auto& text : ioMenuTexts (*discrete))
        EXPECT_TRUE (text.contains ("Discrete")) << text;

    // This group is optional: its items are checked only when the bus's menu has one.
    if (const auto* ambisonic = ioSubMenu (root, "Ambisonic"))
    {
        for (const auto& text : ioMenuTexts (*ambisonic))
            EXPECT_TRUE (text.contains ("Ambisonics")) << text;
    }

    EXPECT_EQ (selectedIoLayout (inputBus), "Stereo");
    // Together with the stereo first bus and the total of five channels that the next test
    // expects, this leaves two channels for the bus in between.
    EXPECT_EQ (selectedIoLayout (*window.getBusComp (true, 2)), "Mono");

    EXPECT_GT (inputBus.getChannelCombo().getWidth(), 100) << "the menu spans the bus panel";
    EXPECT_TRUE (velunor::test::VirtualDisplay::saveSnapshot (window, "io-configuration-window").existsAsFile());
}

TEST (IOConfigurationWindow, ALayoutChangeRefreshesTheChannelsAndTheRouterDropsWhatNoLongerFits)
{
    velunor::test::ManagerFixture f;
    const auto type = f.scan (TestPlugins::testBuses());   // runs the message loop: the core sets the hardware counts
    // Set after the scan, because the message loop that runs there would replace these counts.
    f.router().setHardwareChannelCounts (8, 8);
    auto plugin = f.create (type);
    ASSERT_NE (plugin, nullptr);
    const auto id = plugin->getProcessorId();
    ASSERT_EQ (plugin->getTotalNumInputChannels(), 5);
    // addConnection takes both nodes and then both channels, while isConnected below takes each
    // node with its channel. This connects hardware channel 0 to plug-in channel 0.
    ASSERT_TRUE (f.router().addConnection (AudioEngine::Router::hardwareInputNodeId, id, 0, 0, false));
    // Uses the last of the five input channels, index 4, which no longer exists once the layout
    // has one channel less.
    ASSERT_TRUE (f.router().addConnection (AudioEngine::Router::hardwareInputNodeId, id, 1, 4, false));

    IOConfigurationWindow window (*plugin);
    // Stereo to mono on the first bus takes the inputs from 5 to 4, leaving indices 0 to 3.
    ASSERT_TRUE (chooseIoLayout (*window.getBusComp (true, 0), "Mono"));

    EXPECT_EQ (plugin->getChannelLayoutOfBus (true, 0), juce::AudioChannelSet::mono());
    EXPECT_EQ (plugin->getPlugin()->getChannelLayoutOfBus (true, 0), juce::AudioChannelSet::mono()) << "the plug-in and the container agree";
    EXPECT_EQ (plugin->getTotalNumInputChannels(), 4);
    // The router keeps its own count for the node and has to follow the change; that is what makes
    // it drop the connection to index 4.
    EXPECT_EQ (f.router().getNumNodeInputChannels (id), 4);
    EXPECT_TRUE (f.router().isConnected (AudioEngine::Router::hardwareInputNodeId, 0, id, 0));
    EXPECT_FALSE (f.router().isConnected (AudioEngine::Router::hardwareInputNodeId, 1, id, 4)) << "channel 5 is gone";
    // The bus panel is fetched again, since the window may have rebuilt it after the change.
    EXPECT_EQ (selectedIoLayout (*window.getBusComp (true, 0)), "Mono");
    EXPECT_EQ (ScriptedPrompts::current().countOf (ModalPrompts::Kind::message), 0);
}

TEST (IOConfigurationWindow, ARefusedLayoutIsReportedAndChangesNothing)
{
    velunor::test::ManagerFixture f;
    const auto type = f.scan (TestPlugins::testGain());   // one or two channels a bus
    f.router().setHardwareChannelCounts (2, 2);
    auto plugin = f.create (type);
    ASSERT_NE (plugin, nullptr);
    const auto id = plugin->getProcessorId();
    // Connects the second channel, which would be the first to go if the refused change cost the
    // bus a channel.
    ASSERT_TRUE (f.router().addConnection (AudioEngine::Router::hardwareInputNodeId, id, 1, 1, false));
    auto& prompts = ScriptedPrompts::current();

    IOConfigurationWindow window (*plugin);
    auto& mainInput = *window.getBusComp (true, 0);
    // LCR has three channels, more than this plug-in takes. The layout is applied directly,
    // without going through the menu.
    EXPECT_FALSE (mainInput.applyLayout (juce::AudioChannelSet::createLCR()));
    // Runs the panel's pending update before the message and the menu's selection are checked.
    mainInput.dispatchPendingMessages();

    EXPECT_EQ (prompts.countOf (ModalPrompts::Kind::message), 1);
    EXPECT_EQ (plugin->getChannelLayoutOfBus (true, 0), juce::AudioChannelSet::stereo());
    EXPECT_EQ (plugin->getPlugin()->getChannelLayoutOfBus (true, 0), juce::AudioChannelSet::stereo());
    // The output bus is checked too, so a refused input layout cannot have altered the other side
    // unnoticed.
    EXPECT_EQ (plugin->getPlugin()->getChannelLayoutOfBus (false, 0), juce::AudioChannelSet::stereo());
    EXPECT_TRUE (f.router().isConnected (AudioEngine::Router::hardwareInputNodeId, 1, id, 1));
    EXPECT_EQ (selectedIoLayout (mainInput), "Stereo") << "the menu shows the bus's layout again";
}

TEST (IOConfigurationWindow, BusesAreAddedAndRemovedWhereThePluginAllowsIt)
{
    velunor::test::ManagerFixture f;
    // The container takes over the instance. It is declared before the window and therefore
    // outlives it.
    PluginContainer container (std::make_unique<BusCountTestInstance>(), f.model.get());

    IOConfigurationWindow window (container);
    EXPECT_EQ (window.getHeight(), 270);
    EXPECT_TRUE (window.getAddBusButton (true).isEnabled());
    EXPECT_FALSE (window.getRemoveBusButton (true).isEnabled()) << "the last bus stays";

    // triggerClick only posts the click, so five are queued here and carried out by the pump
    // below: 1 + 5 gives six output buses.
    for (int i = 0; i < 5; ++i)
        window.getAddBusButton (false).triggerClick();
    velunor::test::pumpPostedMessages();

    EXPECT_EQ (container.getBusCount (false), 6);
    EXPECT_EQ (container.getPlugin()->getBusCount (false), 6);
    ASSERT_EQ (window.getNumBusComps (false), 6);
    EXPECT_EQ (window.getHeight(), 650);
    // Six buses of two channels each, so an added bus is expected to be stereo like the first.
    EXPECT_EQ (container.getTotalNumOutputChannels(), 12);

    // More inputs while the output column is longer: the size stays, the new panel is laid out.
    window.getAddBusButton (true).triggerClick();
    velunor::test::pumpPostedMessages();
    ASSERT_EQ (window.getNumBusComps (true), 2);
    EXPECT_EQ (window.getHeight(), 650);
    // With the window's size unchanged JUCE sends no resize callback, so the new panel gets its
    // bounds only if the rebuild lays it out itself.
    EXPECT_GT (window.getBusComp (true, 1)->getHeight(), 0);
    EXPECT_GT (window.getBusComp (true, 1)->getY(), window.getBusComp (true, 0)->getY());

    window.getRemoveBusButton (false).triggerClick();
    velunor::test::pumpPostedMessages();
    EXPECT_EQ (container.getBusCount (false), 5);
    EXPECT_EQ (window.getNumBusComps (false), 5);
    // Five output buses need 180 + 450 = 630, just under the cap of 650, so the window shrinks
    // again.
    EXPECT_EQ (window.getHeight(), 630);
}

TEST (IOConfigurationWindow, SuspendsThePluginWhileOpenAndForgetsOneThatIsRemoved)
{
    velunor::test::ManagerFixture f;
    auto plugin = f.create (f.scan (TestPlugins::testGain()));
    ASSERT_NE (plugin, nullptr);

    {
        IOConfigurationWindow window (*plugin);
        EXPECT_TRUE (plugin->isSuspended());
    }

    EXPECT_FALSE (plugin->isSuspended()) << "processing resumes when the window goes";

    // Removed while the window is open, in its call-out box: the box closes, the window holds
    // nothing and resumes nothing.
    juce::Component parent;
    // A plain parent component gives the box an area to sit in without a desktop window.
    parent.setSize (800, 600);
    auto window = std::make_unique<IOConfigurationWindow> (*plugin);
    // The box refers to the window but does not own it, so both are held separately and the box
    // has to be destroyed first.
    auto box = std::make_unique<juce::CallOutBox> (*window, juce::Rectangle<int> (100, 100, 20, 20), &parent);
    ASSERT_TRUE (box->isVisible());

    // The test keeps its own handle to the plug-in, which it still reads after the removal.
    f.manager().removePlugin (plugin);
    // Checked without running the message loop: the window must let go during the removal itself.
    // The box may close later, so that is polled for.
    EXPECT_EQ (window->getPlugin(), nullptr);
    EXPECT_EQ (window->getNumBusComps (true), 0);
    EXPECT_TRUE (velunor::test::pumpUntil ([&] { return ! box->isVisible(); }));

    box.reset();
    window.reset();
    // Destroying the window would normally resume the plug-in; the suspended state shows that it
    // left the removed one alone.
    EXPECT_TRUE (plugin->isSuspended()) << "a removed plug-in is not resumed";
}

//==============================================================================
TEST (JackIOConfigurationWindow, ThePluginRunsNoBlockWhileTheWindowIsOpen)
{
    juce::String serverError;
    ASSERT_TRUE (velunor::test::JackServer::ensureRunning (serverError)) << serverError;

    velunor::test::ManagerFixture f;
    auto& core = *f.model->getAudioCore();
    // Opening the device is retried while the server is busy, and the assertion below stops the
    // test if there is still no device.
    velunor::test::JackServer::retryWhileBusy (core, [&] { core.loadAudioMidiSettings(); });
    ASSERT_NE (core.getCurrentAudioDevice(), nullptr);
    core.startAudio();

    auto plugin = f.create (f.scan (TestPlugins::testBuses()));
    ASSERT_NE (plugin, nullptr);
    const auto id = plugin->getProcessorId();
    // The hardware channel counts arrive through the message loop, and connections made before
    // then would have no hardware channels to join.
    ASSERT_TRUE (velunor::test::pumpUntil ([&] { return f.router().getNumHardwareInputChannels() >= 2
                                                     && f.router().getNumHardwareOutputChannels() >= 2; }));
    f.router().addConnection (AudioEngine::Router::hardwareInputNodeId, id, 0, 0, true);
    f.router().addConnection (id, AudioEngine::Router::hardwareOutputNodeId, 0, 0, true);
    // Shows that blocks do run beforehand; without this, the silence checked below would prove
    // nothing.
    ASSERT_TRUE (velunor::test::pumpUntil ([&] { return plugin->hasProcessedBlock(); }, 10000)) << "the plug-in runs";

    {
        IOConfigurationWindow window (*plugin);
        // Cleared once the window is open, as earlier blocks have set the flag. If it is set
        // again, a block ran in the meantime.
        plugin->clearProcessedBlock();
        // Changes the layout as well, so the plug-in must stay suspended through the change and
        // not just while the window is idle.
        ASSERT_TRUE (chooseIoLayout (*window.getBusComp (true, 2), "Stereo"));

        velunor::test::pumpFor (500);   // what must not come
        EXPECT_FALSE (plugin->hasProcessedBlock()) << "a block ran while the window was open";
    }

    EXPECT_TRUE (velunor::test::pumpUntil ([&] { return plugin->hasProcessedBlock(); }, 10000)) << "and runs again after";
    // The third input bus went from mono to stereo, so the total rises from 5 to 6.
    EXPECT_EQ (plugin->getTotalNumInputChannels(), 6);

    // Removed while open: the window lets it go.
    {
        IOConfigurationWindow window (*plugin);
        f.manager().removePlugin (plugin);
        EXPECT_EQ (window.getPlugin(), nullptr);
    }

    // Read after the window has gone: closing it did not resume the removed plug-in, even with the
    // audio still running.
    EXPECT_TRUE (plugin->isSuspended());
    core.stopAudio();
}
