// The bar above a plug-in's editor: its sizes and layout from the editor window, the scale and
// the buttons' flag; its switches, MIDI mute with Ctrl or the right button, rename and close
// through the real pointer on the virtual display; pictures of the three forms over real editors.
#include <gtest/gtest.h>

#include "services/SettingsKeys.h"
#include "engine/AudioCore.h"
#include "engine/ChainManager.h"
#include "engine/ProcessorChain.h"
#include "engine/Router.h"
#include "model/DataModule.h"
#include "model/PluginContainer.h"
#include "model/ProcessorManager.h"
#include "model/ProcessorManagerTestHelpers.h"
#include "rig/JackServer.h"
#include "rig/MessagePump.h"
#include "rig/RealPointer.h"
#include "rig/ScriptedPrompts.h"
#include "rig/TestAppContext.h"
#include "rig/TestPlugins.h"
#include "rig/VirtualDisplay.h"
#include "ui/panels/MeterUpdater.h"
#include "ui/plugins/PluginHeaderComponent.h"
#include "ui/plugins/PluginHeaderWindow.h"
#include "ui/plugins/PluginUIWindow.h"
#include "ui/plugins/PluginWindowManager.h"

#include <map>
#include <memory>

using velunor::test::VirtualDisplay;

namespace
{
    /** A model and a window manager as the main content sets them up. */
    struct PluginHeaderRig
    {
        PluginHeaderRig()
        {
            // The windows open when the test asks, not 500 ms after each new plug-in.
            velunor::test::TestAppContext::settings().setValue (SettingsKeys::openPluginWindowWhenAdding, false);
            // The set must exist before it can be recalled: this one has index 0, and a set added
            // later by a test has index 1.
            windows.addViewSet (false);
            windows.recallViewSet (0);
        }

        ~PluginHeaderRig()
        {
            // Runs before any member is destroyed, so the windows close while the window manager,
            // the model and the meter clock are all still there.
            windows.hideAllWindows();
        }

        /** A placeholder plug-in (a type this machine does not have), in the chain when given. */
        std::shared_ptr<PluginContainer> addPlaceholder (const juce::String& name, ProcessorChain* chain = nullptr)
        {
            juce::PluginDescription unknown;
            unknown.pluginFormatName = "VST3";
            unknown.name = unknown.descriptiveName = name;
            unknown.fileOrIdentifier = "/nowhere/" + name + ".vst3";
            // The last argument is true here and false in addReal(), which needs a working
            // instance of the plug-in.
            auto plugin = model->getProcessorManager()->createPlugin (unknown, 0, chain, true);

            // Creating the plug-in with the chain's pointer is not the whole job; it is put into
            // the chain's list here.
            if (chain != nullptr && plugin != nullptr)
                chain->insertPlugin (plugin, -1);

            return plugin;
        }

        std::shared_ptr<PluginContainer> addReal (const juce::File& file)
        {
            const auto type = velunor::test::scanPluginType (*model->getPluginTypeManager(), file);
            auto plugin = model->getProcessorManager()->createPlugin (type, 0, nullptr, false);
            // EXPECT and not ASSERT, because an ASSERT returns without a value and cannot stand in
            // a function that returns one. Callers check the pointer themselves.
            EXPECT_NE (plugin, nullptr) << model->getProcessorManager()->getLastError();
            return plugin;
        }

        ChainManager& chains() const   { return *model->getProcessorManager()->getChainManager(); }

        /** The plug-in's window pair, opened at a place and shown on the display. */
        PluginHeaderWindow* open (PluginContainer& plugin, juce::Point<int> topLeft)
        {
            // The pair is created by showing it, so getWindow() is asked afterwards. A null result
            // goes back to the caller, whose ASSERT stops the test.
            windows.showWindow (plugin.getProcessorId(), false);
            auto* header = windows.getWindow (plugin.getProcessorId());

            if (header == nullptr)
                return nullptr;

            header->setTopLeftPosition (topLeft);
            // Header and editor are two windows, and both must be up before a test compares their
            // positions or clicks.
            EXPECT_TRUE (velunor::test::pumpUntil ([header] { return header->isShowing() && header->getUIWindow()->isShowing(); }));
            // isShowing() is JUCE's own view and says nothing about how far the display has got,
            // so messages run a little longer before a real pointer is aimed at the window.
            velunor::test::pumpFor (100);
            return header;
        }

