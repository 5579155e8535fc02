#pragma once

#include "app/widgets/OkCancelButtons.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class DataModule;

/** The content of the "Program Options" dialog: one switch for each of the program's on/off
    settings (start-up, closing, tooltips, confirmations, project loading, plug-in windows,
    snapshots, tempo tap). Each switch writes its setting as it changes; OK calls the callback
    and closes the dialog, Cancel closes it. Message thread only. */
class ProgramOptionsWindow final : public juce::Component
{
public:
    ProgramOptionsWindow (std::function<void()> onOk, DataModule& dataModule);
    ~ProgramOptionsWindow() override;

    /** The switch of a setting, or null. */
    juce::ToggleButton* findSwitch (const juce::Identifier& key) const;
    OkCancelButtons& getButtons() noexcept   { return buttons; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    struct Switch
    {
        juce::Identifier key;
        std::unique_ptr<juce::ToggleButton> button;
    };

    std::vector<Switch> switches;
    OkCancelButtons buttons;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProgramOptionsWindow)
};
