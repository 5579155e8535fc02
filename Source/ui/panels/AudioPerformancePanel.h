#pragma once

#include "ui/panels/SidePanelList.h"

class DataModule;

/** The "Audio Performance" side panel in its least form: the audio device and its processor
    load. */
class AudioPerformancePanel final : public SidePanelList
{
public:
    explicit AudioPerformancePanel (DataModule* dataModule);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioPerformancePanel)
};