        // Destruction runs upwards from the last member: first the window manager, then the model,
        // then this clock.
        MeterUpdater meters { 12 };   // not running: the bars' meters stand still
        DataModule::Ptr model { new DataModule (velunor::test::TestAppContext::make()) };
        PluginWindowManager windows { model.get(), *model->getContext().settings };
    };

    juce::Component* pluginHeaderChild (juce::Component& bar, const juce::String& name)
    {
        // Looks at direct children by name and gives null when none matches. Hidden children are
        // still found, which the compact bar's checks rely on.
        for (auto* child : bar.getChildren())
            if (child->getName() == name)
                return child;

        return nullptr;
    }

    juce::Button& pluginHeaderButton (PluginHeaderWindow& window, const juce::String& name)
    {
        auto* button = dynamic_cast<juce::Button*> (pluginHeaderChild (window.getHeader(), name));
        EXPECT_NE (button, nullptr) << name;
        static juce::TextButton none;
        return button != nullptr ? *button : none;
    }

    /** Clicks the middle of a component of the bar with the real pointer. */
    bool pluginHeaderClick (juce::Component& target, const velunor::test::PointerClick& how = {})
    {
        // The pointer works in screen positions, so the target's window must be showing, and
        // nothing may lie over its centre.
        return velunor::test::clickPointerAt (target.getScreenBounds().getCentre(), how);
    }

    /** A desktop-less editor window of a width, standing in for a plug-in's. */
    struct PluginHeaderEditorStandIn final : public juce::Component
    {
        // Just the width matters to the bar; the height of 200 enters none of the expected sizes.
        explicit PluginHeaderEditorStandIn (int width)   { setSize (width, 200); }
    };

    /** Sets the desktop's global scale for a scope. */
    struct PluginHeaderScopedScale
    {
        // The destructor sets 1.0 and does not restore an earlier value, so these scopes must not
        // be nested.
        explicit PluginHeaderScopedScale (float scale)   { juce::Desktop::getInstance().setGlobalScaleFactor (scale); }
        ~PluginHeaderScopedScale()                       { juce::Desktop::getInstance().setGlobalScaleFactor (1.0f); }
    };
}

