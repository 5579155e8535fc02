#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class PluginWindowManager;

/** The view-set bar at the top of the main area, in its least form: one button per view set
    (the current one lit); a click recalls that set. Message thread only. */
class ViewSetBar final : public juce::Component,
                         private juce::ChangeListener
{
public:
    explicit ViewSetBar (PluginWindowManager& windows);
    ~ViewSetBar() override;

    /** Makes the buttons again from the view sets. */
    void rebuild();

    int getNumButtons() const noexcept   { return buttons.size(); }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override   { rebuild(); }

    PluginWindowManager& windows;
    juce::OwnedArray<juce::TextButton> buttons;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ViewSetBar)
};
