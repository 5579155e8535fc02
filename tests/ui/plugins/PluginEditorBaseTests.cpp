// The base of the selected-processor panels: what each selection change makes a panel do, and the
// titled band of the routing panels.
#include <gtest/gtest.h>

#include "engine/ChainManager.h"
#include "engine/ProcessorChain.h"
#include "model/DataModule.h"
#include "model/PluginContainer.h"
#include "model/ProcessorManager.h"
#include "model/ProcessorManagerTestHelpers.h"
#include "rig/TestAppContext.h"
#include "ui/plugins/IOBandSeperator.h"
#include "ui/plugins/PluginEditorBase.h"
#include "ui/plugins/PluginWindowManager.h"

#include <functional>

namespace
{
    /** A panel that writes down every call the base makes, with the processor it had then. */
    struct EditorBaseProbe final : public juce::Component,
                                   public PluginEditorBase
    {
        EditorBaseProbe (PluginWindowManager& windows, DataModule& model, bool anyProcessor)
            : PluginEditorBase (&windows, &model)
        {
            // The flag has to be set before the first follow, since that call already chooses
            // between showProcessor() and showNoProcessor().
            showsAnyProcessor = anyProcessor;
            // Called from this body and not from the base's constructor: by now calls exists and
            // virtual calls reach the overrides below.
            followCurrentSelection();
        }

        // Empties the list as it hands it over, so every check sees just the calls made since the
        // previous one.
        juce::StringArray takeCalls()   { auto taken = calls; calls.clear(); return taken; }

        void showProcessor() override         { calls.add ("show " + nameOfFollowed()); }
        void showNoProcessor() override       { calls.add ("none"); }
        void attachToProcessor() override     { calls.add ("attach " + nameOfFollowed()); }
        void detachFromProcessor() override   { calls.add ("detach " + nameOfFollowed()); }

        // "gone" turns up in a call's text if the base has already dropped its pointer. The
        // removal step expects "detach Alpha", so the processor must still be set while
        // detachFromProcessor() runs.
        juce::String nameOfFollowed() const   { return processor != nullptr ? processor->getName() : juce::String ("gone"); }

        juce::StringArray calls;
    };

    /** A stand-alone plug-in "Alpha", and a chain "Drums" that holds the plug-in "Beta". */
    struct EditorBaseFixture
    {
        EditorBaseFixture()
        {
            alpha = placeholder ("Alpha", nullptr);
            // Drums has to exist before Beta, which is created with the chain's pointer and then
            // inserted into it.
            drums = velunor::test::makeStereoChain (*manager().getChainManager(), "Drums");
            beta = placeholder ("Beta", drums.get());
            drums->insertPlugin (beta, -1);
        }

        ProcessorManager& manager() const   { return *model->getProcessorManager(); }

        std::shared_ptr<PluginContainer> placeholder (const juce::String& name, ProcessorChain* chain) const
        {
            juce::PluginDescription unknown;
            unknown.pluginFormatName = "VST3";
            unknown.name = unknown.descriptiveName = name;
            // No plug-in file lies at this path; the name is all the tests need from the
            // description.
            unknown.fileOrIdentifier = "/nowhere/" + name + ".vst3";
            return manager().createPlugin (unknown, 0, chain, true);
        }

        void select (const std::shared_ptr<VnProcessorBase>& p)
        {
            // Id 0 stands for no selection, so select (nullptr) clears it.
            windows.selectProcessor (p != nullptr ? (unsigned int) p->getProcessorId() : 0u);
            // A selection set sends its change message asynchronously. Dispatching it here means
            // the panels have reacted when select() returns, without a running message loop.
            windows.getSelectionSet().dispatchPendingMessages();
        }

        // The order of these members counts: windows is built from the model and its settings, so
        // the model comes first and is released after it.
        DataModule::Ptr model { new DataModule (velunor::test::TestAppContext::make()) };
        PluginWindowManager windows { model.get(), *model->getContext().settings };
        std::shared_ptr<PluginContainer> alpha, beta;
        std::shared_ptr<ProcessorChain> drums;
    };
}