//==============================================================================
TEST (PluginHeaderBar, ItsSizeFollowsTheEditorWindowTheScaleAndTheButtonsFlag)
{
    PluginHeaderRig rig;
    auto plugin = rig.addPlaceholder ("Sized");
    ASSERT_NE (plugin, nullptr);

    struct Case { int editorWidth; float scale; bool buttonsHidden; int width, height; bool twoRows; };
    // The width is the editor's divided by the scale, plus 1: 800 / 1.25 + 1 = 641. From 350 up
    // the bar is one row of 33, below that two rows, 66. With the buttons hidden it is 16 high at
    // any width, so 301 does not count as two rows there. An editor of 10 would give 11, which is
    // raised to 30.
    const Case cases[] = {
        { 800, 1.0f,  false, 801, 33, false },
        { 800, 1.25f, false, 641, 33, false },
        { 349, 1.0f,  false, 350, 33, false },   // 350 is one row
        { 348, 1.0f,  false, 349, 66, true },
        { 300, 1.0f,  false, 301, 66, true },
        { 300, 1.0f,  true,  301, 16, false },
        { 10,  1.0f,  false, 30,  66, true },    // never narrower than 30
    };

    for (const auto& c : cases)
    {
        // Set before the bar is made, so this loop tests what the constructor reads; changes to a
        // living bar come after it.
        plugin->setUseMinimalView (c.buttonsHidden);
        // Declared before the editor and the bar, so the scale holds for their whole life and goes
        // back to 1.0 after them.
        PluginHeaderScopedScale scale (c.scale);
        PluginHeaderEditorStandIn editor (c.editorWidth);
        PluginHeaderComponent bar (&editor, *plugin, rig.windows, rig.meters);

        // Names the row in a failure message, since all the rows share the same five checks.
        const auto what = "editor " + std::to_string (c.editorWidth) + " at " + std::to_string (c.scale)
                        + (c.buttonsHidden ? ", buttons hidden" : "");
        EXPECT_EQ (bar.getWidth(), c.width) << what;
        EXPECT_EQ (bar.getHeight(), c.height) << what;
        EXPECT_EQ (bar.getHeaderHeight(), c.height) << what;
        EXPECT_EQ (bar.isInTwoRows(), c.twoRows) << what;
        EXPECT_EQ (bar.areButtonsHidden(), c.buttonsHidden) << what;
    }

    // The bar follows the editor window and the flag while it lives.
    plugin->setUseMinimalView (false);
    PluginHeaderEditorStandIn editor (800);
    PluginHeaderComponent bar (&editor, *plugin, rig.windows, rig.meters);
    // No messages are pumped before the checks, so the bar has to resize within the editor's own
    // resize callback. 300 + 1 = 301 is below 350, which turns one row into two.
    editor.setSize (300, 250);
    EXPECT_EQ (bar.getBounds().getWidth(), 301);
    EXPECT_EQ (bar.getHeight(), 66);
    editor.setTopLeftPosition (50, 50);
    EXPECT_EQ (bar.getHeight(), 66) << "a move changes nothing";

    plugin->setUseMinimalView (true);
    // Still 301 wide, but the hidden buttons win over the two-row rule.
    EXPECT_EQ (bar.getHeight(), 16);
    // The compact bar takes the meters out of the component tree, whereas the buttons stay
    // children and are just made invisible.
    EXPECT_EQ (bar.getInputMeter().getParentComponent(), nullptr);
    EXPECT_FALSE (pluginHeaderChild (bar, "powerButton")->isVisible());
    EXPECT_TRUE (pluginHeaderChild (bar, "closeButton")->isVisible());
    // One pixel less than the bar's 16.
    EXPECT_EQ (pluginHeaderChild (bar, "closeButton")->getHeight(), 15);

    plugin->setUseMinimalView (false);
    EXPECT_EQ (bar.getHeight(), 66);
    EXPECT_EQ (bar.getInputMeter().getParentComponent(), &bar);
    // Children with a higher index are drawn on top. Adding the meters back at the end would put
    // them over the labels and buttons, so the bar has to give their index.
    EXPECT_EQ (bar.getIndexOfChildComponent (&bar.getOutputMeter()), 1) << "the meters go back below the labels and buttons";
    EXPECT_TRUE (pluginHeaderChild (bar, "powerButton")->isVisible());

    // Without an editor window (the header window always passes one).
    PluginHeaderComponent alone (nullptr, *plugin, rig.windows, rig.meters);
    // With no editor to measure, the bar keeps a default size of 400 x 100.
    EXPECT_EQ (alone.getBounds(), juce::Rectangle<int> (0, 0, 400, 100));
}

