#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "services/FileChoiceScript.h"
#include "app/TestHarnessCentre.h"
#include "model/DataModule.h"

#include <memory>
#include <vector>

class PluginContainer;
class TestMidiPorts;

/** The program's own commands on the end-to-end test port, after the port's standard ones: they
    invoke a program command, patch a hardware input to a chain, open a project, load a plug-in,
    set a processor's state and read back counts and names, working on the model directly.

    A command type is matched against the names below in this order, and the first name it
    contains anywhere (case-sensitive) handles it; a type that contains none is left to the
    other handlers. An argument read as text is empty when absent; read as a number it is 0 when
    absent or not a whole number.

    - "ApplicationCommand" {"cmd"}: the command id in hexadecimal (every hexadecimal digit of the
      text in order, anything else skipped: "100012" and "0x100012" alike) is invoked through the
      command manager; success, whether or not a target performed it.
    - "ChainPatch" {"type", "chainnr", "action", "sourceCh"}: with type "hw-input", the hardware
      input channel sourceCh is disconnected from (action "remove") or connected to (any other
      action) input 0 of the chain at chain order chainnr. Success; another type or a missing
      chain changes nothing.
    - "LoadProject" {"projectPath"}: opens that file without the save question; success with
      "path" (as received) and "project" (the project's name afterwards). A path that is not a
      full path fails.
    - "ControllerMap": success with "mapcount", the active map's number of assignments; failure
      "No active controller map" without one.
    - "ProjectName": success with "projectname".
    - "PluginCount": success with "plugincount", the number of plug-in containers.
    - "SyncSendQueue": success with "queued", the messages the redundancy sync sender holds,
      and "linked", whether the sync link is up.
    - "RedundancyLocalAddress" {"address"}: the redundancy module acts as on a change of this
      machine's network address to that local address (IPv4; empty for every one): its
      discovery is bound there again and its sync link closed
      (RedundancyModule::localAddressChanged); success with "address", or failure when the
      text is no IPv4 address or the discovery cannot bind it.
    - "HoldMessageThread" {"milliseconds"}: once the answer is on its way, the message thread
      sleeps that long (1 to 120000), as a long piece of work would hold it; success with
      "milliseconds", or failure for a time outside that range.
    - "LoadPlugin" {"pluginName"}: loadPluginByName; success with "name" and "id" (decimal text;
      also as "processorId", since the test port replaces "id" with the command's own), or
      failure "Plugin could not be loaded".
    - "SelectedProcessor": success with "processorId", the plug-in windows' selection (the
      first selected processor's id as decimal text, "0" for none).
    - "ProcessingState" {"processorId", "value", "command"}: value is true only for exactly
      "true"; "bypass", "audiomute", "midimute", "enabled" and "iso" set that flag (with
      controller feedback) and answer "value" (the flag afterwards) and "command"; another
      command answers "resp" = "command set " and "command". An id no processor has fails with
      "Processor not found " and the id.
    - "LoadControllerFile" {"path"}: loads that controller file as "Load Controller From File"
      does once the user chose it; success with "controllercount", or failure.
    - "OscControllerRemoteControl" {"name", "value"}: the switch of the OSC controller of that
      name that lets its messages through to the remote control (value true only for exactly
      "true"), as the user sets it in the controller's view; success with "value", or failure
      "No OSC controller " and the name.
    - "ChooseFile" {"path"}: the next file chooser the program shows is answered with that file
      instead of opening (FileChoiceScript); success with "pending", the number of files queued,
      and "waiting" (below). A path that is not a full path fails. With "hold" true the chooser
      waits, the program's messages dispatched as while a user looks for a file, until
      "ChooseFile" {"release": true} (success with "released": whether one waited). Without
      "path" and "release": success with "pending" and "waiting", whether a chooser waits now.
    - "PlayTestMidi" {"port", "bytes"}: plays MIDI into the test input of that name (see
      TestMidiPorts::createForProgram) from its input thread, as a device would send it, and
      waits until it is delivered; "bytes" holds one message or several separated by ";", each
      as hexadecimal byte pairs ("90 3C 7F; 80 3C 00", "F0 7E 7F 09 01 F7"). Success with
      "delivered"; failure for a text that is not whole MIDI messages, without the test ports,
      or when no started input has that name.
    - "ReadTestMidi" {"port"}: success with "messages", every message the test output of that
      name has written so far, in order, each as hexadecimal byte pairs ("F0 7E 7F 09 01 F7");
      failure without the test ports.

    It keeps the model root alive while it exists. Message thread only.
*/
class TestCommandHandler final : public TestHarnessCentre::CommandHandler
{
public:
    /** The MIDI commands need the test ports the model's devices open (null: they fail). */
    explicit TestCommandHandler (DataModule::Ptr dataModule, std::shared_ptr<TestMidiPorts> midiPorts = nullptr);
    ~TestCommandHandler() override;

    juce::var handleCommand (const juce::String& type, const juce::var& args) override;

    /** A new standalone plug-in of the first known type, in the catalogue's order, whose
        descriptive name contains the text (ignoring case) and that can be created; types that
        fail are skipped. Empty when none could be created or the text is empty. */
    std::shared_ptr<PluginContainer> loadPluginByName (const juce::String& name);

    /** The command id a "cmd" text names: its hexadecimal digits in order, anything else
        skipped; 0 without digits or when the digits exceed a command id. */
    static juce::CommandID parseCommandId (const juce::String& text);

    /** An argument as a whole number: 0 when absent or not a whole number. */
    static int readInteger (const juce::var& args, const juce::Identifier& name);

    /** MIDI messages written as hexadecimal byte pairs, several separated by ";"; empty unless
        every one is a whole message (a status byte, then as many data bytes below 0x80 as it
        takes, or a system exclusive message from F0 to F7). */
    static std::vector<juce::MidiMessage> parseMidiText (const juce::String& text);

private:
    juce::var applicationCommand (const juce::var& args);
    juce::var chainPatch (const juce::var& args);
    juce::var loadProject (const juce::var& args);
    juce::var controllerMap();
    juce::var loadPlugin (const juce::var& args);
    juce::var processingState (const juce::var& args);
    juce::var loadControllerFile (const juce::var& args);
    juce::var oscControllerRemoteControl (const juce::var& args);
    juce::var chooseFile (const juce::var& args);
    juce::var redundancyLocalAddress (const juce::var& args);
    juce::var playTestMidi (const juce::var& args);
    juce::var readTestMidi (const juce::var& args);

    DataModule::Ptr dataModule;
    std::shared_ptr<TestMidiPorts> midiPorts;
    FileChoiceScript fileChoices;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TestCommandHandler)
};
