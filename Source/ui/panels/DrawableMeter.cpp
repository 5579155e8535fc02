/*
 * Keeps its own copies of a lit and an unlit image, so the caller's drawables may go once the call
 * returns.
 */
#include "ui/panels/DrawableMeter.h"

DrawableMeter::DrawableMeter (const juce::Drawable* onImage, const juce::Drawable* offImage)
{
    setDrawables (onImage, offImage);
}

DrawableMeter::~DrawableMeter() = default;

void DrawableMeter::setDrawables (const juce::Drawable* onImage, const juce::Drawable* offImage)
{
    onDrawable = onImage != nullptr ? onImage->createCopy() : nullptr;
    offDrawable = offImage != nullptr ? offImage->createCopy() : nullptr;
}