TEST (PluginHeaderBar, MetersTakeFifteenPixelsAChannelUpToAFifthOfTheBarAndChainsGetTheirStrip)
{
    PluginHeaderRig rig;
    auto stereo = rig.addPlaceholder ("Stereo");
    auto wide = rig.addPlaceholder ("Eight Outputs");
    ASSERT_TRUE (stereo != nullptr && wide != nullptr);
    // Sets the first output bus to eight channels (the false means output). The two lines after it
    // confirm the counts that the expected widths are worked out from.
    ASSERT_TRUE (wide->setBusChannelCountByIndex (8, 0, false));
    ASSERT_EQ (wide->getTotalNumOutputChannels(), 8);
    ASSERT_EQ (stereo->getTotalNumInputChannels(), 2);

    struct Case { PluginContainer* plugin; int editorWidth; int inputWidth, outputWidth; };
    // The bars are 700 and 400 wide. Two channels need 2 x 15 = 30, well under either limit. Eight
    // would need 120, but the limit on the 400 bar is 72.7, rounded to 73.
    const Case cases[] = {
        { stereo.get(), 699, 30, 30 },
        { wide.get(),   399, 30, 73 },   // 400 / 5.5 = 72.7
    };

    for (const auto& c : cases)
    {
        PluginHeaderEditorStandIn editor (c.editorWidth);
        PluginHeaderComponent bar (&editor, *c.plugin, rig.windows, rig.meters);
        const auto w = bar.getWidth();
        const auto power = pluginHeaderChild (bar, "powerButton")->getBounds();
        // The buttons are placed from the right edge: on the 700 bar the power button starts at
        // 510, on the 400 bar at 210.
        EXPECT_EQ (power, juce::Rectangle<int> (w - 190, 1, 30, 30));
        // The output meter ends 2 pixels left of the power button: 510 - 30 - 2 = 478 for the
        // stereo plug-in, 210 - 73 - 2 = 135 for the wide one.
        EXPECT_EQ (bar.getOutputMeter().getBounds(), juce::Rectangle<int> (power.getX() - c.outputWidth - 2, 1, c.outputWidth, 30)) << c.plugin->getName();
        EXPECT_EQ (bar.getInputMeter().getWidth(), c.inputWidth) << c.plugin->getName();
        // The label starts at 2 and is 2 narrower than the input meter's x, so it ends exactly
        // where that meter begins.
        EXPECT_EQ (bar.getNameLabel().getBounds(), juce::Rectangle<int> (2, 0, bar.getInputMeter().getX() - 2, 18));
    }

    // In a chain: the chain's colour in a 15 x 33 strip at the left, the labels from x 15.
    auto chain = velunor::test::makeStereoChain (rig.chains(), "Strip");
    // The colour is set before the bar is made, and the picture below looks for exactly this
    // value.
    chain->setColour (juce::Colour (0xff2060c0));
    auto inChain = rig.addPlaceholder ("In Chain", chain.get());
    ASSERT_NE (inChain, nullptr);
    ASSERT_TRUE (inChain->isPartOfChain());

    PluginHeaderEditorStandIn editor (699);
    PluginHeaderComponent bar (&editor, *inChain, rig.windows, rig.meters);
    EXPECT_EQ (bar.getNameLabel().getX(), 15);
    EXPECT_EQ (pluginHeaderChild (bar, "typeLabel")->getBounds().getTopLeft(), juce::Point<int> (15, 19));
    // The label puts the chain's name before the plug-in's own.
    EXPECT_EQ (bar.getNameLabel().getText(), "Strip - In Chain");

    const auto picture = bar.createComponentSnapshot (bar.getLocalBounds());
    // x 7 is the middle of the 15 pixel strip, and y 30 shows that it reaches down past the name
    // and type labels' first lines.
    EXPECT_EQ (picture.getPixelAt (7, 30), juce::Colour (0xff2060c0));
    // Just right of the strip in the bar's last row. The snapshot starts out transparent, so alpha
    // 0 means the bar paints no background of its own.
    EXPECT_EQ (picture.getPixelAt (16, 32).getAlpha(), 0) << "nothing else is drawn";
}

