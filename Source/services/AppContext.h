#pragma once

#include <memory>

namespace juce
{
    class ApplicationCommandManager;
    class PropertiesFile;
    class UndoManager;
}

class ApiController;
class MeterClock;
class MidiPorts;

/** What the model needs of the program around it, handed down from the main window through the
    model root (DataModule::getContext) to what the model makes.

    Every member but the MIDI ports is a non-owning pointer, and any may be null (a test gives
    only what it uses): code that reads one checks, and does without it. The main window fills
    it before it builds the model, except the model interface, which it sets once that exists
    and clears before deleting it. Message thread.
*/
struct AppContext
{
    /** The settings store ("settings.xml"). */
    juce::PropertiesFile* settings = nullptr;

    /** The command manager with every program command (OSC remote control invokes them). */
    juce::ApplicationCommandManager* commandManager = nullptr;

    /** The one clock of all level meters: stopped while a project loads. */
    MeterClock* meterUpdater = nullptr;

    /** The undo manager of edits that can be undone (global snapshot filters). */
    juce::UndoManager* undoManager = nullptr;

    /** The model interface that OSC remote control drives. */
    ApiController* remoteApi = nullptr;

    /** The MIDI ports the MIDI devices open; null: the system's. */
    std::shared_ptr<MidiPorts> midiPorts;
};
