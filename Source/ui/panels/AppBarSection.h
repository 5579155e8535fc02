#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The titled frame of an application-bar section: a dark title strip with the title over a
    shaded body with a black outline. A click on the frame is reported to its listeners.
    Message thread only. */
class AppBarSection final : public juce::Component,
                            public juce::SettableTooltipClient
{
public:
    class Listener
    {
    public:
        virtual void appBarSectionClicked (AppBarSection* section) = 0;
        virtual ~Listener() = default;
    };

    AppBarSection (const juce::String& title, const juce::String& tooltip);
    ~AppBarSection() override;

    const juce::String& getTitle() const noexcept   { return title; }

    /** The area below the title strip, in the section's own coordinates. */
    juce::Rectangle<int> getContentBounds() const;

    /** Null and a listener already present are ignored. */
    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    static constexpr int titleHeight = 14;

private:
    juce::String title;
    juce::ListenerList<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AppBarSection)
};
