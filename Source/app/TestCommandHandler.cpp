/*
 * Carries out text commands from a test port on the program's live model and answers each with a
 * var. A command enters through handleCommand, which picks a branch by the first name its type
 * contains; short queries are answered there and the rest go to one private method each. Those
 * methods read their arguments through readText and readInteger, which turn an absent argument
 * into empty text or 0, check them, call the model, and build the answer with successWith or
 * makeFailure. Where a setting is changed, the answer is mostly read back from the model
 * afterwards. The file choices and the MIDI ports are the state kept between commands.
 */
#include "app/TestCommandHandler.h"

#include "app/ApplicationGlobals.h"
#include "control/TestMidiPorts.h"
#include "control/ControllerManager.h"
#include "control/ControllerMap.h"
#include "control/OSCcontroller.h"
#include "engine/AudioCore.h"
#include "engine/ChainManager.h"
#include "engine/ProcessorChain.h"
#include "engine/Router.h"
#include "model/PluginContainer.h"
#include "model/PluginTypeManager.h"
#include "model/ProcessorManager.h"
#include "project/ProjectManager.h"
#include "project/RedundancyModule.h"
#include "ui/plugins/PluginWindowManager.h"

#include <cmath>
#include <limits>

namespace
{
    // An absent property gives a void var, whose text is empty, so callers test for empty text
    // instead of a missing argument. A JSON true becomes "1" here, not "true", which matters
    // wherever a value is compared with "true".
    juce::String readText (const juce::var& args, const juce::Identifier& name)
    {
        return args.getProperty (name, {}).toString();
    }

    // Starts from the standard success answer and sets the pairs on its object, so a pair with a
    // name the answer already holds replaces that value.
    juce::var successWith (std::initializer_list<std::pair<const char*, juce::var>> values)
    {
        auto response = TestHarnessCentre::makeSuccess();

        if (auto* object = response.getDynamicObject())
            for (const auto& [name, value] : values)
                object->setProperty (name, value);

        return response;
    }
}

TestCommandHandler::TestCommandHandler (DataModule::Ptr root, std::shared_ptr<TestMidiPorts> ports)
    : dataModule (std::move (root)), midiPorts (std::move (ports))
{
    // The command methods use the model without a null check, so a root is a precondition; this
    // check acts in debug builds only.
    jassert (dataModule != nullptr);
}

TestCommandHandler::~TestCommandHandler() = default;

//==============================================================================
juce::CommandID TestCommandHandler::parseCommandId (const juce::String& text)
{
    juce::int64 id = 0;

    for (auto c : text)
    {
        const auto digit = juce::CharacterFunctions::getHexDigitValue (c);

        // Letters from a to f count as digits wherever they stand, so only the bare number or a 0x
        // prefix is harmless: "0x12" gives 0x12, but "cmd 12" gives 0xcd12.
        if (digit < 0)
            continue;

        id = id * 16 + digit;

        // Checked after each digit: the id is then at most 0x7fffffff before the next
        // multiplication by 16, so the 64-bit value cannot overflow however long the text is.
        if (id > std::numeric_limits<juce::CommandID>::max())
            return 0;
    }

    return (juce::CommandID) id;
}

