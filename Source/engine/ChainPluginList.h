#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

class PluginContainer;
class ProcessorChain;

/** The plug-ins of a chain in processing order, and the editing of that list: insertion,
    removal, moves within and between chains, re-preparation, fitting each plug-in's bus layout
    to its place in the chain, and the add-plug-in menu.

    The list holds shared pointers to the containers but never creates or deletes one: the
    ProcessorManager does (and makes the copies of the copy commands, before any chain lock is
    taken).

    Message thread. Every edit holds the chain's chainLock, except a removal, which holds
    removalLock as well; the chain's audio block reads the list only when it got both locks.
*/
class ChainPluginList final
{
public:
    explicit ChainPluginList (ProcessorChain& owner) noexcept;
    ~ChainPluginList();

    //==============================================================================
    int size() const noexcept   { return containers.size(); }

    /** The container at the index, empty when out of range. */
    std::shared_ptr<PluginContainer> getPlugin (int index) const   { return containers[index]; }
    const juce::Array<std::shared_ptr<PluginContainer>>& getPlugins() const noexcept   { return containers; }

    std::shared_ptr<PluginContainer> getPluginById (int id) const;
    int indexOfPlugin (const PluginContainer* container) const;
    int indexOfPluginId (int id) const;
    int getNextPluginId (int id) const;
    int getPreviousPluginId (int id) const;

    //==============================================================================
    void insertPlugin (std::shared_ptr<PluginContainer> container, int index);
    void removePlugin (std::shared_ptr<PluginContainer> container);
    void removeAllPlugins();
    void movePlugin (int newIndex, PluginContainer* container, bool copy);
    void movePluginToChain (PluginContainer* container, ProcessorChain* target, bool copy, int index);
    void preparePlugin (PluginContainer* container);

    void fitPluginLayouts();
    void fitPluginLayout (PluginContainer* container);

    /** The plug-ins' part of a change of the chain's bus layout, after the chain took its new
        buses: each plug-in, suspended and released, gets the layout of its place in the chain
        where it accepts it (directly or in its own buses), or is marked as unable to take it;
        then it is prepared and resumed. */
    void applyChainBusLayout();

    int getMaxChannelCount() const;

    /** Shows the plug-in chooser at the anchor; the plug-in chosen goes to the index (-1: the
        end). */
    void showAddPluginMenu (int index, juce::Component* anchor);

    /** Shows the plug-in chooser at the screen area; the plug-in chosen goes right after the
        plug-in of that id, or to the end when the list holds no plug-in of that id (0, or one
        that has left the chain meanwhile). */
    void showAddPluginMenuAfter (int pluginId, juce::Rectangle<int> screenArea);

    /** The chain is going: no container listens to it or counts it as its chain any more, and
        the list is emptied. */
    void detachAll();

private:
    void showAddPluginMenu (juce::Rectangle<int> screenArea, std::function<int (const ProcessorChain&)> placeFor);
    static bool canHost (const PluginContainer& container, const juce::AudioProcessor::BusesLayout& layout);
    juce::AudioProcessor::BusesLayout getFittedLayout (int pluginIndex) const;

    ProcessorChain& chain;
    juce::Array<std::shared_ptr<PluginContainer>> containers;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChainPluginList)
};
