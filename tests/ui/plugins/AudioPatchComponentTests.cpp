// The channel patch of a processor: rows, their connection texts, the bus labels, and the menu
// choices on the live router and on a stored patch.
#include <gtest/gtest.h>

#include "engine/AudioCore.h"
#include "engine/PatchContainer.h"
#include "engine/Router.h"
#include "engine/RoutingMenus.h"
#include "engine/RoutingTestHelpers.h"
#include "model/DataModule.h"
#include "model/PluginContainer.h"
#include "model/ProcessorManager.h"
#include "model/ProcessorManagerTestHelpers.h"
#include "rig/ScriptedPrompts.h"
#include "rig/TestAppContext.h"
#include "rig/TestPlugins.h"
#include "ui/plugins/AudioPatchComponent.h"

using velunor::test::Route;
using velunor::test::ScriptedPrompts;

namespace
{
    /** "Mix" (10 inputs, 2 outputs) fed by "Drums" and "Keys" (2 outputs each) and feeding
        "Bus" (2 inputs), all nodes of the model's router. */
    struct PatchRowsFixture
    {
        // Also called by the member initialisers below, which is why the model has to be declared
        // before the processors.
        AudioEngine::Router& router() const   { return model->getAudioCore()->getRouter(); }

        /** The id of the menu item with that text in the menu of a channel of Mix, 0 when there
            is none (as the user finds it: by its text). */
        int itemWithText (int channel, bool inputSide, const juce::String& text) const
        {
            // Builds the menu afresh from the live router and reads it without showing it. The
            // iterator also goes into submenus, and the first item with the text wins. 0 is free
            // to mean "none" because a popup menu returns it when dismissed.
            juce::PopupMenu menu;
            AudioEngine::RoutingMenus (router()).addInputSourceMenuItems (menu, mixId, channel, inputSide, nullptr, false);

            for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
                if (it.getItem().text == text)
                    return it.getItem().itemID;

            return 0;
        }

        // Collects the connections from the output points only, so each one is listed once, as
        // source node, source channel, destination node, destination channel. Sorting makes the
        // result independent of the order in which the connections were added.
        static std::vector<Route> storedRoutes (const PatchContainer& patch)
        {
            std::vector<Route> routes;

            for (int i = 0; i < patch.getNumOutputPoints(); ++i)
                for (auto* c : patch.getOutputPoint (i)->connections)
                    routes.emplace_back (c->outputNodeId, c->outputChannelId, c->inputNodeId, c->inputChannelId);

            std::sort (routes.begin(), routes.end());
            return routes;
        }

        // Static constants, so the table of cases can name the nodes before any fixture exists.
        static constexpr int mixId = 5001, drumsId = 5002, keysId = 5003, busId = 5004;

        // The order matters: the initialisers that follow call router(), which reads this member.
        DataModule::Ptr model { new DataModule (velunor::test::TestAppContext::make()) };
        std::shared_ptr<velunor::test::RoutingTestProcessor> mix   = velunor::test::addProcessor (router(), mixId, "Mix", 10, 2),
                                                             drums = velunor::test::addProcessor (router(), drumsId, "Drums", 0, 2),
                                                             keys  = velunor::test::addProcessor (router(), keysId, "Keys", 0, 2),
                                                             bus   = velunor::test::addProcessor (router(), busId, "Bus", 2, 0);
    };

    juce::StringArray patchRowTexts (const PluginPatchComponent& side)
    {
        // Takes the full text of each row from top to bottom, number and connection together.
        juce::StringArray texts;

        for (int i = 0; i < side.getNumChannelRows(); ++i)
            texts.add (side.getChannelRow (i)->getText());

        return texts;
    }

    /** A press on a row, as the row's mouse listener passes it on. */
    void pressPatchRow (PluginPatchComponent& side, int row)
    {
        // The position is the same for every row, so the label passed as the event's component is
        // what tells the side which row was pressed.
        auto* label = side.getChannelRow (row);
        ASSERT_NE (label, nullptr);
        side.mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { 5.0f, 5.0f },
                                          juce::ModifierKeys::leftButtonModifier, juce::MouseInputSource::defaultPressure,
                                          0.0f, 0.0f, 0.0f, 0.0f, label, label, juce::Time::getCurrentTime(), { 5.0f, 5.0f },
                                          juce::Time::getCurrentTime(), 1, false));
    }
}

