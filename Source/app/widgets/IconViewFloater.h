#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The small tool window that shows a docked panel's content while its column is collapsed
    to icons. It does not own the content. Message thread only. */
class IconViewFloater final : public juce::Component
{
public:
    explicit IconViewFloater (const juce::String& name);
    ~IconViewFloater() override;

    /** Shows that content (not owned); null shows none. */
    void setContent (juce::Component* newContent);
    juce::Component* getContent() const noexcept   { return content; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    juce::Component* content = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IconViewFloater)
};
