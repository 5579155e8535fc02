#include "ui/routing/ChainViewComp.h"

#include "engine/ChainManager.h"
#include "engine/ProcessorChain.h"
#include "model/PluginContainer.h"
#include "ui/panels/LevelMeter.h"
#include "ui/plugins/PluginWindowManager.h"

//==============================================================================
class ChainViewComp::ChainRow final : public juce::Component,
                                     private juce::AsyncUpdater
{
public:
    ChainRow (std::shared_ptr<ProcessorChain> c, PluginWindowManager* windows)
        : chain (std::move (c)), windowManager (windows)
    {
        setComponentID ("chain-row-" + juce::String (getChainId()));
        inputMeter.setComponentID ("chain-input-meter");
        addChildComponent (inputMeter);
        updateMeters();
    }

    /** The chain's input meter in its head, an output meter in every plug-in box. */
    void updateMeters()
    {
        auto c = chain.lock();

        if (inputMeter.getSource() != c.get())
            inputMeter.setSource (c.get());

        const auto numPlugins = c != nullptr ? c->getNumPlugins() : 0;

        while (pluginMeters.size() > numPlugins)
            pluginMeters.removeLast();

        while (pluginMeters.size() < numPlugins)
        {
            auto* meter = pluginMeters.add (new LevelMeter (false));
            meter->setNumSegments (8);
            addChildComponent (meter);
        }

        for (int i = 0; i < numPlugins; ++i)
        {
            auto plugin = c->getPlugin (i);
            auto* meter = pluginMeters.getUnchecked (i);
            meter->setComponentID ("plugin-output-meter-" + juce::String (plugin != nullptr ? plugin->getProcessorId() : 0));

            if (meter->getSource() != plugin.get())
                meter->setSource (plugin.get());
        }

        layOutMeters();
    }

    LevelMeter* getPluginMeter (int index) const   { return pluginMeters[index]; }
    LevelMeter& getInputMeter() noexcept           { return inputMeter; }

    void resized() override
    {
        layOutMeters();
    }

    ProcessorChain* getChain() const   { return chain.lock().get(); }
    int getChainId() const             { auto c = chain.lock(); return c != nullptr ? c->getProcessorId() : 0; }

    void paint (juce::Graphics& g) override
    {
        auto c = chain.lock();

        if (c == nullptr)
            return;

        const auto selected = windowManager != nullptr
                               && windowManager->getSelectionSet().isSelected ((unsigned int) c->getProcessorId());
        g.setColour (selected ? juce::Colour (0xff379bc0) : juce::Colour (0xff3b3b3b));
        g.fillRoundedRectangle (getLocalBounds().reduced (2).toFloat(), 4.0f);

        g.setColour (juce::Colours::white);
        g.setFont (15.0f);
        g.drawText (c->getName(), getHeadArea().reduced (6, 0), juce::Justification::centredLeft, true);

        if (pluginMeters.size() != c->getNumPlugins())
            triggerAsyncUpdate();

        for (int i = 0; i < c->getNumPlugins(); ++i)
        {
            const auto box = getPluginBox (i);

            if (auto plugin = c->getPlugin (i))
            {
                const auto pluginSelected = windowManager != nullptr
                                             && windowManager->getSelectionSet().isSelected ((unsigned int) plugin->getProcessorId());
                g.setColour (pluginSelected ? juce::Colour (0xff379bc0) : juce::Colour (0xff151515));
                g.fillRect (box);
                g.setColour (juce::Colours::white);
                g.drawText (plugin->getName(), box.withTrimmedRight (meterWidth + 4).reduced (4, 0), juce::Justification::centred, true);
            }
        }
    }

    void mouseDown (const juce::MouseEvent& e) override
    {
        if (auto id = getProcessorIdAt (e.getPosition()); id != 0 && windowManager != nullptr)
            windowManager->selectProcessor ((unsigned int) id);
    }

    void mouseDoubleClick (const juce::MouseEvent& e) override
    {
        auto c = chain.lock();

        if (c == nullptr || windowManager == nullptr)
            return;

        if (auto id = getProcessorIdAt (e.getPosition()); id != 0 && id != c->getProcessorId())
            windowManager->toggleWindow (id);
    }

    /** The chain's id over its head, a plug-in's id over its box, else 0. */
    int getProcessorIdAt (juce::Point<int> position) const
    {
        auto c = chain.lock();

        if (c == nullptr)
            return 0;

        for (int i = 0; i < c->getNumPlugins(); ++i)
            if (getPluginBox (i).contains (position))
                if (auto plugin = c->getPlugin (i))
                    return plugin->getProcessorId();

        return c->getProcessorId();
    }

private:
    static constexpr int headWidth = 160;
    static constexpr int boxWidth = 120;
    static constexpr int meterWidth = 10;

    void handleAsyncUpdate() override   { updateMeters(); }

    void layOutMeters()
    {
        const auto meterHeight = juce::jmax (0, getHeight() - 20);
        inputMeter.setBounds (headWidth - meterWidth - 8, 10, meterWidth, meterHeight);

        for (int i = 0; i < pluginMeters.size(); ++i)
        {
            const auto box = getPluginBox (i);
            pluginMeters.getUnchecked (i)->setBounds (box.getRight() - meterWidth - 2, box.getY() + 2, meterWidth, juce::jmax (0, box.getHeight() - 4));
        }
    }

    juce::Rectangle<int> getHeadArea() const    { return getLocalBounds().withWidth (headWidth); }

    juce::Rectangle<int> getPluginBox (int index) const
    {
        return { headWidth + index * (boxWidth + 4), 8, boxWidth, getHeight() - 16 };
    }

    std::weak_ptr<ProcessorChain> chain;
    PluginWindowManager* windowManager = nullptr;
    LevelMeter inputMeter { true };
    juce::OwnedArray<LevelMeter> pluginMeters;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChainRow)
};