int TestCommandHandler::readInteger (const juce::var& args, const juce::Identifier& name)
{
    const auto value = args.getProperty (name, {});

    // Generic so that 64-bit integers and doubles are both compared in their own type, before any
    // narrowing to int.
    const auto fitsAnInt = [] (auto number)
    {
        return number >= std::numeric_limits<int>::min() && number <= std::numeric_limits<int>::max();
    };

    if (value.isInt() || value.isInt64())
        return fitsAnInt ((juce::int64) value) ? (int) (juce::int64) value : 0;

    if (value.isDouble())
    {
        const auto number = (double) value;
        // The range test must come before the cast, since casting a double outside int's range is
        // undefined. 3.0 gives 3 and 3.5 gives 0; NaN fails the floor comparison, and infinity
        // passes it but fails the range test.
        return std::floor (number) == number && fitsAnInt (number) ? (int) number : 0;
    }

    if (! value.isString())
        return 0;

    const auto text = value.toString().trim();
    // Only one leading minus is taken off, so "--5" and "+5" still hold a character that is no
    // digit and give 0.
    const auto digits = text.startsWithChar ('-') ? text.substring (1) : text;

    // Ten digits are enough for 2147483647 and keep the 64-bit parse below from overflowing.
    // Leading zeros count towards the ten.
    if (digits.isEmpty() || digits.length() > 10 || ! digits.containsOnly ("0123456789"))
        return 0;

    const auto number = text.getLargeIntValue();
    // Ten digits can still be too large: "9999999999" gets this far and gives 0.
    return fitsAnInt (number) ? (int) number : 0;
}

//==============================================================================
juce::var TestCommandHandler::handleCommand (const juce::String& type, const juce::var& args)
{
    // The order of these tests is part of the behaviour, because a type can contain several names:
    // "LoadProjectName" is handled as "LoadProject", never as "ProjectName". A new name that
    // contains an older one must be tested before it.
    if (type.contains ("ApplicationCommand"))  return applicationCommand (args);
    if (type.contains ("ChainPatch"))          return chainPatch (args);
    if (type.contains ("LoadProject"))         return loadProject (args);
    if (type.contains ("ControllerMap"))       return controllerMap();

    if (type.contains ("ProjectName"))
        return successWith ({ { "projectname", dataModule->getProjectManager()->getProject().getName() } });

    if (type.contains ("PluginCount"))
        return successWith ({ { "plugincount", dataModule->getProcessorManager()->getNumPlugins() } });

    // Without a redundancy module no answer is made here; the tests go on, and a type that matches
    // nothing further ends at the void var below.
    if (type.contains ("SyncSendQueue"))
        if (auto* redundancy = dataModule->getRedundancyModule())
            return successWith ({ { "queued", (int) redundancy->getSyncer().getNumQueued() },
                                  { "linked", redundancy->getSyncer().isConnected() } });

    if (type.contains ("RedundancyLocalAddress")) return redundancyLocalAddress (args);

    if (type.contains ("HoldMessageThread"))
    {
        const auto milliseconds = readInteger (args, "milliseconds");

        // The lower bound also refuses an absent or fractional time, which readInteger gives as 0.
        if (milliseconds < 1 || milliseconds > 120000)
            return TestHarnessCentre::makeFailure ("Not a time from 1 to 120000 ms");

        // Posted, so that the answer goes out first.
        juce::MessageManager::callAsync ([milliseconds] { juce::Thread::sleep (milliseconds); });
        return successWith ({ { "milliseconds", milliseconds } });
    }

    if (type.contains ("LoadPlugin"))          return loadPlugin (args);

    if (type.contains ("SelectedProcessor"))
        if (auto* windows = dataModule->getPluginWindowManager())
            return successWith ({ { "processorId", juce::String (windows->getSelectedProcessorId()) } });

    if (type.contains ("ProcessingState"))     return processingState (args);
    if (type.contains ("LoadControllerFile"))  return loadControllerFile (args);
    if (type.contains ("OscControllerRemoteControl")) return oscControllerRemoteControl (args);
    if (type.contains ("ChooseFile"))          return chooseFile (args);
    if (type.contains ("PlayTestMidi"))        return playTestMidi (args);
    if (type.contains ("ReadTestMidi"))        return readTestMidi (args);

    // A void var, unlike a failure answer, says that the command was not handled here.
    return {};
}

