#include "ui/panels/AppBar.h"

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

namespace
{
    /** One item of the bar's flex row: grow factor, limits and right margin. */
    struct AppBarItemSpec { float grow; float minWidth; float maxWidth; float rightMargin; };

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

    juce::FlexBox makeAppBarBox (const juce::Array<juce::Component*>& components)
    {
        juce::FlexBox box;

        for (int i = 0; i < (int) std::size (appBarItems); ++i)
        {
            const auto& spec = appBarItems[i];
            auto item = components[i] != nullptr ? juce::FlexItem (*components[i]) : juce::FlexItem();
            item.flexGrow = spec.grow;
            item.flexShrink = 1.0f;
            item.flexBasis = 0.0f;

            if (spec.minWidth >= 0.0f)
                item.minWidth = spec.minWidth;
            if (spec.maxWidth >= 0.0f)
                item.maxWidth = spec.maxWidth;

            item.margin = juce::FlexItem::Margin (0.0f, spec.rightMargin, 0.0f, 0.0f);
            box.items.add (item);
        }

        return box;
    }
}

AppBar::AppBar (PluginWindowManager& windows, DataModule* root)
    : windowManager (windows),
      dataModule (root)
{
    setComponentID ("app-bar");

    selectedProcessorBar = std::make_unique<SelectedProcessorBarComp>();
    addAndMakeVisible (*selectedProcessorBar);

    viewModeSelector = std::make_unique<ViewModeSelectorComponent>();
    addAndMakeVisible (*viewModeSelector);

    if (dataModule != nullptr)
    {
        controllerBar = std::make_unique<ControllerEditBarComp> (*dataModule->getControllerManager());
        addAndMakeVisible (*controllerBar);
    }

    tempoBar = std::make_unique<TempoBarComponent>();
    addAndMakeVisible (*tempoBar);

    if (dataModule != nullptr)
    {
        audioStatusBar = std::make_unique<AudioStatusBar> (*dataModule->getAudioCore());
        addAndMakeVisible (*audioStatusBar);
    }

    projectStatusBar = std::make_unique<ProjectStatusBar>();
    addAndMakeVisible (*projectStatusBar);

    cueListBar = std::make_unique<CueListApplicationBar>();
    addAndMakeVisible (*cueListBar);

    globalSnapshotBar = std::make_unique<GlobalSnapshotBarComp>();
    addAndMakeVisible (*globalSnapshotBar);

    if (dataModule != nullptr)
    {
        auto& redundancy = *dataModule->getRedundancyModule();
        redundancyStatus = std::make_unique<RedundancyStatusComponent> (redundancy);
        addAndMakeVisible (*redundancyStatus);
        redundancyStatus->setVisible (redundancy.isEnabled());
    }

    windowManager.getSelectionSet().addListener (selectedProcessorBar.get());
}

AppBar::~AppBar()
{
    detachFromModel();
}

void AppBar::detachFromModel()
{
    if (selectedProcessorBar != nullptr)
        windowManager.getSelectionSet().removeListener (selectedProcessorBar.get());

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
    if (projectStatusBar != nullptr)
        projectStatusBar->resized();
}

juce::Array<juce::Rectangle<int>> AppBar::layOutItems (juce::Rectangle<int> bounds)
{
    juce::Array<juce::Component*> none;
    none.insertMultiple (0, nullptr, (int) std::size (appBarItems));

    auto box = makeAppBarBox (none);
    box.performLayout (bounds);

    juce::Array<juce::Rectangle<int>> result;
    for (auto& item : box.items)
        result.add (juce::Rectangle<int>::leftTopRightBottom ((int) item.currentBounds.getX(), (int) item.currentBounds.getY(),
                                                              (int) item.currentBounds.getRight(), (int) item.currentBounds.getBottom()));

    return result;
}

void AppBar::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff2a2a2a));
    g.setGradientFill (juce::ColourGradient (juce::Colour (0x9c000000), 0.0f, 0.0f,
                                             juce::Colours::transparentBlack, 0.0f, 15.0f, false));
    g.fillRect (0, 0, getWidth(), 20);
}

void AppBar::resized()
{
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
