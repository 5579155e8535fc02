#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "app/widgets/OkCancelButtons.h"
#include "control/ControllerManager.h"
#include "control/VnController.h"
#include "services/ScopedListener.h"

#include <memory>
#include <optional>

/** What the MIDI and OSC controller settings panels share: the mode (a new controller or the
    settings of one), OK and Cancel, "Save To File" (edit mode only), the captions' look, the
    dialog that shows a new-controller panel, and the controller being edited.

    That controller is held by weak reference and its manager is listened to: once the
    controller is gone (removed from the menu, replaced by a load or a sync), the panel closes
    its dialog or call-out box, and OK and "Save To File" write nothing. Message thread only.
*/
class ControllerSettingsPanel : public juce::Component,
                                private juce::ChangeListener
{
public:
    enum Mode
    {
        newController = 0,
        editController = 1
    };

    ~ControllerSettingsPanel() override;

    bool isEditMode() const noexcept   { return mode == editController; }

    /** The controller being edited while it exists; null in new mode and once it is gone. */
    VnController* getBoundController() const noexcept   { return controller.get(); }

    /** Shows a panel in a dialog with that title, which owns it, and returns at once. */
    static void launchDialog (std::unique_ptr<ControllerSettingsPanel> panel, const juce::String& title);

protected:
    explicit ControllerSettingsPanel (int mode);

    /** Binds the controller edited (null: none) and follows its manager. */
    void bindController (VnController* controller);

    /** OK was clicked; the dialog ends with 1 afterwards. */
    virtual void okClicked() = 0;

    /** The caption look of both panels: 15-point "Regular", centred-left, not editable, the
        text translated. */
    static void styleCaption (juce::Label& caption);

    /** Places OK and Cancel and "Save To File". */
    void layOutButtons (juce::Rectangle<int> okCancelBounds, juce::Rectangle<int> saveBounds);

    OkCancelButtons okButtons { [this] { handleOk(); } };
    juce::TextButton saveButton { "saveButton" };

private:
    void handleOk();
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void closeForGoneController();

    const int mode;
    bool wasBound = false;
    juce::WeakReference<VnController> controller;
    std::optional<ScopedListener<ControllerManager, juce::ChangeListener, juce::WeakReference<ControllerManager>>> managerEvents;   // last: goes first

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ControllerSettingsPanel)
};
