/*
 * Shows a component it does not own beneath a strip 12 pixels high.
 */
#include "app/widgets/IconViewFloater.h"

IconViewFloater::IconViewFloater (const juce::String& name)
    : juce::Component (name)
{
    setOpaque (true);
}

IconViewFloater::~IconViewFloater() = default;

void IconViewFloater::setContent (juce::Component* newContent)
{
    content = newContent;

    if (content != nullptr)
        addAndMakeVisible (content);

    resized();
}

void IconViewFloater::paint (juce::Graphics& g)
{
    // The constructor declares the window opaque, so the whole area has to be painted here.
    g.fillAll (juce::Colour (0xFF3E3E3E));
}

void IconViewFloater::resized()
{
    if (content != nullptr)
        content->setBounds (0, 12, getWidth(), getHeight() - 12);
}