//==============================================================================
TEST (PluginEditorBase, EachSelectionChangeLeavesTheOldProcessorOnceAndShowsTheNew)
{
    EditorBaseFixture f;
    auto& set = f.windows.getSelectionSet();
    // Two panels on one selection that differ in the flag alone. They are declared after the
    // fixture and so go before the window manager they listen to.
    EditorBaseProbe any (f.windows, *f.model, true), pluginsOnly (f.windows, *f.model, false);
    EXPECT_EQ (any.takeCalls(), juce::StringArray ("none"));
    EXPECT_EQ (pluginsOnly.takeCalls(), juce::StringArray ("none"));

    struct Step
    {
        const char* what;
        std::function<void()> change;
        juce::StringArray anyPanel, pluginsOnlyPanel;
    };

    const auto id = [] (auto& p) { return (unsigned int) p->getProcessorId(); };

    // The steps run in order, each from the selection the one before it left. A change reads
    // detach, attach, show; the plugins-only panel attaches to a chain too, but then shows
    // nothing. In "several" three edits of the set share one dispatch, so a single round of calls
    // comes, for Drums, the first selected. A repeated message for the same selection runs the
    // full round again, and with nothing selected it gives just "none".
    const std::vector<Step> steps
    {
        { "a plug-in",         [&] { f.select (f.alpha); },
                               { "attach Alpha", "show Alpha" }, { "attach Alpha", "show Alpha" } },
        { "a chain",           [&] { f.select (f.drums); },
                               { "detach Alpha", "attach Drums", "show Drums" }, { "detach Alpha", "attach Drums", "none" } },
        { "a chained plug-in", [&] { f.select (f.beta); },
                               { "detach Drums", "attach Beta", "show Beta" }, { "detach Drums", "attach Beta", "show Beta" } },
        { "several",           [&] { set.selectOnly (id (f.drums)); set.addToSelection (id (f.alpha)); set.dispatchPendingMessages(); },
                               { "detach Beta", "attach Drums", "show Drums" }, { "detach Beta", "attach Drums", "none" } },
        { "the same again",    [&] { set.sendSynchronousChangeMessage(); },
                               { "detach Drums", "attach Drums", "show Drums" }, { "detach Drums", "attach Drums", "none" } },
        { "nothing",           [&] { f.select (nullptr); },
                               { "detach Drums", "none" }, { "detach Drums", "none" } },
        { "nothing again",     [&] { set.sendSynchronousChangeMessage(); },
                               { "none" }, { "none" } },
        { "a plug-in again",   [&] { f.select (f.alpha); },
                               { "attach Alpha", "show Alpha" }, { "attach Alpha", "show Alpha" } },
        // The window manager deselects a removed plug-in synchronously: the panels leave it
        // while it still exists.
        { "its removal",       [&] { f.manager().removePlugin (f.alpha); set.dispatchPendingMessages(); },
                               { "detach Alpha", "none" }, { "detach Alpha", "none" } },
    };

    // Both lists are emptied after every step, so a missing or surplus call fails at the step that
    // caused it.
    for (const auto& step : steps)
    {
        step.change();
        EXPECT_EQ (any.takeCalls(), step.anyPanel) << step.what;
        EXPECT_EQ (pluginsOnly.takeCalls(), step.pluginsOnlyPanel) << step.what;
    }

    EXPECT_EQ (any.getShownProcessor(), nullptr);
    EXPECT_EQ (any.getShownPlugin(), nullptr);
    // Drops the fixture's reference while both panels still live; they detached from Alpha in the
    // last step.
    f.alpha.reset();
}

TEST (PluginEditorBase, FollowsTheSelectionAsItIsWhenMadeAndOnlyAReplacedInstanceRefreshesIt)
{
    EditorBaseFixture f;
    // Selected and dispatched before the panel exists, so no change message will tell it about
    // Beta; it has to read the selection when made.
    f.select (f.beta);

    EditorBaseProbe panel (f.windows, *f.model, true);
    EXPECT_EQ (panel.takeCalls(), juce::StringArray ({ "attach Beta", "show Beta" })) << "made while Beta is selected";
    EXPECT_EQ (panel.getShownPlugin(), f.beta.get());
    EXPECT_EQ (panel.getShownProcessor(), f.beta.get());

    for (const int code : { 1, 2, 3 })
    {
        f.beta->notifyStructureChanged (code);
        EXPECT_TRUE (panel.takeCalls().isEmpty()) << code;
    }

    // Code 0 shows the same processor anew. There is no detach or attach, because the container
    // being followed has not changed.
    f.beta->notifyStructureChanged (0);
    EXPECT_EQ (panel.takeCalls(), juce::StringArray ("show Beta"));

    // Another broadcaster's change message is not the selection's.
    juce::ChangeBroadcaster other;
    // Without a check of the source this would run the whole detach, attach, show round for Beta,
    // as a repeated selection message does.
    panel.changeListenerCallback (&other);
    EXPECT_TRUE (panel.takeCalls().isEmpty());
}

TEST (PluginEditorBase, APanelGoneFirstLeavesNoListenerOnTheProcessor)
{
    EditorBaseFixture f;
    f.select (f.alpha);
    // A baseline and not an assumed zero, as the model and the window manager may listen to Alpha
    // as well.
    const auto before = f.alpha->getNumProcessorListeners();

    {
        // The panel dies at the end of this scope with Alpha still selected, so no selection
        // change detaches it and its destruction has to take the listener off.
        EditorBaseProbe panel (f.windows, *f.model, true);
        EXPECT_EQ (f.alpha->getNumProcessorListeners(), before + 1);
    }

    EXPECT_EQ (f.alpha->getNumProcessorListeners(), before);
    f.select (nullptr);   // no panel left to be told
}

//==============================================================================
TEST (IOBandSeperator, ShowsItsTitleAtOnceAndPaintsTheColourSetLater)
{
    IOBandSeperator band ("Outputs");
    EXPECT_EQ (band.getTitle(), "Outputs");
    EXPECT_EQ (band.getWidth(), 600);
    EXPECT_EQ (band.getHeight(), 16);

    band.setTitle ("Inputs", juce::Colour (0xff25a7fc));
    EXPECT_EQ (band.getTitle(), "Inputs");

    // Cleared to transparent and as large as the band, so image and component coordinates are the
    // same.
    juce::Image image (juce::Image::ARGB, 600, 16, true);
    {
        juce::Graphics g (image);
        band.paintEntireComponent (g, false);
    }

    // Inside the outline, right of the title: the band's colour, a little brighter lower down.
    const auto inside = image.getPixelAt (400, 8);
    // The tolerance of 0.1 leaves room for the gradient around the colour that was set.
    EXPECT_NEAR (inside.getFloatRed(), juce::Colour (0xff25a7fc).getFloatRed(), 0.1f);
    EXPECT_NEAR (inside.getFloatBlue(), juce::Colour (0xff25a7fc).getFloatBlue(), 0.1f);
    // The blue has a brightness of about 0.99 (252 / 255), so with the plain colour inside, the
    // top row must stay below about 0.79.
    EXPECT_LT (image.getPixelAt (400, 0).getBrightness(), inside.getBrightness() - 0.2f) << "the black outline";
}