//==============================================================================
TEST (GuiPluginHeader, EachSwitchShowsTheProcessorsStateAndAClickAsksTheProcessor)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    PluginHeaderRig rig;
    auto plugin = rig.addPlaceholder ("Switches");
    ASSERT_NE (plugin, nullptr);
    auto* window = rig.open (*plugin, { 100, 100 });
    ASSERT_NE (window, nullptr);
    // The whole test runs on one layout, so a window that came up in two rows stops it here.
    ASSERT_FALSE (window->getHeader().isInTwoRows());

    // Pairs a button's name with the processor's getter and setter, so one loop can drive all five
    // switches from both sides.
    struct Switch { const char* name; std::function<bool()> state; std::function<void (bool)> set; };
    auto& p = *plugin;
    const Switch switches[] = {
        { "powerButton",     [&p] { return p.isProcessingEnabled(); }, [&p] (bool on) { p.setProcessingEnabled (on, false); } },
        { "bypassButton",    [&p] { return p.isBypassed(); },          [&p] (bool on) { p.setBypassed (on, false); } },
        { "audioMuteButton", [&p] { return p.isAudioMuted(); },        [&p] (bool on) { p.setAudioMute (on, false); } },
        { "midiMuteButton",  [&p] { return p.isMidiMuted(); },         [&p] (bool on) { p.setMidiMute (on, false, false); } },
        { "isoButton",       [&p] { return p.isIsolated(); },          [&p] (bool on) { p.setIsolated (on, false); } },
    };

    for (const auto& s : switches)
    {
        auto& button = pluginHeaderButton (*window, s.name);
        EXPECT_EQ (button.getToggleState(), s.state()) << s.name;
        // JUCE must not flip the button by itself. If it did, the button could look right after a
        // click that never reached the processor.
        EXPECT_FALSE (button.getClickingTogglesState()) << s.name;

        // The model changes without a click: the switch follows.
        s.set (! s.state());
        // Read straight after the setter without pumping messages, so the processor's notice has
        // to reach the button synchronously.
        EXPECT_EQ (button.getToggleState(), s.state()) << s.name;

        // A click asks the processor, and the switch shows what the processor then says.
        const auto before = s.state();
        ASSERT_TRUE (pluginHeaderClick (button)) << s.name;
        EXPECT_EQ (s.state(), ! before) << s.name;
        EXPECT_EQ (button.getToggleState(), s.state()) << s.name;
    }

    // The power button's id is the test port's.
    EXPECT_EQ (pluginHeaderButton (*window, "powerButton").getComponentID(), "plugin-window-powerbutton");
}

TEST (GuiPluginHeader, MidiMuteWithCtrlOrTheRightButtonGivesTheOthersTheOppositeState)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    PluginHeaderRig rig;
    auto chain = velunor::test::makeStereoChain (rig.chains(), "Keys");
    // A map iterates in name order, which makes the collected list come out as A B C S1 S2 S3. The
    // expected strings in the table depend on that order.
    std::map<juce::String, std::shared_ptr<PluginContainer>> plugins;

    for (auto name : { "A", "B", "C" })
        plugins[name] = rig.addPlaceholder (name, chain.get());

    // Made without a chain, so these three form the second group, together with the chain itself.
    for (auto name : { "S1", "S2", "S3" })
        plugins[name] = rig.addPlaceholder (name);

    for (auto& entry : plugins)
        ASSERT_NE (entry.second, nullptr) << entry.first;

    // One window from each group, far enough apart vertically that neither header lies over the
    // other's button.
    auto* inChain = rig.open (*plugins["B"], { 50, 50 });
    auto* standalone = rig.open (*plugins["S2"], { 50, 500 });
    ASSERT_TRUE (inChain != nullptr && standalone != nullptr);

    // The fields are the pointer button, the number of clicks and a held key; button 3 is the
    // right one.
    const velunor::test::PointerClick plain, ctrl { 1, 1, "ctrl" }, right { 3, 1, {} };

    struct Step { const char* what; PluginHeaderWindow* window; velunor::test::PointerClick how; const char* mutedAfter; };
    // Every row starts from the result of the row above. Ctrl on muted B frees B and mutes A and
    // C; the next Ctrl click turns that round. A plain click changes its own plug-in alone, so S2
    // just joins the list in the last row. Right clicks act like Ctrl, and a click on S2 leaves B
    // as it was, because plug-ins inside a chain are not among its others.
    const Step steps[] = {
        { "Ctrl on muted B",       inChain,    ctrl,  "A C" },
        { "Ctrl on B again",       inChain,    ctrl,  "B" },
        { "plain click on B",      inChain,    plain, "" },
        { "right click on B",      inChain,    right, "B" },
        { "right click on S2",     standalone, right, "B S2" },
        { "Ctrl on S2",            standalone, ctrl,  "B S1 S3 Keys" },   // every processor outside chains, the chain too
        { "plain click on S2",     standalone, plain, "B S1 S2 S3 Keys" },
    };

    // B must be muted for the first row, which expects the Ctrl click to unmute it.
    plugins["B"]->setMidiMute (true, false, false);

    for (const auto& step : steps)
    {
        ASSERT_TRUE (pluginHeaderClick (pluginHeaderButton (*step.window, "midiMuteButton"), step.how)) << step.what;

        // An empty string gives an empty list, which stands for nobody muted. Both sides are
        // joined again for the comparison so that a failure prints readable names.
        const auto expected = juce::StringArray::fromTokens (step.mutedAfter, " ", {});
        juce::StringArray muted;

        for (auto& entry : plugins)
            if (entry.second->isMidiMuted())
                muted.add (entry.first);

        // The chain is not in the map and is added last, so "Keys" closes every expected string
        // that has it.
        if (chain->isMidiMuted())
            muted.add ("Keys");

        EXPECT_EQ (muted.joinIntoString (" "), expected.joinIntoString (" ")) << step.what;
        // The button must agree with the mute state of the plug-in whose window was clicked: B for
        // the chain's window, S2 for the other.
        EXPECT_EQ (pluginHeaderButton (*step.window, "midiMuteButton").getToggleState(),
                   muted.contains (step.window == inChain ? "B" : "S2")) << step.what;
    }
}

