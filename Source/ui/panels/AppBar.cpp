/*
 * Builds the bar's sections from the model and places them in a row whose widths it works out
 * itself. The spec table, the computed areas and the component list in resized() are matched by
 * index, so the table and the list must keep the same order and length. Without a model only the
 * view mode selector is created; an absent section is skipped in the layout, but its space stays
 * reserved. The sections hold on to objects of the model, so detachFromModel() has to run while
 * the model still exists.
 */
#include "ui/panels/AppBar.h"

#include "control/GlobalOscController.h"
#include "engine/AudioCore.h"
#include "model/DataModule.h"
#include "project/RedundancyModule.h"
#include "ui/panels/AudioStatusBar.h"
#include "ui/panels/ControllerEditBarComp.h"
#include "ui/panels/CueListApplicationBar.h"
#include "ui/panels/GlobalSnapshotBarComp.h"
#include "ui/panels/ProjectStatusBar.h"
#include "ui/panels/RedundancyStatusComponent.h"
#include "ui/panels/SelectedProcessorBarComp.h"
#include "ui/panels/TempoBarComponent.h"
#include "ui/panels/ViewModeSelectorComponent.h"
#include "ui/plugins/PluginWindowManager.h"

#include <cmath>
#include <vector>

namespace
{
    /** One item of the bar's flex row: grow factor, limits and right margin. */
    struct AppBarItemSpec { float grow; float minWidth; float maxWidth; float rightMargin; };

    // Limits are applied only when they are zero or more, so a negative value means none.
    constexpr float appBarNoLimit = -1.0f;

    const AppBarItemSpec appBarItems[] {
        { 0.2f,  appBarNoLimit, 224.0f,        0.0f },   // selected plug-in
        { 0.2f,  100.0f,        200.0f,        0.0f },   // project
        { 0.2f,  appBarNoLimit, 400.0f,        0.0f },   // audio
        { 0.2f,  140.0f,        250.0f,        0.0f },   // hardware controllers
        { 0.15f, appBarNoLimit, 240.0f,        0.0f },   // cue list
        { 0.15f, appBarNoLimit, 240.0f,        0.0f },   // global snapshot
        { 0.1f,  appBarNoLimit, 120.0f,        0.1f },   // tempo
        { 0.1f,  appBarNoLimit, 120.0f,        0.1f },   // redundancy (its share stays while it is hidden)
        { 0.02f, appBarNoLimit, appBarNoLimit, 0.0f },   // empty
        { 0.2f,  224.0f,        348.0f,        0.0f },   // view modes
    };

    /** The widths of the items: the space shared by grow factor, each share kept within its
        item's limits; the space an item cannot take at its limit goes to the others (the
        flexible-length resolution of CSS, which JUCE's FlexBox does not follow for items with a
        minimum width and no basis). */
    std::vector<double> appBarItemWidths (double total)
    {
        constexpr auto numItems = std::size (appBarItems);
        std::vector<double> widths (numItems, 0.0);
        std::vector<bool> frozen (numItems, false);

        // Margins are fixed, so they come off before the sharing: a bar of 1000 leaves 999.8.
        for (const auto& spec : appBarItems)
            total -= spec.rightMargin;

        // A round that does not finish freezes at least one item, so one round more than there are
        // items is enough. Example for 1000: a grow factor of 0.2 out of 1.52 gives about 131.6,
        // which raises the controllers to 140 and the view modes to 224. Both freeze, and the
        // second round shares the other 635.8 over a grow sum of 1.12, which breaks no limit and
        // ends the loop.
        for (size_t round = 0; round <= numItems; ++round)
        {
            double space = total, grow = 0.0;

            for (size_t i = 0; i < numItems; ++i)
            {
                if (frozen[i])
                    space -= widths[i];
                else
                    grow += appBarItems[i].grow;
            }

            // Protects the division by grow below. The empty item has no limits and so is not
            // frozen early; it takes what is left over once the others are at their maximum.
            if (grow <= 0.0)
                break;

            double violation = 0.0;
            std::vector<double> wanted (numItems, 0.0), clamped (numItems, 0.0);

            for (size_t i = 0; i < numItems; ++i)
            {
                if (frozen[i])
                    continue;

                const auto& spec = appBarItems[i];
                // Frozen minimums can exceed the total, which makes space negative; the open items
                // then get zero width. The minimums add up to 464, so a narrower bar has a row
                // that runs past its right edge.
                wanted[i] = juce::jmax (0.0, space) * spec.grow / grow;
                clamped[i] = wanted[i];

                if (spec.maxWidth >= 0.0f)
                    clamped[i] = juce::jmin (clamped[i], (double) spec.maxWidth);
                if (spec.minWidth >= 0.0f)
                    clamped[i] = juce::jmax (clamped[i], (double) spec.minWidth);

                violation += clamped[i] - wanted[i];
            }

            const auto done = std::abs (violation) < 1.0e-9;

            for (size_t i = 0; i < numItems; ++i)
            {
                if (frozen[i])
                    continue;

                // Only the items on the side of the overall violation are settled. When it is
                // positive, the raised minimums took too much and the others must shrink, so an
                // item cut at its maximum stays open: its next share may be below that maximum. A
                // negative sum works the other way round.
                if (done || (violation > 0.0 && clamped[i] > wanted[i]) || (violation < 0.0 && clamped[i] < wanted[i]))
                {
                    widths[i] = clamped[i];
                    frozen[i] = ! done;
                }
            }

            if (done)
                break;
        }

        return widths;
    }
}