juce::var TestCommandHandler::redundancyLocalAddress (const juce::var& args)
{
    auto* redundancy = dataModule->getRedundancyModule();

    if (redundancy == nullptr)
        return TestHarnessCentre::makeFailure ("No redundancy module");

    const auto address = readText (args, "address").trim();

    // An IPv4 address in its usual form, as the discovery's socket binds it; anything else is refused.
    if (address.isNotEmpty() && (address.containsChar (':') || juce::IPAddress (address).toString() != address))
        return TestHarnessCentre::makeFailure ("Not an IPv4 address: " + address);

    if (! redundancy->localAddressChanged (address))
        return TestHarnessCentre::makeFailure ("Cannot bind " + address);

    return successWith ({ { "address", address } });
}

juce::var TestCommandHandler::loadControllerFile (const juce::var& args)
{
    const auto path = readText (args, "path");

    // juce::File expects a full path and would resolve any other against the current working
    // directory. An absent path is empty text and is refused here too.
    if (! juce::File::isAbsolutePath (path))
        return TestHarnessCentre::makeFailure ("Not a full path: " + path);

    auto& controllers = *dataModule->getControllerManager();

    if (! controllers.loadControllerFromFile (juce::File (path)))
        return TestHarnessCentre::makeFailure ("Controller file not loaded");

    return successWith ({ { "controllercount", controllers.getNumControllers() } });
}

juce::var TestCommandHandler::oscControllerRemoteControl (const juce::var& args)
{
    const auto name = readText (args, "name");
    auto& controllers = *dataModule->getControllerManager();

    for (int i = 0; i < controllers.getNumControllers(); ++i)
    {
        // The cast gives null for controllers of other kinds, which are passed over even if their
        // name matches. Among OSC controllers with the same name, the first in the manager's order
        // is switched.
        if (auto* osc = dynamic_cast<OSCcontroller*> (controllers.getController (i)); osc != nullptr && osc->getName() == name)
        {
            osc->setRemoteControlEnabled (readText (args, "value") == "true");
            return successWith ({ { "value", osc->isRemoteControlEnabled() } });
        }
    }

    return TestHarnessCentre::makeFailure ("No OSC controller " + name);
}

juce::var TestCommandHandler::chooseFile (const juce::var& args)
{
    // Tested before the path, so a command with "release" true queues nothing even if it also
    // carries a path.
    if ((bool) args.getProperty ("release", false))
    {
        const auto released = fileChoices.release();
        return successWith ({ { "released", released }, { "pending", fileChoices.getNumPending() } });
    }

    const auto path = readText (args, "path");

    // Without a path: what is queued, and whether a chooser waits on a held answer.
    if (path.isEmpty() && ! args.hasProperty ("path"))
        return successWith ({ { "pending", fileChoices.getNumPending() }, { "waiting", fileChoices.isHolding() } });

    // A "path" that is present but empty is not taken as the status query above; it ends here as a
    // failure.
    if (! juce::File::isAbsolutePath (path))
        return TestHarnessCentre::makeFailure ("Not a full path: " + path);

    fileChoices.add (juce::File (path), (bool) args.getProperty ("hold", false));
    return successWith ({ { "pending", fileChoices.getNumPending() }, { "waiting", fileChoices.isHolding() } });
}

juce::var TestCommandHandler::applicationCommand (const juce::var& args)
{
    const auto id = parseCommandId (readText (args, "cmd"));

    // 0 is parseCommandId's answer for a text without a usable id, so nothing is invoked for it.
    // The false asks for a synchronous call, so the command has run before the answer is returned.
    if (appCommandManager != nullptr && id != 0)
        appCommandManager->invokeDirectly (id, false);

    return TestHarnessCentre::makeSuccess();
}

