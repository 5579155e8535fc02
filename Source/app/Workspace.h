#pragma once

#include <juce_core/juce_core.h>

class PluginWindowManager;

/** One stored layout of the main window, known to cues by its id. It remembers the view set
    that was current when it was updated and brings it back when recalled.
    Message thread only. */
class Workspace final
{
public:
    /** A workspace with a fresh id. */
    explicit Workspace (const juce::String& name);
    ~Workspace();

    /** Captures the current layout: the current view set of the window manager. */
    void update (const PluginWindowManager& windows);

    /** Applies the layout, recalling its view set first when asked. */
    void recall (PluginWindowManager& windows, bool withViewSet);

    int getId() const noexcept                          { return workspaceId; }
    const juce::String& getName() const noexcept        { return name; }
    void setName (const juce::String& newName)          { name = newName; }

    /** The id of the view set recalled with the workspace; 0 for none. */
    int getViewSetId() const noexcept                   { return viewSetId; }

private:
    int workspaceId = 0;
    juce::String name;
    int viewSetId = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Workspace)
};