TEST (GuiPluginHeader, ADoubleClickRenamesCloseKeepsItClosedAndTheOptionsMenuHidesTheButtons)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    PluginHeaderRig rig;
    auto chain = velunor::test::makeStereoChain (rig.chains(), "Vox");
    auto plugin = rig.addPlaceholder ("Own Name", chain.get());
    auto other = rig.addPlaceholder ("Other");
    ASSERT_TRUE (plugin != nullptr && other != nullptr);
    auto* window = rig.open (*plugin, { 100, 100 });
    ASSERT_NE (window, nullptr);
    // The label belongs to the header window, so this reference and window are good until the
    // close button is clicked at the end.
    auto& label = window->getHeader().getNameLabel();
    EXPECT_EQ (label.getText(), "Vox - Own Name");

    // A single click selects and does not edit; a double click edits, from the plug-in's own name.
    ASSERT_TRUE (pluginHeaderClick (label));
    EXPECT_EQ (label.getCurrentTextEditor(), nullptr);
    // The click on the label also selects the plug-in in the window manager.
    EXPECT_EQ (rig.windows.getSelectedProcessorId(), (unsigned int) plugin->getProcessorId());

    struct Rename { const char* typed; const char* stored; const char* shown; };
    // The rows run in order, so the empty text meets a plug-in already called "Lead". It has to
    // remove a stored name, not just find none.
    const Rename renames[] = {
        { "Lead",  "Lead", "Vox - Lead" },
        { "",      "",     "Vox - Own Name" },   // empty: the plug-in's own name again
    };

    for (const auto& r : renames)
    {
        // The left button, clicked twice.
        ASSERT_TRUE (pluginHeaderClick (label, { 1, 2, {} }));
        ASSERT_TRUE (velunor::test::pumpUntil ([&label] { return label.getCurrentTextEditor() != nullptr; })) << r.typed;
        auto* editor = label.getCurrentTextEditor();
        // The label reads "Vox - ..." but the editor must not, or committing it unchanged would
        // make the chain's name part of the plug-in's.
        EXPECT_EQ (editor->getText(), plugin->getName()) << "the edit starts from the name without the chain's";
        editor->setText (r.typed, true);
        // False keeps the typed text: the edit is committed as if it had been confirmed, and the
        // rename follows from that.
        label.hideEditor (false);

        EXPECT_EQ (plugin->getStoredName(), r.stored) << r.typed;
        EXPECT_EQ (label.getText(), r.shown) << r.typed;
    }

    // Options: "Show buttons in plugin window" switches the compact bar; the editor window
    // follows the bar's height.
    velunor::test::ScriptedPrompts::current().onMenu = [] (const juce::PopupMenu& menu)
    {
        bool found = false;

        // The iterator does not go into submenus, so the item must be at the top level of the
        // options menu.
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            found = found || it.getItem().text == "Show buttons in plugin window";

        EXPECT_TRUE (found);
    };

    // The same menu item is chosen twice: the first time it hides the buttons, the second time it
    // brings them back.
    for (const auto hidden : { true, false })
    {
        // The choice must be lined up before the click, since the click is what opens the menu.
        velunor::test::ScriptedPrompts::current().expectMenuItem (PluginContainer::showButtonsItem);
        ASSERT_TRUE (pluginHeaderClick (pluginHeaderButton (*window, "optionsButton")));
        // Waits for the processor's flag and then checks the windows without further pumping, so
        // they must have followed by the time the flag is seen.
        ASSERT_TRUE (velunor::test::pumpUntil ([&] { return plugin->getUseMinimalView() == hidden; })) << hidden;
        EXPECT_EQ (window->getHeight(), hidden ? 16 : 33);
        // The editor sits 1 pixel right of the header and directly below it, so it moves up to an
        // offset of 16 when the bar is compact and back to 33.
        EXPECT_EQ (window->getUIWindow()->getScreenPosition(), window->getScreenPosition() + juce::Point<int> (1, window->getHeight()));
        EXPECT_EQ (pluginHeaderButton (*window, "bypassButton").isShowing(), ! hidden);
        EXPECT_EQ (window->getHeader().getOutputMeter().isShowing(), ! hidden);
    }

    // Close: the window goes and a recall of the set does not bring it back.
    rig.windows.addViewSet (false);
    ASSERT_TRUE (pluginHeaderClick (pluginHeaderButton (*window, "closeButton")));
    // The click only starts the closing, so messages are pumped until the manager no longer lists
    // the window. From here on window and label must not be used.
    ASSERT_TRUE (velunor::test::pumpUntil ([&] { return ! rig.windows.isWindowOpen (plugin->getProcessorId()); }));
    rig.windows.recallViewSet (1);
    rig.windows.recallViewSet (0);
    // Checked after the recall of set 0. If closing had merely hidden the window and left it
    // marked as open in the set, it would be back now.
    EXPECT_FALSE (rig.windows.isWindowOpen (plugin->getProcessorId()));
    EXPECT_EQ (rig.windows.getWindow (plugin->getProcessorId()), nullptr);
}

