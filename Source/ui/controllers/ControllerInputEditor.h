#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "control/VnControl.h"
#include "services/ScopedListener.h"

#include <optional>

/** The base of the input pages of the control editor: which message or address one control
    listens to. A controller's front end makes its own kind (VnController::createInputEditor);
    the controller editor owns it and the control editor binds it to the selected control.

    The page follows its control: after every setControl and on every change message of the
    control it reads the control again (updateFromControl), so a learned message shows at once.
    The control is held by weak reference; a page whose control is gone reads null.

    A page that paints nothing itself shows a framed "ControllerInputEditor". Message thread only.
*/
class ControllerInputEditor : public juce::Component,
                              private juce::ChangeListener
{
public:
    ControllerInputEditor();
    ~ControllerInputEditor() override;

    /** Binds the page to a control (null: none) and reads it. */
    void setControl (VnControl* control);

    /** The bound control while it exists, else null. */
    VnControl* getControl() const noexcept   { return control.get(); }

    /** Reads the bound control (which may be null) into the page's fields, without notifications. */
    virtual void updateFromControl() = 0;

    void paint (juce::Graphics&) override;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    juce::WeakReference<VnControl> control;
    std::optional<ScopedListener<VnControl, juce::ChangeListener, juce::WeakReference<VnControl>>> controlEvents;   // last: goes first

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ControllerInputEditor)
};
