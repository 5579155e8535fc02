#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class DataModule;
class MidiController;
class OSCcontroller;

/** The controllers' dialogs and pages, which the views make: a controller asks for its settings
    panel and its controls' input page, and the controller manager for the dialog of a new
    controller, without knowing the views.

    The views install one for the whole run before any window opens (ModelViews::install); with
    none installed a controller has no pages and a new controller has no dialog.

    Message thread only.
*/
class ControllerEditorFactory
{
public:
    virtual ~ControllerEditorFactory() = default;

    /** The input page of a control of a MIDI or an OSC controller. */
    virtual std::unique_ptr<juce::Component> createMidiInputEditor() = 0;
    virtual std::unique_ptr<juce::Component> createOscInputEditor() = 0;

    /** The settings panel of an existing controller, showing its values and writing into it. */
    virtual std::unique_ptr<juce::Component> createMidiSettings (MidiController& controller) = 0;
    virtual std::unique_ptr<juce::Component> createOscSettings (OSCcontroller& controller) = 0;

    /** What the new-MIDI-controller dialog gives on OK. */
    struct NewMidiController
    {
        juce::String name;
        int input = -1;
        int output = -1;
    };

    /** Launches the dialog of a new MIDI controller; onOk is called at most once, with the
        values the user gave. */
    virtual void launchNewMidiControllerDialog (DataModule* model, std::function<void (NewMidiController)> onOk) = 0;

    /** Launches the dialog of a new OSC controller; onOk is called at most once, with what
        writes the dialog's values into the controller that onOk makes. */
    virtual void launchNewOscControllerDialog (DataModule* model,
                                               std::function<void (const std::function<void (OSCcontroller*)>& applyTo)> onOk) = 0;

    //==============================================================================
    /** The factory of the run (null: none). Installed once; the installed object lives on. */
    static void install (ControllerEditorFactory* factory) noexcept;
    static ControllerEditorFactory* getInstalled() noexcept;
};