TEST (GuiPluginHeader, PicturesOfTheOneRowTwoRowAndCompactBarsOverRealEditors)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    PluginHeaderRig rig;
    // These load real plug-in files, unlike the placeholders, so that the picture shows true
    // editors under the bars.
    auto gain = rig.addReal (velunor::test::TestPlugins::testGain());
    auto eq = rig.addReal (velunor::test::TestPlugins::dpfThreeBandEq());
    auto pan = rig.addReal (velunor::test::TestPlugins::dpfPingPongPan());
    ASSERT_TRUE (gain != nullptr && eq != nullptr && pan != nullptr);

    // Set before the window opens, so the compact form is what it comes up in.
    pan->setUseMinimalView (true);
    // The three positions spread the windows over the display so that one picture can show them.
    auto* a = rig.open (*gain, { 10, 10 });
    auto* b = rig.open (*eq, { 10, 420 });
    auto* c = rig.open (*pan, { 700, 10 });
    ASSERT_TRUE (a != nullptr && b != nullptr && c != nullptr);

    // Two rows need an editor below 350: the fixture's generic editor made narrow.
    if (auto* editor = a->getUIWindow()->getEditor())
        editor->setSize (320, editor->getHeight());

    // The new width has to travel from the editor through its window to the header, so the test
    // waits for the two rows. The width 320 is below the limit of 350.
    ASSERT_TRUE (velunor::test::pumpUntil ([a] { return a->getHeader().isInTwoRows(); })) << a->getWidth();
    EXPECT_EQ (a->getHeight(), 66);
    EXPECT_FALSE (b->getHeader().isInTwoRows());
    EXPECT_EQ (b->getHeight(), 33);
    EXPECT_EQ (c->getHeight(), 16);

    // The offset rule holds for all three forms: the editor starts 66, 33 or 16 pixels below the
    // top of its header.
    for (auto* w : { a, b, c })
        EXPECT_EQ (w->getUIWindow()->getScreenPosition(), w->getScreenPosition() + juce::Point<int> (1, w->getHeight()));

    // Gives the editors and bars time to paint before the screen is captured.
    velunor::test::pumpFor (300);
    const auto file = VirtualDisplay::getShotsFolder().getChildFile ("plugin-header-bars.png");
    juce::ChildProcess import;
    // Runs ImageMagick's import on the root window, which takes the whole display. A machine
    // without that tool fails here.
    ASSERT_TRUE (import.start (juce::StringArray { "import", "-window", "root", file.getFullPathName() }));
    import.waitForProcessToFinish (20000);
    // The check is for the file alone; how the bars look is for a person to judge.
    EXPECT_TRUE (file.existsAsFile());
}

