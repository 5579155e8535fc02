#pragma once

#include <juce_core/juce_core.h>

/** One stored arrangement of plug-in windows, known to cues and workspaces by its id.
    Message thread only. */
class ViewSet final
{
public:
    /** A view set with a fresh id. */
    explicit ViewSet (const juce::String& name);
    ~ViewSet();

    int getId() const noexcept                          { return viewSetId; }
    void setId (int newId) noexcept                     { viewSetId = newId; }
    const juce::String& getName() const noexcept        { return name; }
    void setName (const juce::String& newName)          { name = newName; }

private:
    int viewSetId = 0;
    juce::String name;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ViewSet)
};
