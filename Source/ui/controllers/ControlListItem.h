#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "control/ControlListener.h"
#include "control/VnControl.h"
#include "services/ScopedListener.h"

#include <optional>

class ControllerEditor;

/** One row of the controller editor's control list: the icon of the control's style, a bar with
    the control's latest value (none at 0; a knob in a relative input mode moves it step by step),
    Learn in set-up mode and, in mapping mode, a "Mapped" badge while the control has assignments
    in the active map.

    The row listens to its control (held by weak reference) for changes and values, and lets
    mouse clicks through to the list row; Learn keeps its own. Message thread only.
*/
class ControlListItem final : public juce::Component,
                              private juce::ChangeListener,
                              private juce::Button::Listener,
                              private ControlListener
{
public:
    explicit ControlListItem (ControllerEditor& owner);
    ~ControlListItem() override;

    /** Binds the row to a control (null: an empty row). */
    void setControl (VnControl* control);
    VnControl* getControl() const noexcept   { return control.get(); }

    /** Reads the control's assignments in the active map and its learning state, and repaints. */
    void update();

    float getShownValue() const noexcept     { return shownValue; }
    int getNumAssignments() const noexcept   { return numAssignments; }
    juce::Button& getLearnButton() noexcept  { return learnButton; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void buttonClicked (juce::Button*) override;
    void controlValueChanged (float value, VnControl*) override;
    juce::String getDisplayText() override   { return {}; }

    ControllerEditor& editor;
    juce::WeakReference<VnControl> control;
    std::unique_ptr<juce::Drawable> icon;
    juce::TextButton learnButton { "Learn" };
    float shownValue = 0.0f;
    int numAssignments = 0;

    std::optional<ScopedListener<VnControl, ControlListener, juce::WeakReference<VnControl>>> valueEvents;
    std::optional<ScopedListener<VnControl, juce::ChangeListener, juce::WeakReference<VnControl>>> controlEvents;   // last: goes first

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ControlListItem)
};