//==============================================================================
TEST (GuiJackPluginHeaderMeters, TheOutputMeterFollowsAnOscillatorOnTheDummyServer)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    const juce::File oscillatorFile ("/usr/lib/vst/lsp-plugins/oscillator-mono.so");
    // A machine without this plug-in fails the test and does not skip it.
    ASSERT_TRUE (oscillatorFile.existsAsFile());
    juce::String serverError;
    ASSERT_TRUE (velunor::test::JackServer::ensureRunning (serverError)) << serverError;

    // The meters register with the meter clock they are given when the bar is made.
    MeterUpdater updater (12);
    updater.setActive (true);

    PluginHeaderRig rig;
    auto& core = *rig.model->getAudioCore();
    // Opening the device is repeated while the server reports itself busy.
    velunor::test::JackServer::retryWhileBusy (core, [&] { core.loadAudioMidiSettings(); });
    core.startAudio();
    // Without a device no audio would be processed and the wait for a level below would simply run
    // out, so the test stops here.
    ASSERT_NE (core.getCurrentAudioDevice(), nullptr);

    auto chain = velunor::test::makeStereoChain (rig.chains(), "Tone");
    // Connects the chain to the hardware input and output nodes, so that it takes part in the
    // running graph.
    rig.chains().patchChainIo (chain.get(), AudioEngine::Router::hardwareInputNodeId, AudioEngine::Router::hardwareOutputNodeId, 0, 0);
    const auto type = velunor::test::scanPluginType (*rig.model->getPluginTypeManager(), oscillatorFile);
    auto oscillator = rig.model->getProcessorManager()->createPlugin (type, 0, chain.get(), false);
    ASSERT_NE (oscillator, nullptr);
    // The oscillator makes its own tone, so the chain needs no input signal for the meter to move.
    chain->insertPlugin (oscillator, -1);

    PluginHeaderEditorStandIn editor (700);
    // Gets updater and not rig.meters, whose clock stands still and would leave the meter at rest.
    PluginHeaderComponent bar (&editor, *oscillator, rig.windows, updater);
    auto& meter = bar.getOutputMeter();
    // Cast so that two MeterSource pointers are compared; the container's own address may differ
    // from that of its MeterSource part.
    EXPECT_EQ (meter.getSource(), static_cast<MeterSource*> (oscillator.get()));
    // The channel count is tested first, so level 0 is not read before the meter has a channel. Up
    // to ten seconds are allowed for a level above 0.05. EXPECT lets the test go on to stop the
    // audio even if none arrives.
    EXPECT_TRUE (velunor::test::pumpUntil ([&] { return meter.getNumChannels() > 0 && meter.getShownLevel (0) > 0.05f; }, 10000));

    // Stops the audio while the oscillator, its chain and the bar still exist; they are destroyed
    // when the test returns.
    core.stopAudio();
}
