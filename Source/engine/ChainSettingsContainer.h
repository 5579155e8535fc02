#pragma once

#include "engine/ChainSettings.h"
#include "model/processorSettingsContainer.h"

#include <functional>

/** The stored settings of a signal chain: the processor part (id, name, switches, gains, MIDI
    properties) plus the chain's colour, bus layout, delay mode, manual delay, time-align group,
    mute-affects-input flag and the order of its plug-ins.

    It writes into the tree it is given (the chain state's "ChainSettings"): the child
    "ProcessorSettingsContainer", the chain's properties, and the child "ProcessorOrder" with one
    "plug" ("id", "type") per plug-in. Global snapshots keep one per chain and recall it through
    their filter.

    The container keeps no link to the chain it was captured from. Message thread only.
*/
class ChainSettingsContainer final : public processorSettingsContainer
{
public:
    /** One plug-in of the chain: its processor id and plug-in identifier string. */
    struct ProcessorOrderEntry
    {
        juce::int32 processorId = 0;
        juce::String type;
    };

    ChainSettingsContainer();
    ~ChainSettingsContainer() override;

    /** The processor part first, then the chain's properties and "ProcessorOrder" on tree. */
    void writeToValueTree (juce::ValueTree tree) const override;

    /** Reads a tree written by writeToValueTree (or an older one with "ChainIOcount"); an invalid
        tree changes nothing, and a tree without "ProcessorOrder" keeps the order as it was. */
    void readFromValueTree (juce::ValueTree tree) override;

    /** The processor part; for a chain also colour, bus layout, manual delay and
        mute-affects-input. Delay mode, time-align group and plug-in order are left alone. */
    void applyTo (VnProcessorBase* processor, bool withIdentity) override;

    /** The processor part, the chain's settings and its plug-ins in chain order. */
    void captureFrom (VnProcessorBase* processor) override;

    /** The recall of a global snapshot onto a chain; a group is skipped when the filter holds
        its key back: "chainSettings" (delays, time-align group, mute-affects-input), "chainName",
        "chainOrder" (stored plug-ins moved to their stored positions). With the setting
        "gsDoBypassWhenNoData" on in appSettings (the settings store; none: off), plug-ins
        without a stored entry are bypassed and switched off. Then the chain's own switches,
        gains and MIDI properties through the filter (no isolate). */
    virtual void applyFromGlobalSnapshot (VnProcessorBase* processor, const GlobalSnapshotFilter& filter,
                                          const juce::PropertySet* appSettings = nullptr);

    /** True when the stored order has an entry with that processor id. */
    bool findProcessorOrderEntry (int processorIdToFind) const;

    /** Every entry of the stored order takes the id newIdOf gives its processor. */
    void remapProcessorIds (const std::function<int (int processorId)>& newIdOf);

    //==============================================================================
    const ChainSettings& getSettings() const noexcept                          { return settings; }
    const juce::Array<ProcessorOrderEntry>& getProcessorOrder() const noexcept { return processorOrder; }

private:
    ChainSettings settings;
    juce::Array<ProcessorOrderEntry> processorOrder;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChainSettingsContainer)
};
