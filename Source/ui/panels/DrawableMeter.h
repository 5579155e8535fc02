#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A meter drawn with two images, one lit and one unlit; either may be missing. It paints and
    lays out nothing by itself: subclasses draw the images as their state asks. */
class DrawableMeter : public juce::Component
{
public:
    DrawableMeter (const juce::Drawable* onImage, const juce::Drawable* offImage);
    ~DrawableMeter() override;

    /** Copies both images; a null argument leaves that image empty. */
    void setDrawables (const juce::Drawable* onImage, const juce::Drawable* offImage);

protected:
    std::unique_ptr<juce::Drawable> onDrawable, offDrawable;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DrawableMeter)
};
