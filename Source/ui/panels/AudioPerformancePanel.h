#pragma once

#include "ui/panels/AudioPerformanceOverview.h"
#include "ui/panels/PropertiesPanelBase.h"

/** The "Audio Performance" side panel: the processing-load history, the dropout count and the
    Reset button, read from the audio core's load monitor. Message thread only. */
class AudioPerformancePanel final : public PropertiesPanelBase
{
public:
    /** trackerToRead: the audio core's load monitor, which outlives the panel. */
    AudioPerformancePanel (DataModule* dataModule, ProcessingTimeTracker& trackerToRead, juce::ApplicationCommandManager& commandManager);

    AudioPerformanceOverview& getOverview() noexcept    { return overview; }

    void resized() override;

private:
    AudioPerformanceOverview overview;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioPerformancePanel)
};
