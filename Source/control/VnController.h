#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "PingSender.h"
#include "VnControl.h"

#include <memory>

class ControllerManager;
class ControllerMap;
class ControllerMapPresetList;
class DataModule;
class VnControllable;

/** The base of every external controller (MIDI, OSC, Mackie Control, companion surface).

    A controller owns its controls, a keep-alive ping sender and its map presets; it has a name
    and an id. The base stores and restores all of that as a juce::ValueTree, saves itself as a
    controller file ("*.ctrl2": the tree "VNController" in juce::ValueTree's binary form), and
    offers the hooks through which assignments and feedback reach the device: front ends override
    them. The ControllerManager owns the controllers and creates them by their type name.

    It broadcasts a change when controls are added or removed and when the name changes.
    Message thread only.
*/
class VnController : public juce::ChangeBroadcaster,
                     private juce::ChangeListener
{
public:
    /** A controller of the manager's model (the manager may be null: the controller then finds
        no controllables and has no active map). */
    explicit VnController (ControllerManager* manager);

    /** Stops the ping, deletes the presets and deletes the controls, last first. */
    ~VnController() override;

    //==============================================================================
    /** Stored as "ControllerType"; the manager recreates the controller from it ("Midi
        Controller", "OSC Controller", "MackieMCU", "Companion"). */
    virtual juce::String getTypeName() const = 0;

    /** "MIDI" or "OSC". */
    virtual juce::String getShortType() const = 0;

    /** Creates a control of the front end's kind with the style and a default name, appends it
        (addControl) and returns it. */
    virtual VnControl* createControl (int style) = 0;

    /** The per-control input editor of the controllers window; owned by the caller. */
    virtual std::unique_ptr<juce::Component> createInputEditor() = 0;

    /** Sends one control's feedback value to the device. */
    virtual void sendFeedback (VnControl* control, float value) = 0;

    /** The controller's settings dialog; owned by the caller. */
    virtual std::unique_ptr<juce::Component> createSettingsComponent() = 0;

    /** Writes "ControllerName", "ControllerType" and "uID", a "Controls" child with one
        "HardwareControl" per control, a "MapPresets" child and a "Pinger" child. Front ends call
        the base and add their own properties. */
    virtual void writeState (juce::ValueTree& node);

    /** Reads what writeState writes (see the .cpp for the details and the older layout). The
        controls read are appended to those the controller has. With keepCurrentId the
        controller keeps its id, and its presets are pointed at it. */
    virtual void readState (const juce::ValueTree& node, bool keepCurrentId);

    /** A text for one control (the parameter's value text). Does nothing in the base. */
    virtual void sendFeedbackText (VnControl* control, const juce::String& text);

    /** A control got an assignment. Does nothing in the base. */
    virtual void controlAssigned (VnControl* control);

    /** All control texts should be shown again. Does nothing in the base. */
    virtual void refreshControlNames();

    /** A text for the whole controller (Touch'n Turn's parameter name). Does nothing here. */
    virtual void showText (const juce::String& text);

    /** Writes the controller file: the tree goes to a temporary file in the target's folder,
        which then replaces the target. False (and the target unchanged) when that fails. */
    virtual bool writeToFile (const juce::File& file);

    /** Sends the keep-alive message. Does nothing in the base. */
    virtual void sendPing();

    //==============================================================================
    /** Appends a control and broadcasts. */
    void addControl (VnControl* control);

    /** Removes a control: every map of the manager deletes its assignments, then the control is
        deleted. Null is ignored; a control of another controller is left alone. Broadcasts. */
    void removeControl (VnControl* control);

    VnControl* getControl (int index) const noexcept   { return controls[index]; }
    int getNumControls() const noexcept                { return controls.size(); }
    VnControl* getControlById (int controlId) const noexcept;

    const juce::String& getName() const noexcept       { return name; }
    void setName (const juce::String& newName);

    int getId() const noexcept                         { return id; }
    ControllerMapPresetList& getMapPresetList() noexcept   { return *mapPresets; }
    PingSender& getPingSender() noexcept               { return pingSender; }

    ControllerManager* getControllerManager() const noexcept;
    DataModule* getDataModule() const noexcept;

    //==============================================================================
    /** Called by a control on every input: quick assign may bind it. */
    void controlMoved (VnControl* control);

    /** Through the manager; null without one. */
    VnControllable* findControllable (const juce::String& controllableId) const;
    ControllerMap* getActiveMap() const;

    /** Asks the manager to remove and delete this controller (with its controls' assignments).
        Nothing of this object may be used afterwards. */
    void removeFromManager();

    /** Asks for a preset name ("New Preset Name") and stores this controller's assignments to
        the controllable in the map as a preset of that name, replacing a preset with the same
        name. Nothing without the map or the controllable, or when the name box is cancelled. */
    void addMapPreset (const juce::String& controllableId, ControllerMap* map);

    /** Asks for a file ("Save Controller", "*.ctrl2") and writes the controller into it; a
        failed write is reported to the user and leaves an existing file as it was. */
    void saveToFile();

private:
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    juce::String name;
    juce::OwnedArray<VnControl> controls;
    PingSender pingSender;
    juce::WeakReference<ControllerManager> controllerManager;
    int id;
    std::unique_ptr<ControllerMapPresetList> mapPresets;

    JUCE_DECLARE_WEAK_REFERENCEABLE (VnController)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VnController)
};