//==============================================================================
ChainViewComp::ChainViewComp (DataModule* root, ChainManager* chains, PluginWindowManager* windows)
    : dataModule (root), chainManager (chains), windowManager (windows)
{
    setComponentID ("chain-view");
    viewport.setViewedComponent (&rowHolder, false);
    viewport.setScrollBarsShown (true, false);
    addAndMakeVisible (viewport);

    if (chainManager != nullptr)
        chainEvents.emplace (*chainManager, static_cast<juce::ChangeListener&> (*this), &juce::ChangeBroadcaster::addChangeListener,
                             &juce::ChangeBroadcaster::removeChangeListener);

    if (windowManager != nullptr)
        selectionEvents.emplace (windowManager->getSelectionSet(), static_cast<juce::ChangeListener&> (*this), &juce::ChangeBroadcaster::addChangeListener,
                                 &juce::ChangeBroadcaster::removeChangeListener);

    updateRows();
}

ChainViewComp::~ChainViewComp() = default;

LevelMeter* ChainViewComp::getPluginMeter (int row, int pluginIndex) const
{
    auto* chainRow = rows[row];
    return chainRow != nullptr ? chainRow->getPluginMeter (pluginIndex) : nullptr;
}

LevelMeter* ChainViewComp::getInputMeter (int row) const
{
    auto* chainRow = rows[row];
    return chainRow != nullptr ? &chainRow->getInputMeter() : nullptr;
}

ProcessorChain* ChainViewComp::getRowChain (int row) const
{
    auto* chainRow = rows[row];
    return chainRow != nullptr ? chainRow->getChain() : nullptr;
}

void ChainViewComp::updateRows()
{
    for (int i = rows.size(); --i >= 0;)
    {
        auto* chain = rows.getUnchecked (i)->getChain();
        bool present = false;

        for (int c = 0; chainManager != nullptr && c < chainManager->getNumChains(); ++c)
            present = present || chainManager->getChain (c) == chain;

        if (chain == nullptr || ! present)
            rows.remove (i);
    }

    for (int c = 0; chainManager != nullptr && c < chainManager->getNumChains(); ++c)
    {
        auto chain = chainManager->getChainPtr (c);
        bool hasRow = false;

        for (auto* row : rows)
            hasRow = hasRow || row->getChain() == chain.get();

        if (! hasRow)
            rowHolder.addAndMakeVisible (rows.add (new ChainRow (chain, windowManager)));
    }

    resized();
    repaint();
}

void ChainViewComp::moveChain (ProcessorChain* chain, int newIndex)
{
    for (int i = 0; i < rows.size(); ++i)
    {
        if (rows.getUnchecked (i)->getChain() == chain)
        {
            rows.move (i, juce::isPositiveAndBelow (newIndex, rows.size()) ? newIndex : rows.size() - 1);

            // Every chain takes its row's index as its place in the chain order.
            for (int row = 0; row < rows.size(); ++row)
                if (auto* rowChain = rows.getUnchecked (row)->getChain())
                    rowChain->setChainOrder (row);

            resized();
            chain->notifyStructureChanged (vnProcessorListener::chainRestoredOrMoved);
            return;
        }
    }
}

void ChainViewComp::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == chainManager)
        updateRows();

    for (auto* row : rows)
    {
        row->updateMeters();
        row->repaint();
    }
}

void ChainViewComp::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff151515));
}

void ChainViewComp::resized()
{
    viewport.setBounds (getLocalBounds());
    const auto width = juce::jmax (0, getWidth() - viewport.getScrollBarThickness());
    rowHolder.setSize (width, rows.size() * rowHeight);

    for (int i = 0; i < rows.size(); ++i)
        rows.getUnchecked (i)->setBounds (0, i * rowHeight, width, rowHeight);
}
