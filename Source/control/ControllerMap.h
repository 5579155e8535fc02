#pragma once

#include <juce_core/juce_core.h>

/** A named set of control assignments, owned by the ControllerManager, which makes one of its maps
    active. For now it carries its name only.

    Message thread only.
*/
class ControllerMap final
{
public:
    explicit ControllerMap (const juce::String& mapName);
    ~ControllerMap();

    const juce::String& getName() const noexcept   { return name; }
    void setName (const juce::String& newName);

private:
    juce::String name;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ControllerMap)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ControllerMap)
};
