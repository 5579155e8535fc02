#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "control/VnControl.h"
#include "services/ScopedListener.h"
#include "ui/controllers/ControllerMapTree.h"

#include <optional>

class ControllerEditor;

/** The map editor of the controllers window in mapping mode: "Mapping For " and the selected
    control's name over the mapping tree, which edits the active map's assignments of that
    control. Without a control the title reads "No Control Selected" and the tree is hidden.

    The control is held by weak reference; its change messages (a new name, an assignment added
    or removed) rewrite the title at once and ask the tree for a rebuild, which follows with the
    manager's own requests after the tree's delay. Message thread only.
*/
class ControlMapEditor final : public juce::Component,
                               private juce::ChangeListener
{
public:
    explicit ControlMapEditor (ControllerEditor& owner);
    ~ControlMapEditor() override;

    void setControl (VnControl* control);
    VnControl* getControl() const noexcept   { return control.get(); }

    ControllerMapTree& getTree() noexcept     { return tree; }
    juce::Label& getTitle() noexcept          { return controlLabel; }

    void resized() override;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    ControllerEditor& controllerEditor;
    juce::WeakReference<VnControl> control;
    ControllerMapTree tree;
    juce::Label controlLabel { "controlLabel", "Select Control To Map" };
    std::optional<ScopedListener<VnControl, juce::ChangeListener, juce::WeakReference<VnControl>>> controlEvents;   // last: goes first

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ControlMapEditor)
};
