#pragma once

#include "ui/plugins/AudioPatchComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

class DataModule;

/** The "Timecode Options" page of the audio and MIDI options window: which audio input feeds
    the timecode reader (router node 160), edited with the plug-ins' patch editor on the
    router's live connections of that node, so that a choice takes effect at once. Message
    thread only. */
class TimeCodeInputTab final : public juce::Component
{
public:
    explicit TimeCodeInputTab (DataModule& dataModule);
    ~TimeCodeInputTab() override;

    AudioPatchComponent& getPatchComponent() noexcept   { return patchComponent; }

    void resized() override;

private:
    DataModule& dataModule;
    juce::Label titleLabel, inputLabel;
    AudioPatchComponent patchComponent;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TimeCodeInputTab)
};
