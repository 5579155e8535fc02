#pragma once

#include "ui/panels/AudioPerformanceOverview.h"
#include "ui/panels/PropertiesPanelBase.h"

/** The "Audio Performance" side panel: the processing-load history, the dropout count and the
    Reset button, read through the model interface. Message thread only. */
class AudioPerformancePanel final : public PropertiesPanelBase
{
public:
    /** Reads through the model interface given, or the application's appApiController. */
    explicit AudioPerformancePanel (DataModule* dataModule, ApiController* api = nullptr);

    AudioPerformanceOverview& getOverview() noexcept    { return overview; }

    void resized() override;

private:
    AudioPerformanceOverview overview;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioPerformancePanel)
};