AppBar::AppBar (const ViewContext& context, DataModule* root)
    : windowManager (context.windows),
      dataModule (root)
{
    setComponentID ("app-bar");

    if (dataModule != nullptr)
    {
        selectedProcessorBar = std::make_unique<SelectedProcessorBarComp> (windowManager.getSelectionSet(),
                                                                           *dataModule->getProcessorManager());
        addAndMakeVisible (*selectedProcessorBar);
    }

    viewModeSelector = std::make_unique<ViewModeSelectorComponent> (context.commands);
    addAndMakeVisible (*viewModeSelector);

    if (dataModule != nullptr)
    {
        controllerBar = std::make_unique<ControllerEditBarComp> (*dataModule->getControllerManager(),
                                                                 *dataModule->getGlobalOscController(), context.commands);
        addAndMakeVisible (*controllerBar);
    }

    if (dataModule != nullptr)
    {
        tempoBar = std::make_unique<TempoBarComponent> (dataModule->getAudioCore()->getGraphProcessor(), context.commands);
        addAndMakeVisible (*tempoBar);

        audioStatusBar = std::make_unique<AudioStatusBar> (*dataModule->getAudioCore());
        addAndMakeVisible (*audioStatusBar);

        projectStatusBar = std::make_unique<ProjectStatusBar> (*dataModule->getProjectManager());
        addAndMakeVisible (*projectStatusBar);
    }

    // The cue list and the snapshot list may be null even with a model, so these two sections are
    // tested separately.
    if (auto* cues = dataModule != nullptr ? dataModule->getCueListManager() : nullptr)
    {
        cueListBar = std::make_unique<CueListApplicationBar> (*cues);
        addAndMakeVisible (*cueListBar);
    }

    if (auto* snapshots = dataModule != nullptr ? dataModule->getGlobalSnapshotList() : nullptr)
    {
        globalSnapshotBar = std::make_unique<GlobalSnapshotBarComp> (*snapshots, context.commands);
        addAndMakeVisible (*globalSnapshotBar);
    }

    if (dataModule != nullptr)
    {
        auto& redundancy = *dataModule->getRedundancyModule();
        redundancyStatus = std::make_unique<RedundancyStatusComponent> (redundancy);
        addAndMakeVisible (*redundancyStatus);
        // Must follow addAndMakeVisible(), which would show the section again.
        redundancyStatus->setVisible (redundancy.isEnabled());
    }
}

AppBar::~AppBar()
{
    detachFromModel();
}

// Deleting a section also takes it out of the bar. The pointers are null afterwards, which the
// getters return and resized() and updateStatus() check for, so the destructor's second call does
// no harm.
void AppBar::detachFromModel()
{
    selectedProcessorBar.reset();
    viewModeSelector.reset();
    controllerBar.reset();
    tempoBar.reset();
    audioStatusBar.reset();
    projectStatusBar.reset();
    cueListBar.reset();
    globalSnapshotBar.reset();
    redundancyStatus.reset();
    dataModule = nullptr;
}

void AppBar::updateStatus()
{
    // Called directly because setBounds() with an unchanged size would not trigger resized().
    if (projectStatusBar != nullptr)
        projectStatusBar->resized();
}

juce::Array<juce::Rectangle<int>> AppBar::layOutItems (juce::Rectangle<int> bounds)
{
    const auto widths = appBarItemWidths ((double) bounds.getWidth());

    juce::Array<juce::Rectangle<int>> result;
    auto x = (double) bounds.getX();

    for (size_t i = 0; i < widths.size(); ++i)
    {
        // Both edges are rounded from the exact running position, so rounding errors do not add up
        // and items without a margin meet exactly: three widths of 10.4 become 10, 11 and 10.
        const auto left = juce::roundToInt (x);
        const auto right = juce::roundToInt (x + widths[i]);
        result.add ({ left, bounds.getY(), right - left, bounds.getHeight() });
        x += widths[i] + appBarItems[i].rightMargin;
    }

    return result;
}

void AppBar::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff2a2a2a));
    // The shadow has faded out at 15 pixels, so the 20 pixel rectangle leaves no visible edge.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0x9c000000), 0.0f, 0.0f,
                                             juce::Colours::transparentBlack, 0.0f, 15.0f, false));
    g.fillRect (0, 0, getWidth(), 20);
}

void AppBar::resized()
{
    // The nullptr stands for the empty item; without it the view modes would get the ninth area
    // instead of the tenth.
    const juce::Array<juce::Component*> components {
        selectedProcessorBar.get(), projectStatusBar.get(), audioStatusBar.get(), controllerBar.get(),
        cueListBar.get(), globalSnapshotBar.get(), tempoBar.get(), redundancyStatus.get(),
        nullptr, viewModeSelector.get()
    };

    const auto areas = layOutItems (getLocalBounds());
    for (int i = 0; i < components.size(); ++i)
        if (components[i] != nullptr)
            components[i]->setBounds (areas[i]);
}
