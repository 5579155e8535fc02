#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "app/widgets/FlashingIconButton.h"
#include "services/ScopedListener.h"
#include "ui/panels/AppBarSection.h"

class GraphProcessor;

/** The project-tempo section of the application bar: the tempo, editable on a single click,
    and the tap button, which blinks with the beat. Message thread only. */
class TempoBarComponent final : public juce::Component,
                                private juce::ChangeListener,
                                private juce::Label::Listener
{
public:
    /** Shows and sets the tempo of that transport. */
    TempoBarComponent (GraphProcessor& transport, juce::ApplicationCommandManager& commandManager);
    ~TempoBarComponent() override;

    juce::Label& getTempoLabel() noexcept           { return tempoLabel; }
    FlashingIconButton& getTapButton() noexcept     { return tapButton; }

    void resized() override;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void labelTextChanged (juce::Label*) override;

    GraphProcessor& transport;
    AppBarSection section { "Project Tempo", "Effect can sync to this tempo" };
    juce::Label tempoLabel { "tempo-label" };
    FlashingIconButton tapButton { "Tap", "Tap tempo" };
    ScopedListener<juce::ChangeBroadcaster, juce::ChangeListener> transportEvents;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TempoBarComponent)
};