//==============================================================================
TEST (AudioPatchComponent, RowsNumberTheChannelsAndFollowTheRouter)
{
    PatchRowsFixture f;
    // Each route is source node, source channel, destination node, destination channel, counted
    // from 0, while the rows count from 1: Drums 0 into Mix 0 reads "01 - Drums Out 01". Mix input
    // 1 gets two sources and Mix output 0 two destinations, which gives the "Summed" and "Split"
    // texts.
    velunor::test::connectAll (f.router(), { { f.drumsId, 0, f.mixId, 0 },
                                             { f.drumsId, 1, f.mixId, 1 }, { f.keysId, 1, f.mixId, 1 },
                                             { f.mixId, 0, f.busId, 0 }, { f.mixId, 0, f.busId, 1 } });
    AudioPatchComponent patch (f.model.get());
    // The size before any processor is set.
    EXPECT_EQ (patch.getWidth(), 600);
    EXPECT_EQ (patch.getHeight(), 110);

    patch.setProcessor (f.mix.get(), nullptr);

    const auto inputs = patchRowTexts (patch.getInputs());
    ASSERT_EQ (inputs.size(), 10);
    EXPECT_EQ (inputs[0], "01 - Drums Out 01");
    EXPECT_EQ (inputs[1], "02 - Summed from 2 sources");
    EXPECT_EQ (inputs[8], "09 - Not Connected");
    EXPECT_EQ (inputs[9], "10 - Not Connected");
    EXPECT_EQ (patchRowTexts (patch.getOutputs()), juce::StringArray ({ "01 - Split to 2 destinations", "02 - Not Connected" }));
    EXPECT_EQ (patch.getInputs().getChannelRow (9)->getName(), "input9");
    EXPECT_EQ (patch.getOutputs().getChannelRow (1)->getName(), "input1") << "the output rows are named so too";
    // The component ID carries the row's index from 0, one less than the number shown in its text.
    EXPECT_EQ (patch.getOutputs().getChannelRow (1)->getComponentID(), "1");

    // One bus a side: no bus label; the height is what the rows need.
    EXPECT_EQ (patch.getInputs().getNumBusLabels(), 0);
    // Ten rows of 12 pixels each.
    EXPECT_EQ (patch.getInputs().getPreferredHeight(), 120);
    EXPECT_EQ (patch.getHeight(), patch.getOutputs().getBottom() + 10);

    // A routing change reaches the rows through the router's change message.
    f.router().removeConnection (f.drumsId, 0, f.mixId, 0, true);
    // Delivers the pending change message at once, so the row can be checked on the next line
    // without running a message loop.
    f.router().dispatchPendingMessages();
    EXPECT_EQ (patch.getInputs().getChannelRow (0)->getText(), "01 - Not Connected");

    // A side without channels, and a processor without inputs: hidden, its place kept.
    patch.setProcessor (f.drums.get(), nullptr);
    EXPECT_EQ (patch.getInputs().getNumChannelRows(), 0);
    // A side without rows still asks for 10 pixels; the position of the output band below counts
    // on them.
    EXPECT_EQ (patch.getInputs().getPreferredHeight(), 10);
    EXPECT_FALSE (patch.getInputBand().isVisible());
    EXPECT_FALSE (patch.getInputs().isVisible());
    EXPECT_TRUE (patch.getOutputBand().isVisible());
    // 34 pixels down: the hidden input side still takes up its 10.
    EXPECT_EQ (patch.getOutputBand().getY(), 16 + 3 + 10 + 5);

    // No processor: everything hidden, the height stays.
    const auto height = patch.getHeight();
    patch.setProcessor (nullptr, nullptr);
    EXPECT_FALSE (patch.getOutputBand().isVisible());
    EXPECT_FALSE (patch.getOutputs().isVisible());
    EXPECT_EQ (patch.getHeight(), height);

    // A processor that went: its rows lose their connection texts.
    patch.setProcessor (f.keys.get(), nullptr);
    // The node leaves the router and the fixture then drops its own reference, all before the
    // change message goes out. The patch therefore refreshes when the processor is already gone:
    // it keeps its two rows but has only their numbers to show.
    f.router().removeNode (f.keysId);
    f.keys.reset();
    f.router().sendChangeMessage();
    f.router().dispatchPendingMessages();
    EXPECT_EQ (patchRowTexts (patch.getOutputs()), juce::StringArray ({ "01", "02" }));
    pressPatchRow (patch.getOutputs(), 0);   // nothing to ask
    // No answer was queued for the press, so the check is that no menu was opened at all.
    EXPECT_EQ (ScriptedPrompts::current().countOf (ModalPrompts::Kind::popupMenu), 0);
}

