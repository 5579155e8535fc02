/*
 * Looks up a picture compiled into the program by its resource name, decodes it and, on request,
 * recolours its black parts.
 */
#include "app/widgets/EmbeddedDrawable.h"

#include "BinaryData.h"

std::unique_ptr<juce::Drawable> createEmbeddedDrawable (const char* resourceName)
{
    int size = 0;
    const auto* data = BinaryData::getNamedResource (resourceName, size);

    if (data == nullptr || size <= 0)
        return {};

    return juce::Drawable::createFromImageData (data, (size_t) size);
}

std::unique_ptr<juce::Drawable> createEmbeddedDrawable (const char* resourceName, juce::Colour blackDrawnAs)
{
    auto drawable = createEmbeddedDrawable (resourceName);

    // Only colours equal to opaque black are replaced; a near black stays as it is.
    if (drawable != nullptr)
        drawable->replaceColour (juce::Colours::black, blackDrawnAs);

    return drawable;
}
