#pragma once

#include "model/PluginSnapshot.h"
#include "model/processorSettingsContainer.h"

class PluginContainer;

/** The stored settings of a hosted plug-in: the processor part, a snapshot of the plug-in's
    parameters and state chunk, the plug-in's snapshot list and its window preference.

    It writes the "ProcessorSettingsContainer" tree and then, as a second child of the same
    parent, "Plugin" with the children "PluginSnapshot" and "PluginSnapshotList" (left out while
    there is no list tree) and the property "useMinimalView".

    Message thread only.
*/
class PluginSettingsContainer final : public processorSettingsContainer
{
public:
    /** An empty container. */
    PluginSettingsContainer();

    /** A container captured from the plug-in container. */
    explicit PluginSettingsContainer (PluginContainer* container);

    ~PluginSettingsContainer() override;

    void writeToValueTree (juce::ValueTree parent) const override;

    /** The processor part; then, for a plug-in container, its snapshot list from the stored tree
        (stored ids only withIdentity), the embedded snapshot with its state chunk, and the
        minimal-view flag. With identity, a stored isolate flag is set after the recall, so a
        plug-in that was isolated still gets its stored parameters and chunk. */
    void applyTo (VnProcessorBase* processor, bool withIdentity) override;

    /** The processor part, the plug-in's snapshot (no confirmation, no broadcast), a copy of its
        snapshot list tree and its minimal-view flag. A missing plug-in's placeholder gives the
        state it was loaded with instead of its own (PluginContainer::getKeptPluginState), and
        that tree is written as it was read. */
    void captureFrom (VnProcessorBase* processor) override;

    /** The recall of a global snapshot: the plug-in's parameters (unless "pluginSettings" is held
        back) with its chunk (unless "pluginProgramChunk" is held back), then the processor part
        through the filter. Isolate is never applied. */
    virtual void applyFromGlobalSnapshot (VnProcessorBase* processor, const GlobalSnapshotFilter& filter);

    /** readFromValueTree, then the "Plugin" child when there is one. */
    virtual void readPluginFromValueTree (juce::ValueTree parent);

    /** The stored "PluginSnapshot" of a tree this container wrote into parent (invalid when
        there is none). */
    static juce::ValueTree findStoredSnapshot (const juce::ValueTree& parent);

    //==============================================================================
    PluginSnapshot& getSnapshot() noexcept                     { return snapshot; }
    const PluginSnapshot& getSnapshot() const noexcept         { return snapshot; }
    bool getUseMinimalView() const noexcept                    { return useMinimalView; }

private:
    static PluginContainer* asPluginContainer (VnProcessorBase* processor) noexcept;

    PluginSnapshot snapshot;
    juce::ValueTree keptSnapshotTree;
    juce::ValueTree snapshotListTree;
    bool useMinimalView = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginSettingsContainer)
};
