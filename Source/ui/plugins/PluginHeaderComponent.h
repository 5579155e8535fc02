#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "app/widgets/IconButton.h"
#include "app/widgets/PassMouseLabel.h"
#include "model/ScopedListener.h"

#include <optional>

class PluginContainer;
class PluginWindowManager;

/** The bar of a plug-in's header window: the plug-in's name and a close button, one row of 33
    pixels, as wide as the plug-in's editor window and one pixel more (at the desktop's global
    scale taken when the bar is made); 400 x 100 without an editor window. It follows the editor
    window's size.

    The bar's background and its name label let presses and drags through to the header window,
    so the bar is the handle by which the user drags the window pair (and selects the plug-in).
    The close button closes the window in the current view set and keeps it closed there.

    Message thread only.
*/
class PluginHeaderComponent final : public juce::Component,
                                    private juce::ComponentListener
{
public:
    /** The editor window may be null; the plug-in is held by weak reference. */
    PluginHeaderComponent (juce::Component* editorWindow, PluginContainer& plugin, PluginWindowManager& manager);
    ~PluginHeaderComponent() override;

    static constexpr int rowHeight = 33;

    /** How far below the header window's top the editor window stands. */
    int getHeaderHeight() const noexcept   { return rowHeight; }

    /** Width from the editor window (its width + 1, unscaled, at least 30), height one row. */
    void updateSize();

    void resized() override;

private:
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;
    void closeClicked();

    juce::Component* editorWindow = nullptr;   // owned by the header window, which owns this bar too
    PluginWindowManager& manager;
    const unsigned int processorId;
    float scale = 1.0f;
    PassMouseLabel nameLabel { "plugNameLabel", {} };
    IconButton closeButton { "Close", {} };
    std::optional<ScopedListener<juce::Component, juce::ComponentListener>> editorWindowEvents;   // last: goes first

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginHeaderComponent)
};