TEST (AudioPatchComponent, InputBusesAfterTheFirstAreNamedInTheGapsBeforeThem)
{
    velunor::test::ManagerFixture f;
    auto plugin = f.create (f.scan (velunor::test::TestPlugins::testBuses()));
    ASSERT_NE (plugin, nullptr);
    // The three input buses share five channels as 2, 2 and 1, which the row positions below show.
    ASSERT_EQ (plugin->getBusCount (true), 3);

    AudioPatchComponent patch (f.model.get());
    patch.setProcessor (plugin.get(), nullptr);
    auto& inputs = patch.getInputs();

    ASSERT_EQ (inputs.getNumChannelRows(), 5);
    // The first bus has no label, so label 0 belongs to the second bus and label 1 to the third.
    ASSERT_EQ (inputs.getNumBusLabels(), 2);
    EXPECT_EQ (inputs.getBusLabel (0)->getText(), "Side Chain");
    EXPECT_EQ (inputs.getBusLabel (1)->getText(), "Aux In");
    // Five rows of 12 pixels and two gaps of 14: 60 + 28 = 88.
    EXPECT_EQ (inputs.getPreferredHeight(), 88);
    EXPECT_EQ (inputs.getHeight(), 88);

    // Rows at 12-pixel steps, a 14-pixel gap before each bus after the first, its name inside.
    const std::vector<int> rowTops { 0, 12, 38, 50, 76 };

    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (inputs.getChannelRow (i)->getY(), rowTops[(size_t) i]) << i;

    // The gap runs from 24 to 38. The name starts 2 pixels into it and, 12 high, ends where the
    // bus's first row begins. The second name sits the same way in the gap from 62 to 76.
    EXPECT_EQ (inputs.getBusLabel (0)->getBounds(), juce::Rectangle<int> (3, 26, inputs.getWidth() - 3, 12));
    EXPECT_EQ (inputs.getBusLabel (1)->getY(), 64);
    EXPECT_EQ (patch.getOutputs().getNumBusLabels(), 0);
}