juce::var TestCommandHandler::chainPatch (const juce::var& args)
{
    if (readText (args, "type") == "hw-input")
    {
        // An absent or malformed "chainnr" reads as 0 and so means the chain at order 0;
        // "sourceCh" likewise falls back to channel 0.
        if (auto chain = dataModule->getProcessorManager()->getChainManager()->getChainAtOrder (readInteger (args, "chainnr")))
        {
            auto& router = dataModule->getAudioCore()->getRouter();
            const auto hardwareInput = AudioEngine::Router::hardwareInputNodeId;
            const auto sourceChannel = readInteger (args, "sourceCh");

            // The two router calls order their arguments differently: removal takes source node,
            // source channel, then target node, while adding takes both nodes first and then the
            // channels.
            if (readText (args, "action") == "remove")
                router.removeConnection (hardwareInput, sourceChannel, chain->getProcessorId(), 0, true);
            else
                router.addConnection (hardwareInput, chain->getProcessorId(), sourceChannel, 0, true);
        }
    }

    return TestHarnessCentre::makeSuccess();
}

juce::var TestCommandHandler::loadProject (const juce::var& args)
{
    const auto path = readText (args, "projectPath");

    if (! juce::File::isAbsolutePath (path))
        return TestHarnessCentre::makeFailure ("Not a full path: \"" + path + "\"");

    auto* projects = dataModule->getProjectManager();
    projects->openProjectFile (juce::File (path), false);

    // The name is read after the opening, so a caller learns from it which project is open now;
    // the opening itself is not judged here.
    return successWith ({ { "path", path }, { "project", projects->getProject().getName() } });
}

juce::var TestCommandHandler::controllerMap()
{
    if (auto* map = dataModule->getControllerManager()->getActiveMap())
        return successWith ({ { "mapcount", map->getNumAssignments() } });

    return TestHarnessCentre::makeFailure ("No active controller map");
}

juce::var TestCommandHandler::loadPlugin (const juce::var& args)
{
    if (auto plugin = loadPluginByName (readText (args, "pluginName")))
    {
        // The test port answers every command with the command's own "id", so the processor id
        // also travels as "processorId".
        const auto id = juce::String (plugin->getProcessorId());
        return successWith ({ { "name", plugin->getPluginDescription().name }, { "id", id }, { "processorId", id } });
    }

    return TestHarnessCentre::makeFailure ("Plugin could not be loaded");
}

juce::var TestCommandHandler::processingState (const juce::var& args)
{
    const auto processorId = readInteger (args, "processorId");
    auto processor = dataModule->getProcessorManager()->getProcessorById (processorId);

    if (processor == nullptr)
        return TestHarnessCentre::makeFailure ("Processor not found " + juce::String (processorId));

    const bool value = readText (args, "value") == "true";
    const auto command = readText (args, "command");
    const bool withFeedback = true;

    // Captures the command by reference, which holds because it is called only inside this method.
    // Callers pass the flag read back from the processor, so the answer shows the state reached,
    // not the one requested.
    const auto answer = [&command] (bool flag) { return successWith ({ { "value", flag }, { "command", command } }); };

    if (command == "bypass")
    {
        processor->setBypassed (value, withFeedback);
        return answer (processor->isBypassed());
    }

    if (command == "audiomute")
    {
        processor->setAudioMute (value, withFeedback);
        return answer (processor->isAudioMuted());
    }

    if (command == "midimute")
    {
        processor->setMidiMute (value, withFeedback, false);
        return answer (processor->isMidiMuted());
    }

    if (command == "enabled")
    {
        processor->setProcessingEnabled (value, withFeedback);
        return answer (processor->isProcessingEnabled());
    }

    if (command == "iso")
    {
        processor->setIsolated (value, withFeedback);
        return answer (processor->isIsolated());
    }

    // An unknown command changes nothing on the processor but still counts as success; the missing
    // "value" tells it apart.
    return successWith ({ { "resp", "command set " }, { "command", command } });
}

//==============================================================================
std::shared_ptr<PluginContainer> TestCommandHandler::loadPluginByName (const juce::String& name)
{
    // Every name contains the empty text, so without this test an absent name would load the first
    // type that can be created.
    if (name.isEmpty())
        return {};

    // A copy of the list, so the loop is unaffected if the catalogue changes while a plug-in is
    // being created.
    const auto types = dataModule->getPluginTypeManager()->getKnownPluginList().getTypes();

    for (const auto& type : types)
        if (type.descriptiveName.containsIgnoreCase (name))
            if (auto plugin = dataModule->getProcessorManager()->createPlugin (type, 0, nullptr, false))
                return plugin;

    return {};
}