//==============================================================================
TEST (AudioPatchComponent, MenuChoicesChangeTheLiveRouterOrTheStoredPatch)
{
    // Every case states both lists afterwards, so a choice that edits the right list but also
    // touches the other one fails.
    struct Case
    {
        const char* what;
        bool input, stored, shift;
        const char* item;   // text of the chosen item; "" dismisses the menu
        std::vector<Route> live, patch;   // Mix's connections afterwards
    };

    // Being constexpr, these can be used in the lambda further down without a capture.
    constexpr auto mix = PatchRowsFixture::mixId, drums = PatchRowsFixture::drumsId,
                   keys = PatchRowsFixture::keysId, bus = PatchRowsFixture::busId;

    // Before each case both the router and the stored patch hold Drums 1 -> Mix 1 and
    // Mix 1 -> Bus 1; the stored patch also Keys 1 -> Mix 1 (two sources).
    const std::vector<Route> liveStart { { drums, 0, mix, 0 }, { mix, 0, bus, 0 } };
    const std::vector<Route> patchStart { { drums, 0, mix, 0 }, { keys, 0, mix, 0 }, { mix, 0, bus, 0 } };

    // A plain choice replaces all connections of the pressed channel on that side, and shift adds
    // to them. On the stored patch, "Drums Output 02" turns the two sources of Mix 1 into Drums
    // channel 1 alone; with shift all three remain. Clearing an input leaves the output's
    // connection alone, and the reverse.
    const std::vector<Case> cases
    {
        { "live input, replace",   true,  false, false, "Keys Output 01", { { keys, 0, mix, 0 }, { mix, 0, bus, 0 } }, patchStart },
        { "live input, sum",       true,  false, true,  "Keys Output 01", { { drums, 0, mix, 0 }, { keys, 0, mix, 0 }, { mix, 0, bus, 0 } }, patchStart },
        { "live input, clear",     true,  false, false, "Not Connected",  { { mix, 0, bus, 0 } }, patchStart },
        { "live output, split",    false, false, true,  "Bus Input 02",   { { drums, 0, mix, 0 }, { mix, 0, bus, 0 }, { mix, 0, bus, 1 } }, patchStart },
        { "live, dismissed",       true,  false, false, "",               liveStart, patchStart },
        { "stored input, replace", true,  true,  false, "Drums Output 02", liveStart, { { drums, 1, mix, 0 }, { mix, 0, bus, 0 } } },
        { "stored input, sum",     true,  true,  true,  "Drums Output 02", liveStart, { { drums, 0, mix, 0 }, { drums, 1, mix, 0 }, { keys, 0, mix, 0 }, { mix, 0, bus, 0 } } },
        { "stored input, clear",   true,  true,  false, "Not Connected",   liveStart, { { mix, 0, bus, 0 } } },
        { "stored output, replace", false, true, false, "Bus Input 02",    liveStart, { { drums, 0, mix, 0 }, { keys, 0, mix, 0 }, { mix, 0, bus, 1 } } },
        { "stored output, split",  false, true,  true,  "Bus Input 02",    liveStart, { { drums, 0, mix, 0 }, { keys, 0, mix, 0 }, { mix, 0, bus, 0 }, { mix, 0, bus, 1 } } },
        { "stored output, clear",  false, true,  false, "Not Connected",   liveStart, { { drums, 0, mix, 0 }, { keys, 0, mix, 0 } } },
        { "stored, dismissed",     false, true,  false, "",                liveStart, patchStart },
    };

    for (const auto& c : cases)
    {
        // A new model, router and stored patch for each case, so no edit carries over into the
        // next.
        PatchRowsFixture f;
        auto& prompts = ScriptedPrompts::current();
        velunor::test::connectAll (f.router(), liveStart);

        // Declared before the component, which is given a pointer to it, so it outlives the
        // component.
        PatchContainer stored;
        for (auto& [s, sc, d, dc] : patchStart)
            stored.addConnection (s, sc, d, dc, false);

        AudioPatchComponent patch (f.model.get());
        // The second argument decides which list the menu edits: the stored patch when given, the
        // live router when null.
        patch.setProcessor (f.mix.get(), c.stored ? &stored : nullptr);

        // The id is looked up in a menu built from the live router, for the stored cases too, so
        // an item must have the same id in both menus. An empty text gives 0, the answer of a
        // dismissed menu.
        const auto itemId = juce::String (c.item).isEmpty() ? 0 : f.itemWithText (0, c.input, c.item);
        // Without this stop, a text missing from the menu would give 0 and the case would run as a
        // dismissal.
        ASSERT_TRUE (juce::String (c.item).isEmpty() || itemId != 0) << c.what;
        prompts.expectMenuItem (itemId);

        {
            // The press itself carries only the left button, so shift has to be seen as a held
            // key. The block limits it to the press, and the checks run with the modifiers
            // restored.
            const velunor::test::ScopedModifiers held (c.shift ? juce::ModifierKeys::shiftModifier : 0);
            pressPatchRow (c.input ? patch.getInputs() : patch.getOutputs(), 0);
        }

        // The menu was opened and took its answer. For the dismissed cases this tells a menu
        // closed without a choice from one that never appeared.
        EXPECT_EQ (prompts.numUnanswered(), 0) << c.what;
        EXPECT_EQ (velunor::test::routesOf (f.router()), velunor::test::sorted (c.live)) << c.what;
        EXPECT_EQ (PatchRowsFixture::storedRoutes (stored), velunor::test::sorted (c.patch)) << c.what;

        // The texts come from the list that was edited.
        patch.setProcessor (f.mix.get(), c.stored ? &stored : nullptr);
        // Counts the routes that end at Mix's first input: element 2 is the destination node,
        // element 3 its channel. "stored input, sum" gives 3, "live input, clear" gives 0.
        const auto expectedSources = (int) std::count_if (c.stored ? c.patch.begin() : c.live.begin(), c.stored ? c.patch.end() : c.live.end(),
                                                          [] (const Route& r) { return std::get<2> (r) == mix && std::get<3> (r) == 0; });
        // Checks both directions: the text must end in "Not Connected" when no source is left and
        // must not when there is one. The output cases run it too, as their edits must leave the
        // input row alone.
        EXPECT_EQ (patch.getInputs().getChannelRow (0)->getText().endsWith ("Not Connected"), expectedSources == 0) << c.what;
    }
}