//==============================================================================
std::vector<juce::MidiMessage> TestCommandHandler::parseMidiText (const juce::String& text)
{
    std::vector<juce::MidiMessage> messages;

    for (const auto& part : juce::StringArray::fromTokens (text, ";", {}))
    {
        // Lets a trailing ";" or a doubled one pass. A text with nothing else gives an empty
        // result, which playTestMidi reports as a failure.
        if (part.trim().isEmpty())
            continue;

        const auto pairs = juce::StringArray::fromTokens (part, " ", {});
        juce::MemoryBlock bytes;

        for (const auto& pair : pairs)
        {
            // Neighbouring spaces, such as the one after ";" in "90 3C 7F; 80 3C 00", produce
            // empty tokens.
            if (pair.isEmpty())
                continue;

            // Any error returns an empty list and drops the messages already parsed, so a partly
            // valid text is never played in part. Only spaces separate pairs: "903C" is refused.
            if (pair.length() != 2 || ! pair.containsOnly ("0123456789abcdefABCDEF"))
                return {};

            const auto byte = (juce::uint8) pair.getHexValue32();
            bytes.append (&byte, 1);
        }

        const auto* data = static_cast<const juce::uint8*> (bytes.getData());
        const auto size = (int) bytes.getSize();

        // The size is tested first because an empty block has no first byte. A first byte below
        // 0x80 is data without a status, so running status is not accepted.
        if (size == 0 || data[0] < 0x80)
            return {};

        const bool isSysex = data[0] == 0xf0;

        // A system exclusive message needs its closing F7, and F0 alone is too short. Other
        // messages must have exactly the length their status implies: 3 bytes for 90, 2 for C0. F7
        // is refused before the length lookup, which is defined only for the first byte of a short
        // message.
        if (isSysex ? (size < 2 || data[size - 1] != 0xf7)
                    : (data[0] == 0xf7 || size != juce::MidiMessage::getMessageLengthFromFirstByte (data[0])))
            return {};

        // The closing F7 of a system exclusive message is left out of the data check: for "F0 7E
        // 7F 09 01 F7" the size is 6 and i runs from 1 to 4.
        for (int i = 1; i < size - (isSysex ? 1 : 0); ++i)
            if (data[i] >= 0x80)
                return {};

        // The message copies the bytes, so it outlives the block, which ends with this pass.
        messages.emplace_back (data, size);
    }

    return messages;
}

juce::var TestCommandHandler::playTestMidi (const juce::var& args)
{
    if (midiPorts == nullptr)
        return TestHarnessCentre::makeFailure ("No test MIDI ports");

    const auto messages = parseMidiText (readText (args, "bytes"));

    if (messages.empty())
        return TestHarnessCentre::makeFailure ("Not whole MIDI messages: " + readText (args, "bytes"));

    const auto port = readText (args, "port");

    // Tested before sending, so that an unknown or unstarted port is reported as a failure rather
    // than as a delivery result.
    if (! midiPorts->isInputRunning (port))
        return TestHarnessCentre::makeFailure ("No started test MIDI input " + port);

    return successWith ({ { "delivered", midiPorts->send (port, messages) } });
}

juce::var TestCommandHandler::readTestMidi (const juce::var& args)
{
    if (midiPorts == nullptr)
        return TestHarnessCentre::makeFailure ("No test MIDI ports");

    juce::Array<juce::var> messages;

    // toHexString puts a space between bytes by default, so each entry has the form parseMidiText
    // accepts and can be sent back through "PlayTestMidi".
    for (const auto& written : midiPorts->getWritten (readText (args, "port")))
        messages.add (juce::String::toHexString (written.bytes.data(), (int) written.bytes.size()).toUpperCase());

    return successWith ({ { "messages", messages } });
}
