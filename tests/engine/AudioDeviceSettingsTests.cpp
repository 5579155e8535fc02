// The audio core's persistence: "AudioMidiSettings.xml" (device opened from it, damaged files),
// "DefaultAudioLabels.xml", the project blocks "AudioMidiHardware" (with the device question and
// offline mode through the prompt seam, capped and damaged blocks, export and import) and
// "TempoAndSync".
#include <gtest/gtest.h>

#include "engine/AudioCoreTestHelpers.h"

#include "services/SettingsStore.h"
#include "control/MidiHandler.h"
#include "engine/AudioDeviceSettings.h"
#include "engine/Router.h"
#include "engine/GraphProcessor.h"
#include "rig/CapturingLogger.h"
#include "rig/ChangeCounter.h"
#include "rig/ScriptedPrompts.h"
#include "rig/TestAppContext.h"
#include "rig/TestEnvironment.h"

using velunor::test::CapturingLogger;
using velunor::test::ChangeCounter;
using velunor::test::channelSet;
using velunor::test::CoreWithTestDevices;
using velunor::test::flushMessages;
using velunor::test::ScriptedPrompts;
using velunor::test::TestAudioDeviceType;
using velunor::test::writeDeviceState;

namespace
{
    // An absolute file in the app data folder, looked up afresh at each call. Tests that loop over
    // cases delete it first, because one case's saved state would otherwise be the next case's
    // starting point.
    juce::File settingsFile()   { return getAppDataFile ("AudioMidiSettings.xml"); }

    // Gives null for text that does not parse. The callers pass its get() straight into
    // writeDeviceState; the temporary element lives until the end of that full expression, so the
    // raw pointer must not be kept beyond the call.
    std::unique_ptr<juce::XmlElement> xml (const juce::String& text)
    {
        return juce::parseXML (text);
    }

    // Collects the titles of the plain messages and leaves out questions such as okCancel. The
    // recorded requests pile up over a test, so tests that loop take the size before acting and
    // then look at the entry with that index.
    juce::StringArray messageTitles()
    {
        juce::StringArray titles;

        for (auto& request : ScriptedPrompts::current().getRequests())
            if (request.kind == ModalPrompts::Kind::message)
                titles.add (request.title);

        return titles;
    }

    // Reads a channel set in its binary form. A property that is absent or held as text has no
    // binary data and gives an empty set, so a comparison with a non-empty set fails instead of
    // crashing.
    juce::BigInteger storedChannelsOf (const juce::ValueTree& device, const juce::Identifier& name)
    {
        juce::BigInteger set;

        if (auto* block = device.getProperty (name).getBinaryData())
            set.loadFromMemoryBlock (*block);

        return set;
    }

    // A ValueTree is a handle to a shared node, so the properties and children that the core adds
    // to its argument are in the tree returned here.
    juce::ValueTree storeHardware (AudioCore& core)
    {
        juce::ValueTree hardware ("AudioMidiHardware");
        core.storeIODeviceProperties (hardware);
        return hardware;
    }

    /** A project block as a core on that device with those channels writes it. */
    juce::ValueTree projectBlock (const juce::String& deviceName, const juce::BigInteger& inputs, const juce::BigInteger& outputs)
    {
        // The block comes from a core of its own, which is gone when the function returns, so a
        // test's core meets the block as foreign data. The checks are EXPECT because gtest's
        // ASSERT macros can only be used in functions that return void.
        CoreWithTestDevices source;
        EXPECT_TRUE (source.open (deviceName));
        EXPECT_TRUE (source.setChannels (inputs, outputs));
        return storeHardware (source.core);
    }
}

//==============================================================================
TEST (AudioDeviceSettings, TheSavedDeviceOpensAgainUnlessTheDeviceChoosesItsRate)
{
    // Both cases save 96000 Hz. With "SlaveSampleRate" off the second core opens at 96000; with it
    // on, the device's own 48000 wins although the file says otherwise.
    struct Case { bool deviceChoosesRate; double expectedRate; };

    for (auto c : { Case { false, 96000.0 }, Case { true, 48000.0 } })
    {
        // Each case starts without a file, so what the second core finds can only come from this
        // pass's save.
        settingsFile().deleteFile();
        velunor::test::TestAppContext::settings().setValue ("SlaveSampleRate", c.deviceChoosesRate);

        {
            // The inner scope ends the first core before the second one loads, so the state
            // checked below has to come from the file and not from a device that is still open.
            CoreWithTestDevices first;
            ASSERT_TRUE (first.open ("Four", 96000.0, 256));
            ASSERT_TRUE (first.setChannels (channelSet ({ 0, 1 }), channelSet ({ 0, 1, 2 })));
            first.core.saveAudioMidiSettings();
        }

        // The file holds JUCE's own device state under the program's two wrapper elements.
        auto props = AudioCore::openAppDataSettingsFile ("AudioMidiSettings.xml");
        auto stored = props->getXmlValue ("AudioMidiSettings");
        ASSERT_NE (stored, nullptr);
        EXPECT_TRUE (stored->hasTagName ("AudioMidiSettings"));
        auto* state = stored->getChildByName ("AudioDeviceState");
        ASSERT_NE (state, nullptr);
        // The steps down the tree are ASSERTs because the lines after them dereference the
        // pointers; an EXPECT would carry on into a null pointer.
        ASSERT_NE (state->getFirstChildElement(), nullptr);
        EXPECT_TRUE (state->getFirstChildElement()->hasTagName ("DEVICESETUP"));
        // The saved rate is 96000 in both cases. The "SlaveSampleRate" setting therefore takes
        // effect when the state is loaded, not when it is written.
        EXPECT_EQ (state->getFirstChildElement()->getDoubleAttribute ("audioDeviceRate"), 96000.0);

        CoreWithTestDevices second;
        second.core.loadAudioMidiSettings();
        // Lets the message loop deliver what the load has posted before the state is read. The
        // same step follows most restores in these tests, and without it a message or change could
        // arrive after its check.
        ASSERT_TRUE (flushMessages());

        EXPECT_EQ (second.deviceName(), "Four");
        EXPECT_EQ (second.core.getSampleRate(), c.expectedRate);
        EXPECT_EQ (second.core.getBufferSize(), 256);
        EXPECT_EQ (second.core.getActiveInputChannels(), channelSet ({ 0, 1 }));
        EXPECT_EQ (second.core.getActiveOutputChannels(), channelSet ({ 0, 1, 2 }));
        // Labels are counted per channel of the device, not per active channel: two inputs are on,
        // yet there are four labels.
        EXPECT_EQ (second.core.getNumInputLabels(), 4);
        EXPECT_TRUE (messageTitles().isEmpty());
    }
}

// Two starting points that name no device: no file at all, and a state that gives just the type.
// Both must end on the same default device and without a message.
TEST (AudioDeviceSettings, WithoutSettingsOrWithOnlyATypeTheTypesDefaultDeviceOpens)
{
    // A null state means that no file is written.
    struct Case { const char* state; };

    for (auto c : { Case { nullptr }, Case { "<DEVICESETUP deviceType=\"Test\"/>" } })
    {
        settingsFile().deleteFile();

        if (c.state != nullptr)
        {
            ASSERT_TRUE (writeDeviceState (xml (c.state).get()));
        }

        CoreWithTestDevices t;
        t.core.loadAudioMidiSettings();
        ASSERT_TRUE (flushMessages());

        EXPECT_EQ (t.deviceName(), "Eight") << (c.state != nullptr ? c.state : "no file");
        EXPECT_NE (t.core.getCurrentAudioDevice(), nullptr);
        EXPECT_TRUE (t.core.getCurrentAudioDevice()->isOpen());
        EXPECT_TRUE (messageTitles().isEmpty());
    }
}

// The first type added has a single device that refuses to open, so the choice has to move on to
// the second type. AudioCore is used directly because the test needs to name the types "ALSA" and
// "JACK" itself.
TEST (AudioDeviceSettings, JackIsChosenWhenTheFirstTypesDeviceCannotBeOpened)
{
    AudioCore core (nullptr, &velunor::test::TestAppContext::settings());
    // The last value of a device description makes the device refuse to open.
    core.addAudioDeviceType (std::make_unique<TestAudioDeviceType> (std::vector<TestAudioDeviceType::DeviceDescription> { { "Busy", 2, 2, true } }, "ALSA"));
    core.addAudioDeviceType (std::make_unique<TestAudioDeviceType> (TestAudioDeviceType::standardDevices(), "JACK"));

    core.loadAudioMidiSettings();

    ASSERT_NE (core.getCurrentAudioDevice(), nullptr);
    EXPECT_EQ (core.getCurrentAudioDeviceType(), "JACK");
    EXPECT_TRUE (core.getCurrentAudioDevice()->isOpen());

    // The choice is explicit, so it is saved and taken again at the next start.
    core.saveAudioMidiSettings();
    // getXmlValue parses the entry into an element that the caller owns, so it stays valid after
    // the temporary settings file object is gone at the end of this statement.
    auto stored = AudioCore::openAppDataSettingsFile ("AudioMidiSettings.xml")->getXmlValue ("AudioMidiSettings");
    ASSERT_NE (stored, nullptr);
    auto* state = stored->getChildByName ("AudioDeviceState")->getFirstChildElement();
    ASSERT_NE (state, nullptr);
    EXPECT_EQ (state->getStringAttribute ("deviceType"), "JACK");
    core.closeAudioDevice();
}

// Separates the device that is open from the device that is saved. While ALSA stands in for JACK,
// the saved state goes on naming JACK, until setAudioDeviceSetup is called with a chosen device;
// then that one is saved.
TEST (AudioDeviceSettings, WithoutAJackServerAlsasDefaultOpensTheLogSaysSoAndJacksSettingsAreKept)
{
    using Devices = std::vector<TestAudioDeviceType::DeviceDescription>;

    struct Case
    {
        const char* what;
        const char* saved;          // the settings file's device state; null for none
        Devices alsa;
        const char* expectedDevice; // empty: none opens
        const char* logged;
        const char* savedAgain;     // the output device name of the state written back
    };

    // In the first case nothing was saved, so the state written back names JACK with an empty
    // device name. In the second, "system" goes in and must come out again although "default" was
    // open in between. In the third nothing opens, and the log line differs to say so.
    const Case cases[] {
        { "no settings", nullptr, Devices { { "default", 2, 2, false } }, "default",
          "JACK was not running; the ALSA device \"default\" is open instead", "" },
        { "JACK's settings", "<DEVICESETUP deviceType=\"JACK\" audioOutputDeviceName=\"system\" audioInputDeviceName=\"system\"/>",
          Devices { { "default", 2, 2, false } }, "default", "JACK was not running", "system" },
        { "no ALSA device either", nullptr, Devices {}, "",
          "JACK was not running, and no ALSA device could be opened", "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The state saved at the end of one case would otherwise be loaded by the next, and "no
        // settings" would no longer be true.
        settingsFile().deleteFile();

        if (c.saved != nullptr)
        {
            ASSERT_TRUE (writeDeviceState (xml (c.saved).get()));
        }

        {
            // The scope closes before the next case, so two cores with the same settings file
            // never exist side by side in this loop.
            AudioCore core (nullptr, &velunor::test::TestAppContext::settings());
            core.addAudioDeviceType (std::make_unique<TestAudioDeviceType> (c.alsa, "ALSA"));
            core.addAudioDeviceType (std::make_unique<TestAudioDeviceType> (Devices {}, "JACK"));   // no server: no device
            core.loadAudioMidiSettings();

            auto* device = core.getCurrentAudioDevice();
            // No device is mapped to an empty name, which lets the third case share this check.
            // Both sides are juce::String so that the text is compared and not two char pointers.
            EXPECT_EQ (device != nullptr ? device->getName() : juce::String(), juce::String (c.expectedDevice));
            // True in the third case as well: the flag tells that JACK was missing, not that a
            // replacement was found.
            EXPECT_TRUE (core.isRunningWithoutJack());
            // The check looks for a part of the log, so the second case can give just the
            // beginning of the line. The whole log is printed on failure.
            EXPECT_TRUE (CapturingLogger::current().contains (c.logged)) << CapturingLogger::current().getLines().joinIntoString ("\n");

            // Saved at quit: JACK stays the device of the next start.
            core.saveAudioMidiSettings();
            auto stored = AudioCore::openAppDataSettingsFile ("AudioMidiSettings.xml")->getXmlValue ("AudioMidiSettings");
            ASSERT_NE (stored, nullptr);
            auto* state = stored->getChildByName ("AudioDeviceState")->getFirstChildElement();
            ASSERT_NE (state, nullptr);
            EXPECT_EQ (state->getStringAttribute ("deviceType"), "JACK");
            // This tells "JACK's settings were kept" from "a bare JACK entry was written": the
            // second case must give back "system", the others an empty name.
            EXPECT_EQ (state->getStringAttribute ("audioOutputDeviceName"), c.savedAgain);
            core.closeAudioDevice();
        }
    }

    // A device the user chooses afterwards ends the notice, and is what is saved.
    settingsFile().deleteFile();
    AudioCore core (nullptr, &velunor::test::TestAppContext::settings());
    // "USB" is added as a second ALSA device so that there is something to choose other than the
    // "default" that opens by itself.
    core.addAudioDeviceType (std::make_unique<TestAudioDeviceType> (Devices { { "default", 2, 2, false }, { "USB", 2, 2, false } }, "ALSA"));
    core.addAudioDeviceType (std::make_unique<TestAudioDeviceType> (Devices {}, "JACK"));
    core.loadAudioMidiSettings();
    ASSERT_TRUE (core.isRunningWithoutJack());

    auto setup = core.getAudioDeviceSetup();
    setup.outputDeviceName = setup.inputDeviceName = "USB";
    // JUCE returns an error text here, so empty means success. The second argument marks the setup
    // as explicitly chosen, which is what makes the manager save it as the user's device.
    ASSERT_TRUE (core.setAudioDeviceSetup (setup, true).isEmpty());
    EXPECT_FALSE (core.isRunningWithoutJack());
    core.saveAudioMidiSettings();
    auto stored = AudioCore::openAppDataSettingsFile ("AudioMidiSettings.xml")->getXmlValue ("AudioMidiSettings");
    ASSERT_NE (stored, nullptr);
    EXPECT_EQ (stored->getChildByName ("AudioDeviceState")->getFirstChildElement()->getStringAttribute ("deviceType"), "ALSA");
    core.closeAudioDevice();
}

// A saved device that exists but refuses to open is a different case from unusable settings: it
// gives a log line, no message and no replacement.
TEST (AudioDeviceSettings, ASavedDeviceThatCannotOpenStaysClosedWithoutFallingBack)
{
    ASSERT_TRUE (writeDeviceState (xml ("<DEVICESETUP deviceType=\"Test\" audioOutputDeviceName=\"Broken\" audioInputDeviceName=\"Broken\"/>").get()));

    // "Good" comes first in the list and could be opened, so a fallback of any kind would leave a
    // device open and fail the null check below.
    CoreWithTestDevices t ({ { "Good", 2, 2, false }, { "Broken", 2, 2, true } });
    t.core.loadAudioMidiSettings();
    ASSERT_TRUE (flushMessages());

    EXPECT_EQ (t.core.getCurrentAudioDevice(), nullptr);
    EXPECT_TRUE (CapturingLogger::current().contains ("could not be opened"));
    EXPECT_TRUE (messageTitles().isEmpty());

    // The engine works on without a device.
    EXPECT_EQ (t.core.getSampleRate(), 48000.0);
    // With no device there are no device outputs in front of it, so the first virtual output has
    // index 0.
    t.core.addVirtualOutputChannel();
    EXPECT_EQ (t.core.getOutputChannelName (0), "Virtual 1");
}

// Each case is damaged at a different depth: the file, the entry in it, the entry's root element,
// the missing state, a state of the wrong kind, and a valid state for a type that is not there.
// All of them must end the same way: one message, an untouched copy of the file and a working
// default device.
TEST (AudioDeviceSettings, UnusableSettingsGiveAMessageKeepTheFileAndOpenAWorkingDevice)
{
    // The damage is a function and not a text, because some cases replace the whole file while
    // others go through the settings store to get a valid file with a bad entry in it.
    struct Case { const char* name; std::function<void()> write; };

    const Case cases[] = {
        { "not XML at all",          [] { settingsFile().replaceWithText ("this is not <xml"); } },
        { "entry that is not XML",   [] { auto p = AudioCore::openAppDataSettingsFile ("AudioMidiSettings.xml");
                                          p->setValue ("AudioMidiSettings", "<<garbage"); p->saveIfNeeded(); } },
        { "wrong root element",      [] { auto p = AudioCore::openAppDataSettingsFile ("AudioMidiSettings.xml");
                                          juce::XmlElement e ("Something"); p->setValue ("AudioMidiSettings", &e); p->saveIfNeeded(); } },
        { "no device state",         [] { auto p = AudioCore::openAppDataSettingsFile ("AudioMidiSettings.xml");
                                          juce::XmlElement e ("AudioMidiSettings"); p->setValue ("AudioMidiSettings", &e); p->saveIfNeeded(); } },
        { "foreign state element",   [] { ASSERT_TRUE (writeDeviceState (xml ("<Foo audioDeviceRate=\"1\"/>").get())); } },
        { "type this machine lacks", [] { ASSERT_TRUE (writeDeviceState (xml ("<DEVICESETUP deviceType=\"ASIO\" audioDeviceName=\"ASIO4ALL v2\"/>").get())); } },
    };

    for (auto& c : cases)
    {
        // The copy kept by the previous case has to go, or it could be mistaken for the one that
        // this case should produce.
        velunor::test::TestEnvironment::getAppDataFolder().getChildFile ("AudioMidiSettings.unusable.xml").deleteFile();
        settingsFile().deleteFile();
        c.write();
        // Read before the core loads, because afterwards the settings file need no longer hold
        // this text. The kept copy is compared with it further down.
        const auto original = settingsFile().loadFileAsString();
        const auto messagesBefore = messageTitles().size();

        {
            CoreWithTestDevices t;
            t.core.loadAudioMidiSettings();
            ASSERT_TRUE (flushMessages());

            EXPECT_EQ (messageTitles().size(), messagesBefore + 1) << c.name;
            // The count before the load is the index of the first new title. If no message came,
            // StringArray gives an empty string for the index, so the check fails without reading
            // out of bounds.
            EXPECT_EQ (messageTitles()[messagesBefore], "Audio & Midi settings") << c.name;
            ASSERT_NE (t.core.getCurrentAudioDevice(), nullptr) << c.name;
            EXPECT_TRUE (t.core.getCurrentAudioDevice()->isOpen()) << c.name;
            EXPECT_EQ (t.deviceName(), "Eight") << c.name;

            const auto kept = settingsFile().getSiblingFile ("AudioMidiSettings.unusable.xml");
            EXPECT_EQ (kept.loadFileAsString(), original) << c.name;

            // Replaces the damaged settings with a usable state. The core below depends on this
            // save: it must load without raising the message count a second time.
            t.core.saveAudioMidiSettings();
        }

        // What is written back is readable again.
        CoreWithTestDevices again;
        // The count is still messagesBefore + 1, which is the message of the first load; a second
        // one would mean that the saved state was itself refused.
        again.core.loadAudioMidiSettings();
        EXPECT_EQ (messageTitles().size(), messagesBefore + 1) << c.name;
        EXPECT_EQ (again.deviceName(), "Eight") << c.name;
    }
}

// An empty channel mask in the saved state must not lead to a device opened with nothing on.
TEST (AudioDeviceSettings, AStateWithEveryChannelOffStillOpensTheDevice)
{
    // JUCE writes these masks as binary digits, so "0" is a set without channels. It differs from
    // a missing attribute, which says nothing about the channels.
    ASSERT_TRUE (writeDeviceState (xml ("<DEVICESETUP deviceType=\"Test\" audioOutputDeviceName=\"Four\" audioInputDeviceName=\"Four\""
                                        " audioDeviceInChans=\"0\" audioDeviceOutChans=\"0\"/>").get()));

    CoreWithTestDevices t;
    t.core.loadAudioMidiSettings();
    ASSERT_TRUE (flushMessages());

    ASSERT_NE (t.core.getCurrentAudioDevice(), nullptr);
    EXPECT_TRUE (t.core.getCurrentAudioDevice()->isOpen());
    EXPECT_EQ (t.deviceName(), "Four");
    // The empty mask is not taken literally: all four outputs of "Four" are on.
    EXPECT_EQ (t.core.getNumActiveOutputChannels (false), 4);
}

//==============================================================================
TEST (AudioDeviceSettings, DefaultLabelsRoundTripAndNeverGrowTheLists)
{
    {
        // The saving core ends with this scope, and the labels are then loaded into a new core
        // with the same device but without the virtual input. That difference is what leaves one
        // stored label without a channel.
        CoreWithTestDevices t;
        ASSERT_TRUE (t.open ("Four"));
        t.core.addVirtualInputChannel();
        t.core.setInputChannelName (0, "Vocal");
        t.core.setInputChannelName (3, "Guitar");
        t.core.setOutputChannelName (1, "Main R");
        t.core.saveDefaultAudioLabels();
    }

    auto stored = AudioCore::openAppDataSettingsFile ("DefaultAudioLabels.xml")->getXmlValue ("UserLabels");
    ASSERT_NE (stored, nullptr);
    EXPECT_TRUE (stored->hasTagName ("AudioUserLabels"));
    // Four device inputs and one virtual input make five entries. They are stored by position, so
    // channels without a user label have to be written too.
    EXPECT_EQ (stored->getChildByName ("InputLabels")->getNumChildElements(), 5);
    EXPECT_EQ (stored->getChildByName ("InputLabels")->getChildElement (4)->getAllSubText(), "Virtual 1");
    EXPECT_EQ (stored->getChildByName ("OutputLabels")->getNumChildElements(), 4);

    CoreWithTestDevices t;
    ASSERT_TRUE (t.open ("Four"));
    // Set so that there is something to clear: input 1 had no label when the file was saved, and
    // "Old" surviving the load would show that the file was merely laid over the existing labels.
    t.core.setInputChannelName (1, "Old");
    t.core.loadDefaultAudioLabels();

    EXPECT_EQ (t.core.getNumInputLabels(), 4) << "the fifth label has no channel here";
    EXPECT_EQ (t.core.getInputChannelLabel (0), "Vocal");
    EXPECT_EQ (t.core.getInputChannelLabel (1), "") << "every label is cleared first";
    EXPECT_EQ (t.core.getInputChannelLabel (3), "Guitar");
    EXPECT_EQ (t.core.getOutputChannelName (1), "Main R");
    // With its label cleared, the channel goes back to the device's own name. getInputChannelLabel
    // gives just the user's text, getInputChannelName gives that text or the fallback.
    EXPECT_EQ (t.core.getInputChannelName (1), "In 2");
}

// Whatever is wrong with the file, the labels in the core stay as they were. The cases differ in
// whether the user is told and a copy is kept.
TEST (AudioDeviceSettings, MissingOrDamagedDefaultLabelsLeaveTheLabels)
{
    // A damaged file is reported and kept aside (the store would write over it); a missing one
    // or one without labels is not damaged.
    struct Case { const char* name; const char* fileText; bool damaged; };

    const Case cases[] = {
        { "no file",            nullptr, false },
        { "not XML",            "<<<",   true },
        { "no AudioUserLabels", "<?xml version=\"1.0\"?><PROPERTIES><VALUE name=\"UserLabels\"><Other/></VALUE></PROPERTIES>", false },
    };

    for (auto& c : cases)
    {
        const auto file = getAppDataFile ("DefaultAudioLabels.xml");
        const auto kept = getAppDataFile ("DefaultAudioLabels.unusable.xml");
        // Both files are removed so that the check on the kept copy at the end of the pass speaks
        // about this case alone.
        file.deleteFile();
        kept.deleteFile();

        if (c.fileText != nullptr)
            file.replaceWithText (c.fileText);

        const auto messagesBefore = messageTitles().size();
        // No device is opened, so the virtual channel added next is input 0 and carries the label
        // to be preserved.
        AudioCore core (nullptr, &velunor::test::TestAppContext::settings());
        core.addVirtualInputChannel();
        core.setInputChannelName (0, "Kept");
        core.loadDefaultAudioLabels();
        EXPECT_EQ (core.getInputChannelLabel (0), "Kept") << c.name;
        EXPECT_EQ (messageTitles().size(), messagesBefore + (c.damaged ? 1 : 0)) << c.name;
        // The copy exists exactly when the file was damaged. A file that can be parsed but holds
        // no labels is left alone.
        EXPECT_EQ (kept.existsAsFile(), c.damaged) << c.name;
    }
}

//==============================================================================
TEST (AudioProjectBlocks, TheHardwareBlockHoldsTheDeviceChannelsAndLabels)
{
    // Fixes the layout of the saved block: the order of its children, the order and names of the
    // device properties, and how channels are numbered. Projects already saved depend on these
    // names.
    CoreWithTestDevices t;
    auto& core = t.core;
    ASSERT_TRUE (t.open ("Eight"));
    // Input 1 is left out on purpose, so that below a device channel number can be told from a
    // position in the list.
    ASSERT_TRUE (t.setChannels (channelSet ({ 0, 2 }), channelSet ({ 0, 1 })));
    core.addVirtualInputChannel();
    ASSERT_TRUE (flushMessages());
    core.setInputChannelName (0, "Vocal");

    const auto hardware = storeHardware (core);

    ASSERT_EQ (hardware.getNumChildren(), 4);
    EXPECT_EQ (hardware.getChild (0).getType().toString(), "IOdeviceProperties");
    EXPECT_EQ (hardware.getChild (1).getType().toString(), "AudioInputs");
    EXPECT_EQ (hardware.getChild (2).getType().toString(), "AudioOutputs");
    EXPECT_EQ (hardware.getChild (3).getType().toString(), "MidiDevices");

    // The properties are compared by position, so adding, removing or moving one fails here even
    // if the values are right.
    const auto device = hardware.getChild (0);
    const juce::StringArray order { "audioDeviceType", "inputDeviceName", "outputDeviceName", "ActiveInputChannels",
                                    "ActiveOutputChannels", "RequiredInputs", "RequiredOutputs" };
    ASSERT_EQ (device.getNumProperties(), order.size());
    for (int i = 0; i < order.size(); ++i)
        EXPECT_EQ (device.getPropertyName (i).toString(), order[i]);

    EXPECT_EQ (device["audioDeviceType"].toString(), "Test");
    EXPECT_EQ (device["outputDeviceName"].toString(), "Eight");
    EXPECT_EQ (storedChannelsOf (device, "ActiveInputChannels"), channelSet ({ 0, 2 }));
    EXPECT_EQ (storedChannelsOf (device, "ActiveOutputChannels"), channelSet ({ 0, 1 }));
    EXPECT_EQ ((int) device["RequiredInputs"], 9) << "the device channels and the virtual one";
    EXPECT_EQ ((int) device["RequiredOutputs"], 2) << "at least the active device outputs";

    const auto inputs = hardware.getChild (1);
    // Two active device inputs and the virtual one. "Index" is the channel number on the device,
    // so the second entry says 2 and not 1; the virtual input has no device channel and says -1.
    ASSERT_EQ (inputs.getNumChildren(), 3);
    EXPECT_EQ ((int) inputs.getChild (0)["Index"], 0);
    EXPECT_EQ ((int) inputs.getChild (1)["Index"], 2);
    EXPECT_EQ ((int) inputs.getChild (2)["Index"], -1);
    EXPECT_EQ (inputs.getChild (0)["UserLabel"].toString(), "Vocal");
    EXPECT_EQ (hardware.getChild (2).getNumChildren(), 2);
}

// The same setup takes three ways back into a core, as a tree, through XML and through an exported
// file, and must arrive identical by each. XML matters because binary channel sets become text
// there.
TEST (AudioProjectBlocks, TheHardwareBlockRoundTripsAsATreeThroughXmlAndAsAFile)
{
    const auto block = projectBlock ("Eight", channelSet ({ 0, 2, 5 }), channelSet ({ 1, 3 }));

    struct Case { const char* name; std::function<void (AudioCore&)> restore; };
    // The name ends in .txt but the file is read back as .xml, which shows that the export sets
    // the extension itself.
    const auto exported = velunor::test::TestEnvironment::getScratchFolder().getChildFile ("channels.txt");

    const Case cases[] = {
        { "tree", [&] (AudioCore& core) { core.restoreIODeviceProperties (block.createCopy(), true); } },
        { "xml",  [&] (AudioCore& core) { core.restoreIODeviceProperties (juce::ValueTree::fromXml (*block.createXml()), true); } },
        { "file", [&] (AudioCore& core)
                  {
                      // The export comes from a separate core with the same device and channels as
                      // the reference block, so the expectations after the restore hold for all
                      // three cases.
                      CoreWithTestDevices source;
                      EXPECT_TRUE (source.open ("Eight"));
                      EXPECT_TRUE (source.setChannels (channelSet ({ 0, 2, 5 }), channelSet ({ 1, 3 })));
                      EXPECT_TRUE (source.core.exportIODeviceProperties (exported));
                      core.importIODeviceProperties (exported.withFileExtension ("xml"));
                  } },
    };

    for (auto& c : cases)
    {
        CoreWithTestDevices t;
        ASSERT_TRUE (t.open ("Eight"));
        ChangeCounter changes (t.core);

        c.restore (t.core);
        ASSERT_TRUE (flushMessages());

        EXPECT_EQ (t.core.getActiveInputChannels(), channelSet ({ 0, 2, 5 })) << c.name;
        EXPECT_EQ (t.core.getActiveOutputChannels(), channelSet ({ 1, 3 })) << c.name;
        // The block requires no more channels than "Eight" has, so nothing virtual is added and
        // the project stays online.
        EXPECT_EQ (t.core.getNumVirtualInputChannels(), 0) << c.name;
        EXPECT_FALSE (t.core.isOfflineMode()) << c.name;
        EXPECT_GT (changes.count, 0) << c.name;

        // Written again, the device block is the one that was read.
        EXPECT_TRUE (storeHardware (t.core).getChild (0).isEquivalentTo (block.getChild (0))) << c.name;
    }

    // Relies on the "file" case having run in the loop above, since that is what writes the
    // export.
    auto file = juce::parseXML (exported.withFileExtension ("xml"));
    ASSERT_NE (file, nullptr);
    // The exported file has a root name of its own, not the "AudioMidiHardware" of the project
    // block.
    EXPECT_TRUE (file->hasTagName ("AudioChannels"));
    EXPECT_NE (file->getChildByName ("IOdeviceProperties"), nullptr);
}

// The device question depends on three things: whether the project may load its device, whether
// the load is silent, and what the user answers. What follows from a device that stays too small,
// the virtual inputs and offline mode, is checked with it.
TEST (AudioProjectBlocks, AnotherDeviceIsOnlyAskedForWhenTheProjectLoadsItsDevice)
{
    // Saved on "Eight" with all eight inputs; opened where "Four" is the device.
    const auto block = projectBlock ("Eight", channelSet ({ 0, 1, 2, 3, 4, 5, 6, 7 }), channelSet ({ 0, 1 }));

    struct Case
    {
        const char* name;
        bool loadDevice, silent;
        // Has to match what the prompt returns, as it is passed straight to the scripted reply.
        // When it is -1 no reply is scripted at all, and the question count must not change.
        int answer;                 // -1: no question expected; 1 Yes; 0 No
        const char* device;
        int virtualInputs;
        bool warned;
    };

    // The project needs eight inputs. Staying on "Four" leaves 8 - 4 = 4 to be added as virtual
    // ones; switching to "Eight" leaves none. The silent load also adds four, but without the
    // warning and without going offline.
    const Case cases[] = {
        { "device not loaded", false, false, -1, "Four",  4, true  },
        { "answered No",       true,  false,  0, "Four",  4, true  },
        { "answered Yes",      true,  false,  1, "Eight", 0, false },
        { "silent load",       true,  true,  -1, "Four",  4, false },
    };

    for (auto& c : cases)
    {
        // The setting outlives a pass of the loop, so it is written for each case and not just for
        // the silent one.
        velunor::test::TestAppContext::settings().setValue ("silentProjectLoad", c.silent);
        auto& prompts = ScriptedPrompts::current();
        const auto questionsBefore = prompts.countOf (ModalPrompts::Kind::okCancel);
        const auto messagesBefore = messageTitles().size();

        // The reply has to be in place before the restore, which asks the question while it runs.
        if (c.answer >= 0)
            prompts.expect (ModalPrompts::Kind::okCancel, { c.answer, {}, {} });

        CoreWithTestDevices t;
        ASSERT_TRUE (t.open ("Four"));
        // The core starts with channels that differ from the project's on both sides, so the
        // checks at the end can tell "left alone" from "taken from the project".
        ASSERT_TRUE (t.setChannels (channelSet ({ 0 }), channelSet ({ 0, 1, 2, 3 })));

        t.core.restoreIODeviceProperties (block, c.loadDevice);
        ASSERT_TRUE (flushMessages());

        EXPECT_EQ (prompts.countOf (ModalPrompts::Kind::okCancel) - questionsBefore, c.answer >= 0 ? 1 : 0) << c.name;

        if (c.answer >= 0)
        {
            ModalPrompts::Request question;

            // The requests of earlier cases are still in the list. Each match overwrites the one
            // before, which leaves the latest question, the one this case asked.
            for (auto& request : prompts.getRequests())
                if (request.kind == ModalPrompts::Kind::okCancel)
                    question = request;

            EXPECT_EQ (question.title, "Different audio device");
            EXPECT_EQ (question.message, "This project was last saved with the audio device Eight \nDo you want to load this audio device?");
        }

        EXPECT_EQ (t.deviceName(), c.device) << c.name;
        EXPECT_EQ (t.core.getNumVirtualInputChannels(), c.virtualInputs) << c.name;
        EXPECT_EQ (messageTitles().size() - messagesBefore, c.warned ? 1 : 0) << c.name;
        EXPECT_EQ (t.core.isOfflineMode(), c.warned) << c.name;

        if (! c.loadDevice)
        {
            EXPECT_EQ (t.core.getActiveInputChannels(), channelSet ({ 0 })) << "the device is not touched";
        }
        else if (c.answer == 0)
        {
            // The project names inputs 0 to 7; on a device with four, 0 to 3 remain. Answering No
            // refuses the other device but not the project's channels.
            EXPECT_EQ (t.core.getActiveInputChannels(), channelSet ({ 0, 1, 2, 3 })) << "the project's channels, cut to the device";
        }

        // Loading applies the project's outputs 0 and 1 whichever device ends up open, even
        // silently. Without loading, the four outputs set above stay on.
        EXPECT_EQ (t.core.getActiveOutputChannels(), c.loadDevice ? channelSet ({ 0, 1 }) : channelSet ({ 0, 1, 2, 3 })) << c.name;
    }
}

// The same shortage of inputs is met with and without "silentProjectLoad". The virtual channels
// are added either way; the setting decides about the warning, offline mode and so what is written
// back when the project is saved.
TEST (AudioProjectBlocks, AProjectNeedingMoreChannelsAddsVirtualOnesAndGoesOfflineUnlessSilent)
{
    for (auto silent : { false, true })
    {
        velunor::test::TestAppContext::settings().setValue ("silentProjectLoad", silent);
        const auto messagesBefore = messageTitles().size();

        auto block = projectBlock ("Eight", channelSet ({ 0, 1 }), channelSet ({ 0, 1 }));
        // Raises the demand above what "Eight" has without touching the active sets: 16 required
        // less 8 on the device gives 8 virtual inputs.
        block.getChildWithName ("IOdeviceProperties").setProperty ("RequiredInputs", 16, nullptr);

        CoreWithTestDevices t;
        ASSERT_TRUE (t.open ("Eight"));
        t.core.restoreIODeviceProperties (block, false);
        ASSERT_TRUE (flushMessages());

        EXPECT_EQ (t.core.getNumVirtualInputChannels(), 8);
        EXPECT_EQ (t.core.getNumInputChannels(), 16);
        // Virtual inputs follow the eight device inputs, so "Virtual 1" sits at index 8 and
        // "Virtual 8" at index 15.
        for (int v = 1; v <= 8; ++v)
            EXPECT_EQ (t.core.getChannelDisplayName (7 + v, true), "Virtual " + juce::String (v));

        const auto stored = storeHardware (t.core);

        if (! silent)
        {
            ASSERT_EQ (messageTitles().size(), messagesBefore + 1);
            EXPECT_EQ (messageTitles()[messagesBefore], "Missing inputs and outputs");
            const auto& warning = ScriptedPrompts::current().getRequests().back();
            EXPECT_EQ (warning.message, "The current audio device does not have enough inputs/outputs for this project. "
                                        "Virtual I/O will be added and the project is now in offline-mode, "
                                        "Audio & midi hardware settings will not be saved");
            EXPECT_TRUE (t.core.isOfflineMode());
            EXPECT_TRUE (stored.isEquivalentTo (block)) << "offline, the loaded block is written back unchanged";
        }
        else
        {
            EXPECT_EQ (messageTitles().size(), messagesBefore);
            EXPECT_FALSE (t.core.isOfflineMode());
            EXPECT_FALSE (stored.isEquivalentTo (block)) << "the current state is written";
            // The restore did not load the device settings, so the eight inputs of the open device
            // are still on; with the eight virtual ones that makes 16 entries, although the loaded
            // block named two.
            EXPECT_EQ (stored.getChild (1).getNumChildren(), 16) << "every active input, the virtual ones too";
        }
    }
}

// First some channels of each set lie beyond the device, and they are dropped quietly. Then
// nothing usable is left in either set, and the previous setup stays with a message.
TEST (AudioProjectBlocks, ChannelsBeyondTheDeviceAreDropped)
{
    auto block = projectBlock ("Four", channelSet ({ 0, 1 }), channelSet ({ 0, 1 }));
    // A handle to the same node as the child inside the block, so properties set through it later
    // also change the block that is restored.
    auto device = block.getChildWithName ("IOdeviceProperties");
    device.setProperty ("outputDeviceName", "Four", nullptr);
    device.setProperty ("ActiveInputChannels", channelSet ({ 0, 9 }).toMemoryBlock(), nullptr);
    // Bit 200000 makes a mask of 25001 bytes for a device with four channels. Just output 1 is
    // within range and survives.
    device.setProperty ("ActiveOutputChannels", channelSet ({ 1, 200000 }).toMemoryBlock(), nullptr);

    CoreWithTestDevices t;
    ASSERT_TRUE (t.open ("Four"));
    t.core.restoreIODeviceProperties (block, true);
    ASSERT_TRUE (flushMessages());

    EXPECT_EQ (t.core.getActiveInputChannels(), channelSet ({ 0 }));
    EXPECT_EQ (t.core.getActiveOutputChannels(), channelSet ({ 1 }));
    EXPECT_TRUE (messageTitles().isEmpty());

    // Nothing left of either set: the device would open no channel, so the one before is kept.
    device.setProperty ("ActiveInputChannels", channelSet ({ 9 }).toMemoryBlock(), nullptr);
    // Input 9 and output 12 are both beyond the four channels, so cutting leaves two empty sets.
    device.setProperty ("ActiveOutputChannels", channelSet ({ 12 }).toMemoryBlock(), nullptr);
    t.core.restoreIODeviceProperties (block, true);
    ASSERT_TRUE (flushMessages());

    ASSERT_NE (t.core.getCurrentAudioDevice(), nullptr);
    EXPECT_TRUE (t.core.getCurrentAudioDevice()->isOpen());
    EXPECT_EQ (t.deviceName(), "Four");
    EXPECT_EQ (t.core.getActiveOutputChannels(), channelSet ({ 1 })) << "the previous channels";
    // Compares the whole list, so it also says that the first restore gave no message and the
    // second exactly one.
    EXPECT_EQ (messageTitles(), juce::StringArray ({ "Audio & Midi settings" }));
}

TEST (AudioProjectBlocks, AHugeChannelMaskGivesTheChannelsTheDeviceHas)
{
    // 32 MiB of channel bits (a quarter of a billion channels): only the device's few are read.
    juce::MemoryBlock huge (32 * 1024 * 1024);
    // Sets every bit, and the next line then replaces the first byte. 0x05 is binary 101, so among
    // the first eight channels just 0 and 2 are on. On a device with four channels the result is {
    // 0, 2 }, whatever the remaining bytes hold.
    huge.fillWith (0xff);
    static_cast<juce::uint8*> (huge.getData())[0] = 0x05;   // channels 0 and 2 of the first eight

    auto block = projectBlock ("Four", channelSet ({ 0, 1 }), channelSet ({ 0, 1 }));
    auto device = block.getChildWithName ("IOdeviceProperties");
    device.setProperty ("outputDeviceName", "Four", nullptr);
    device.setProperty ("ActiveInputChannels", huge, nullptr);
    // The inputs go in as binary and the outputs as text, so one restore takes both ways of
    // reading through the large mask.
    device.setProperty ("ActiveOutputChannels", huge.toBase64Encoding(), nullptr);   // the text form of an XML export

    CoreWithTestDevices t;
    ASSERT_TRUE (t.open ("Four"));
    t.core.restoreIODeviceProperties (block, true);
    ASSERT_TRUE (flushMessages());

    EXPECT_EQ (t.core.getActiveInputChannels(), channelSet ({ 0, 2 }));
    EXPECT_EQ (t.core.getActiveOutputChannels(), channelSet ({ 0, 2 }));
    EXPECT_TRUE (messageTitles().isEmpty());
}

// A bad value must be found before anything is applied. The test sets up a core with a device, a
// virtual input and a stored block, restores a block with one bad property and checks that each of
// these is still there.
TEST (AudioProjectBlocks, ADamagedOrOverlargeBlockIsRefusedWithAMessageAndChangesNothing)
{
    // A juce::var keeps the type it is given, so the number 12, the text "12x" and an array reach
    // the check as different things.
    struct Case { const char* property; juce::var value; };

    // Several of these would pass after a plain conversion to int: "12x" would read as 12, 2.5
    // would become 2, and 1 shifted left by 40 would become 0 in 32 bits. The check therefore has
    // to judge the value as stored. 257 is the first count above the limit of 256.
    const Case cases[] = {
        { "RequiredInputs",       257 },
        { "RequiredInputs",       -1 },
        { "RequiredInputs",       "abc" },
        { "RequiredInputs",       "12x" },
        { "RequiredInputs",       "1000000000" },
        { "RequiredInputs",       2.5 },
        { "RequiredInputs",       juce::var (juce::Array<juce::var> { 1, 2 }) },
        { "RequiredOutputs",      100000 },
        { "RequiredOutputs",      (juce::int64) 1 << 40 },
        { "ActiveInputChannels",  "not a channel set" },
        { "ActiveOutputChannels", 12 },
    };

    // Silence removes the message and nothing else: the refusal and the log line are the same in
    // both passes.
    for (auto silent : { false, true })
    {
        velunor::test::TestAppContext::settings().setValue ("silentProjectLoad", silent);

        for (auto& c : cases)
        {
            const juce::String name (c.property);

            CoreWithTestDevices t;
            ASSERT_TRUE (t.open ("Four"));
            ASSERT_TRUE (t.setChannels (channelSet ({ 0, 1 }), channelSet ({ 0, 1 })));

            // A valid block first, so there is a stored state and a device to keep.
            const auto previous = projectBlock ("Four", channelSet ({ 0, 1 }), channelSet ({ 0, 1 }));
            t.core.restoreIODeviceProperties (previous, false);
            // Gives the core a virtual input that the stored block does not know about. A restore
            // that began by resetting the virtual channels would bring the count to 0 and be
            // noticed.
            t.core.addVirtualInputChannel();
            ASSERT_TRUE (flushMessages());
            // Both snapshots are taken after the valid restore and its pending messages, so any
            // difference found later comes from the damaged block.
            const auto messagesBefore = messageTitles().size();
            const auto hardwareBefore = storeHardware (t.core);

            // Saved on another device, so a block that got past the checks would ask the device question.
            auto block = projectBlock ("Eight", channelSet ({ 0, 1, 2 }), channelSet ({ 0, 1, 2 }));
            block.getChildWithName ("IOdeviceProperties").setProperty (c.property, c.value, nullptr);

            t.core.restoreIODeviceProperties (block, true);
            ASSERT_TRUE (flushMessages());

            EXPECT_EQ (messageTitles().size() - messagesBefore, silent ? 0 : 1) << name << " " << c.value.toString();
            EXPECT_TRUE (CapturingLogger::current().contains ("damaged")) << name;
            EXPECT_EQ (t.deviceName(), "Four") << name;
            EXPECT_TRUE (t.core.getCurrentAudioDevice()->isOpen()) << name;
            EXPECT_EQ (t.core.getNumVirtualInputChannels(), 1) << name;
            EXPECT_FALSE (t.core.isOfflineMode()) << name;
            // ValueTree's == asks whether both handles refer to the same node, not whether the
            // contents match. The core must still hold the very tree of the valid restore.
            EXPECT_TRUE (t.core.getStoredHardwareState() == previous) << name;
            // storeHardware builds a new tree each time, so this comparison goes by content.
            EXPECT_TRUE (storeHardware (t.core).isEquivalentTo (hardwareBefore)) << name;
        }
    }
}

// The counterpart to the 257 refused above: the bounds include the limit.
TEST (AudioProjectBlocks, TheChannelLimitItselfIsAccepted)
{
    auto block = projectBlock ("Four", channelSet ({ 0, 1 }), channelSet ({ 0, 1 }));
    // Given as text on purpose, the form a number has after XML. Digits alone are accepted where
    // "12x" is not.
    block.getChildWithName ("IOdeviceProperties").setProperty ("RequiredInputs", "256", nullptr);

    CoreWithTestDevices t;
    ASSERT_TRUE (t.open ("Four"));
    t.core.restoreIODeviceProperties (block, false);

    EXPECT_EQ (t.core.getNumInputChannels(), AudioCore::maxChannels);
    // Four of the 256 inputs are the device's own, so 252 virtual ones are added.
    EXPECT_EQ (t.core.getNumVirtualInputChannels(), AudioCore::maxChannels - 4);
    EXPECT_TRUE (t.core.isOfflineMode());
}

// The saved device cannot be had in three ways: an unknown type, an unknown device of a known
// type, and an unknown type without a device name. In each the device that is open stays open and
// no question is asked, since Yes could not be carried out.
TEST (AudioProjectBlocks, ADeviceThisMachineLacksGivesAMessageAndKeepsAWorkingDevice)
{
    struct Case { const char* type; const char* device; };

    for (auto c : { Case { "ASIO", "ASIO4ALL v2" }, Case { "Test", "Unplugged" }, Case { "DirectSound", "" } })
    {
        auto block = projectBlock ("Four", channelSet ({ 0, 1 }), channelSet ({ 0, 1 }));
        auto device = block.getChildWithName ("IOdeviceProperties");
        device.setProperty ("audioDeviceType", c.type, nullptr);
        device.setProperty ("outputDeviceName", c.device, nullptr);
        device.setProperty ("inputDeviceName", c.device, nullptr);

        const auto messagesBefore = messageTitles().size();
        CoreWithTestDevices t;
        // A device that differs from the one the block was saved on, so that the restore has a
        // reason to look for another.
        ASSERT_TRUE (t.open ("Two"));
        t.core.restoreIODeviceProperties (block, true);
        ASSERT_TRUE (flushMessages());

        EXPECT_EQ (ScriptedPrompts::current().countOf (ModalPrompts::Kind::okCancel), 0) << c.type;
        ASSERT_NE (t.core.getCurrentAudioDevice(), nullptr) << c.type;
        EXPECT_TRUE (t.core.getCurrentAudioDevice()->isOpen()) << c.type;
        EXPECT_EQ (t.deviceName(), "Two") << c.type;

        if (juce::String (c.device).isNotEmpty())
        {
            // Greater than, not equal: the block was saved with more inputs than "Two" has, so a
            // message about missing channels can follow the one about the device. The device
            // message has to come first.
            ASSERT_GT (messageTitles().size(), messagesBefore) << c.type;
            EXPECT_EQ (messageTitles()[messagesBefore], "Different audio device") << c.type;
            // An index into the titles is used here on the full list of requests. The two line up
            // because no okCancel question was recorded, as checked above.
            EXPECT_TRUE (ScriptedPrompts::current().getRequests()[(size_t) messagesBefore].message.contains ("not available")) << c.type;
        }
    }
}

TEST (AudioProjectBlocks, BlocksWithoutDevicePropertiesOrForeignFilesKeepTheDevice)
{
    CoreWithTestDevices t;
    ASSERT_TRUE (t.open ("Four"));
    // Set beforehand so that the restore has something to end: a block without device properties
    // still takes the core out of offline mode.
    t.core.setOfflineMode (true);

    juce::ValueTree onlyMidi ("AudioMidiHardware");
    onlyMidi.appendChild (juce::ValueTree ("MidiDevices"), nullptr);
    t.core.restoreIODeviceProperties (onlyMidi, true);
    ASSERT_TRUE (flushMessages());

    EXPECT_EQ (t.deviceName(), "Four");
    EXPECT_FALSE (t.core.isOfflineMode());
    EXPECT_TRUE (t.core.getStoredHardwareState() == onlyMidi);

    // Checked by identity again: an invalid tree must not replace the stored block, although the
    // MIDI-only block before it did.
    t.core.restoreIODeviceProperties ({}, true);
    EXPECT_TRUE (t.core.getStoredHardwareState() == onlyMidi) << "an invalid tree does nothing";

    // A file that is no channel setup is refused with a message; the change is still broadcast.
    ChangeCounter changes (t.core);
    const auto foreign = velunor::test::TestEnvironment::getScratchFolder().getChildFile ("chain.xml");

    // The first text is valid XML with a foreign root, the second does not parse. Both are refused
    // before the stored block is touched.
    for (auto text : { "<VelunorChain/>", "not xml at all" })
    {
        foreign.replaceWithText (text);
        const auto messagesBefore = messageTitles().size();
        const auto changesBefore = changes.count;
        t.core.importIODeviceProperties (foreign);
        ASSERT_TRUE (flushMessages());

        EXPECT_EQ (messageTitles().size(), messagesBefore + 1) << text;
        EXPECT_GT (changes.count, changesBefore) << text;
        EXPECT_EQ (t.deviceName(), "Four") << text;
        EXPECT_TRUE (t.core.getStoredHardwareState() == onlyMidi) << text;
    }
}

// Follows MIDI devices from one core to another and checks the order in which things may happen:
// the clock's input can be chosen before that input exists.
TEST (AudioProjectBlocks, TheMidiDevicesTravelInTheHardwareBlockAndTheClockKeepsItsInput)
{
    AudioCore source (nullptr);
    auto* sourceMidi = source.getMidiHandler();
    sourceMidi->addNewInputDevice();
    // Input 11 is given a label, is switched off and has a thru device, so each of these can be
    // recognised after the restore.
    const auto pads = sourceMidi->addInputDevice (-1, 11, "Pads", false);
    pads->setThruDevice (sourceMidi->addNewOutputDevice(), false);

    const auto hardware = storeHardware (source);
    const auto devices = hardware.getChildWithName ("MidiDevices");
    ASSERT_EQ (devices.getNumChildren(), 2);
    // The first child holds the two inputs, the second the single output created for the thru
    // connection.
    EXPECT_EQ (devices.getChild (0).getNumChildren(), 2);
    EXPECT_EQ (devices.getChild (1).getNumChildren(), 1);

    AudioCore target (nullptr);
    // The target has not restored any devices yet. The id is remembered, and the clock attaches
    // itself when the restore creates input 11.
    target.setMidiClockDevice (11);
    target.restoreIODeviceProperties (hardware, false);

    auto* midi = target.getMidiHandler();
    auto* clockInput = midi->getInputDeviceById (11);
    ASSERT_NE (clockInput, nullptr);
    EXPECT_EQ (clockInput->getLabel(), "Pads");
    EXPECT_FALSE (clockInput->isEnabled());
    EXPECT_EQ (clockInput->getThruDeviceId(), 64);
    // The router must give the same object that the handler owns; an entry left from before the
    // restore would point to another device.
    EXPECT_EQ (target.getRouter().getProcessorForId (11), clockInput);
    EXPECT_EQ (clockInput->getNumMidiListeners(), 1) << "the beat clock listens to the restored input";

    // Moving the clock has to detach it from the old input as well as attach it to the new one.
    // The listener counts go from 1 to 0 on input 11 and up to 1 on input 10; -1 then detaches it
    // altogether.
    target.setMidiClockDevice (10);
    EXPECT_EQ (clockInput->getNumMidiListeners(), 0);
    EXPECT_EQ (midi->getInputDeviceById (10)->getNumMidiListeners(), 1);
    target.setMidiClockDevice (-1);
    EXPECT_EQ (midi->getInputDeviceById (10)->getNumMidiListeners(), 0);
}

// Offline mode normally writes back the block that was loaded. A core that was switched offline by
// hand has none, and must write its current device and not an empty block.
TEST (AudioProjectBlocks, OfflineWithoutALoadedBlockWritesTheCurrentState)
{
    CoreWithTestDevices t;
    ASSERT_TRUE (t.open ("Four"));
    t.core.setOfflineMode (true);

    const auto stored = storeHardware (t.core);
    ASSERT_TRUE (stored.getChildWithName ("IOdeviceProperties").isValid());
    EXPECT_EQ (stored.getChildWithName ("IOdeviceProperties")["outputDeviceName"].toString(), "Four");
}

//==============================================================================
TEST (AudioProjectBlocks, TempoAndSyncRoundTripsAsATreeAndThroughXml)
{
    // The values set here differ from those of a new project, such as 120 bpm, 4/4 and averaging
    // on, so a property that was not restored shows up as a default.
    AudioCore source (nullptr);
    auto& gp = source.getGraphProcessor();
    gp.setTempo (133.5);
    gp.setTimeSigNumerator (7);
    gp.setTimeSigDenominator (8);
    gp.startTransport();
    gp.setActive (true);
    gp.setOffset (480);
    gp.setAveraging (false);
    gp.setIgnoreCommands (true);

    juce::ValueTree tree ("TempoAndSync");
    source.storeTempoAndSync (tree);

    // As with the hardware block, names and order are part of the saved format and are compared by
    // position.
    const juce::StringArray order { "Tempo", "Playing", "TimeSigNum", "TimeSigDenum", "MidiClockActive",
                                    "MidiClockDevice", "MidiClockOffset", "MidiClockAverage", "MidiClockIgnoreCommands" };
    ASSERT_EQ (tree.getNumProperties(), order.size());
    for (int i = 0; i < order.size(); ++i)
        EXPECT_EQ (tree.getPropertyName (i).toString(), order[i]);

    // No device is -1, which as an unsigned 32-bit number is 4294967295. It has to be read as 64
    // bits here to see the stored value.
    EXPECT_EQ ((juce::int64) tree["MidiClockDevice"], (juce::int64) 4294967295LL) << "no device is stored unsigned";

    for (auto viaXml : { false, true })
    {
        const auto restored = viaXml ? juce::ValueTree::fromXml (*tree.createXml()) : tree;
        AudioCore target (nullptr);
        // A clock device is chosen first, so the -1 found after the restore must come from the
        // tree and not from a new core's default.
        target.setMidiClockDevice (5);
        target.restoreTempoAndSync (restored);

        auto& t = target.getGraphProcessor();
        EXPECT_EQ (t.getTempo(), 133.5) << viaXml;
        EXPECT_EQ (t.getTimeSigNumerator(), 7) << viaXml;
        EXPECT_EQ (t.getTimeSigDenominator(), 8) << viaXml;
        EXPECT_TRUE (t.isPlaying()) << viaXml;
        EXPECT_TRUE (t.isActive()) << viaXml;
        EXPECT_EQ (t.getDeviceId(), -1) << viaXml;
        EXPECT_EQ (t.getOffset(), 480) << viaXml;
        EXPECT_FALSE (t.isAveraging()) << viaXml;
        EXPECT_TRUE (t.getIgnoreCommands()) << viaXml;

        juce::ValueTree again ("TempoAndSync");
        target.storeTempoAndSync (again);
        // Storing once more after the XML pass must give the values in their original form again,
        // not the text that the XML turned them into.
        EXPECT_TRUE (again.isEquivalentTo (tree)) << viaXml;
    }
}

// Each bad value is skipped for itself and leaves the current one in place, without a message.
// That differs from the hardware block, which is refused as a whole.
TEST (AudioProjectBlocks, TempoAndSyncIgnoresBadValuesAndForeignTrees)
{
    AudioCore core (nullptr, &velunor::test::TestAppContext::settings());
    auto& gp = core.getGraphProcessor();
    gp.setTempo (90.0);
    gp.setTimeSigDenominator (8);

    juce::ValueTree bad ("TempoAndSync");
    bad.setProperty ("Tempo", 0.0, nullptr);
    // The tree holds nothing but a tempo, so this also covers absent properties: the denominator
    // reads as 0, which is not accepted, and 8 stays.
    core.restoreTempoAndSync (bad);
    EXPECT_EQ (gp.getTempo(), 90.0) << "a tempo of 0 leaves the tempo";
    EXPECT_EQ (gp.getTimeSigDenominator(), 8) << "a missing denominator reads 0 and is ignored";
    EXPECT_FALSE (gp.isPlaying());

    bad.setProperty ("Tempo", "nan", nullptr);
    bad.setProperty ("TimeSigNum", -3, nullptr);
    core.restoreTempoAndSync (bad);
    EXPECT_EQ (gp.getTempo(), 90.0);
    // -3 is refused, and the numerator is still the 4 it started with.
    EXPECT_EQ (gp.getTimeSigNumerator(), 4);

    juce::ValueTree foreign ("Something");
    // A perfectly usable tempo, so the tree can be turned down for its type alone.
    foreign.setProperty ("Tempo", 200.0, nullptr);
    core.restoreTempoAndSync (foreign);
    EXPECT_EQ (gp.getTempo(), 90.0);
}

TEST (AudioProjectBlocks, ResettingTempoAndSyncGivesTheNewProjectValues)
{
    AudioCore core (nullptr, &velunor::test::TestAppContext::settings());
    auto& gp = core.getGraphProcessor();
    gp.setTempo (77.0);
    gp.setTimeSigNumerator (5);
    gp.setTimeSigDenominator (8);
    gp.setActive (true);
    gp.setOffset (1000);
    gp.setAveraging (false);
    // Started so that the reset has a running transport to stop; otherwise the check on isPlaying
    // would prove nothing.
    gp.startTransport();

    core.resetTempoAndSync();

    EXPECT_FALSE (gp.isPlaying());
    // Shows the order of the steps in the reset. With sync on, going back to the start lands on
    // the offset of 1000, not on 0. Had sync been switched off or the offset cleared first, the
    // position would be 0.
    EXPECT_EQ (gp.getSamplePosition(), 1000) << "the return to zero still sees beat-clock sync on";
    EXPECT_FALSE (gp.isActive());
    EXPECT_EQ (gp.getTempo(), 120.0);
    EXPECT_EQ (gp.getOffset(), 0);
    EXPECT_EQ (gp.getTimeSigNumerator(), 4);
    EXPECT_EQ (gp.getTimeSigDenominator(), 4);
    EXPECT_TRUE (gp.isAveraging());
}

//==============================================================================
// The three steps of restoring a hardware block, each on its own: read and check, choose, (apply
// is the AudioProjectBlocks tests above).
TEST (AudioDeviceRestoreSteps, ReadingTakesDefaultsForWhatIsAbsentAndRefusesWhatIsDamaged)
{
    // Wraps one set of device properties in a hardware block, so a table row needs to name just
    // the properties it is about.
    const auto block = [] (std::function<void (juce::ValueTree&)> fill)
    {
        juce::ValueTree hardware ("AudioMidiHardware");
        juce::ValueTree device ("IOdeviceProperties");
        fill (device);
        hardware.appendChild (device, nullptr);
        return hardware;
    };

    juce::MemoryBlock insBlock, outsBlock;
    // toMemoryBlock returns a temporary; swapping takes over its data without another copy.
    channelSet ({ 0, 3 }).toMemoryBlock().swapWith (insBlock);
    channelSet ({ 1 }).toMemoryBlock().swapWith (outsBlock);

    // The type name, the counts and the sets are compared when ok is true. For refused blocks just
    // the beginning of the problem text counts, so the remaining fields of those rows are fillers.
    struct Case
    {
        const char* name;
        juce::ValueTree hardware;
        bool ok;
        const char* problem;
        bool present;
        juce::String typeName, outputName;
        int requiredIns, requiredOuts;
        juce::BigInteger ins, outs;
    };

    // "Current", 2 and 3 are the defaults handed to readStoredDevice below. They show up where a
    // property is absent, while a stored 0, as for the outputs in "every value", is kept as 0.
    // Without any device properties the counts are still filled in, but present is false and the
    // type name stays empty.
    const std::vector<Case> cases {
        { "no device properties", juce::ValueTree ("AudioMidiHardware"), true, "", false, "", "", 2, 3, {}, {} },
        { "empty device properties", block ([] (auto&) {}), true, "", true, "Current", "", 2, 3, {}, {} },
        { "every value",
          block ([&] (auto& d) {
              d.setProperty ("audioDeviceType", "Test", nullptr);
              d.setProperty ("outputDeviceName", "Out", nullptr);
              d.setProperty ("RequiredInputs", 8, nullptr);
              d.setProperty ("RequiredOutputs", 0, nullptr);
              d.setProperty ("ActiveInputChannels", insBlock, nullptr);
              d.setProperty ("ActiveOutputChannels", outsBlock, nullptr);
          }),
          true, "", true, "Test", "Out", 8, 0, channelSet ({ 0, 3 }), channelSet ({ 1 }) },
        { "a set as base-64 text (through XML)",
          block ([&] (auto& d) { d.setProperty ("ActiveInputChannels", insBlock.toBase64Encoding(), nullptr); }),
          true, "", true, "Current", "", 2, 3, channelSet ({ 0, 3 }), {} },
        { "a count that is no number",
          block ([] (auto& d) { d.setProperty ("RequiredInputs", "many", nullptr); }),
          false, "RequiredInputs is \"many\"", false, "", "", 0, 0, {}, {} },
        { "a count beyond the limit",
          block ([] (auto& d) { d.setProperty ("RequiredOutputs", AudioCore::maxChannels + 1, nullptr); }),
          false, "RequiredOutputs is", false, "", "", 0, 0, {}, {} },
        { "a set that is a number",
          block ([] (auto& d) { d.setProperty ("ActiveOutputChannels", 12, nullptr); }),
          false, "ActiveOutputChannels is not a channel set", false, "", "", 0, 0, {}, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        AudioDeviceSettings::StoredDevice stored;
        juce::String problem;

        ASSERT_EQ (AudioDeviceSettings::readStoredDevice (c.hardware, "Current", 2, 3, stored, problem), c.ok);

        if (! c.ok)
        {
            EXPECT_TRUE (problem.startsWith (c.problem)) << problem;
            // What a refused read leaves in the result is not part of the contract checked here.
            continue;
        }

        EXPECT_EQ (stored.present, c.present);
        EXPECT_EQ (stored.typeName, c.typeName);
        EXPECT_EQ (stored.outputDeviceName, c.outputName);
        EXPECT_EQ (stored.requiredInputs, c.requiredIns);
        EXPECT_EQ (stored.requiredOutputs, c.requiredOuts);
        EXPECT_EQ (stored.inputChannels, c.ins);
        EXPECT_EQ (stored.outputChannels, c.outs);
    }
}

// chooseDeviceQuestion decides and does not ask, so each outcome can be checked without prompts or
// devices. It is given the name of the open device and a function that tells whether the stored
// one is available.
TEST (AudioDeviceRestoreSteps, TheDeviceQuestionIsAskedOnlyWhenALoadedProjectNamesAnotherDevice)
{
    using Question = AudioDeviceSettings::DeviceQuestion;

    // looksUp says whether that function may be called at all. Just the two rows that have to tell
    // a switchable device from a missing one need the answer.
    struct Case { const char* name; bool present; const char* storedOutput; bool loadDevice, silent, available; Question expected; bool looksUp; };
    const std::vector<Case> cases {
        { "another available device",  true,  "Other",   true,  false, true,  Question::askToSwitch,        true },
        { "another missing device",    true,  "Other",   true,  false, false, Question::unavailable,        true },
        { "saved without a device",    true,  "",        true,  false, true,  Question::savedWithoutDevice, false },
        { "the open device",           true,  "Current", true,  false, true,  Question::none,               false },
        { "the device is not loaded",  true,  "Other",   false, false, true,  Question::none,               false },
        { "a silent load",             true,  "Other",   true,  true,  true,  Question::none,               false },
        { "no device properties",      false, "Other",   true,  false, true,  Question::none,               false },
    };

    for (const auto& c : cases)
    {
        AudioDeviceSettings::StoredDevice stored;
        stored.present = c.present;
        stored.outputDeviceName = c.storedOutput;
        int lookUps = 0;

        EXPECT_EQ (AudioDeviceSettings::chooseDeviceQuestion (stored, "Current", c.loadDevice, c.silent,
                                                              [&] { ++lookUps; return c.available; }),
                   c.expected) << c.name;
        // The look-up has to wait until the cheaper conditions have passed. Being called more than
        // once is allowed; being called when the answer is not needed is not.
        EXPECT_EQ (lookUps > 0, c.looksUp) << c.name;
    }
}

// chooseChannelSetup combines three inputs: the open setup, the project's wishes and the device's
// size, here four inputs and two outputs.
TEST (AudioDeviceRestoreSteps, TheProjectsChannelsAreCutToTheDeviceAndDefaultsFillTheSidesItLeavesOpen)
{
    juce::AudioDeviceManager::AudioDeviceSetup open;
    open.inputChannels = channelSet ({ 0, 1 });
    open.outputChannels = channelSet ({ 0, 1 });
    // Both default flags start off, so a row that expects true shows that the choice has set it.
    open.useDefaultInputChannels = false;
    open.useDefaultOutputChannels = false;

    struct Case { const char* name; juce::BigInteger ins, outs; int requiredIns, requiredOuts; juce::BigInteger expectedIns, expectedOuts; bool defaultIns, defaultOuts, lacks; };
    // An empty set means the project named nothing, so the open channels stay and the default flag
    // is set. Input 7 alone on four inputs is also cut to nothing, but something was named, so the
    // flag stays off and the set is empty. Too few channels is judged by the required counts
    // alone: 5 of 4 inputs or 3 of 2 outputs lack, while exactly 4 and 2 do not, and neither do
    // the out-of-range channels 9 and 5.
    const std::vector<Case> cases {
        { "within the device",     channelSet ({ 1, 3 }), channelSet ({ 0 }),      4, 2, channelSet ({ 1, 3 }), channelSet ({ 0 }), false, false, false },
        { "beyond the device",     channelSet ({ 2, 9 }), channelSet ({ 1, 5 }),   0, 0, channelSet ({ 2 }),    channelSet ({ 1 }), false, false, false },
        { "none named",            {},                    {},                      0, 0, channelSet ({ 0, 1 }), channelSet ({ 0, 1 }), true, true,  false },
        { "only beyond",           channelSet ({ 7 }),    {},                      0, 0, {},                    channelSet ({ 0, 1 }), false, true, false },
        { "more inputs required",  {},                    {},                      5, 2, channelSet ({ 0, 1 }), channelSet ({ 0, 1 }), true, true,  true },
        { "more outputs required", {},                    {},                      0, 3, channelSet ({ 0, 1 }), channelSet ({ 0, 1 }), true, true,  true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        AudioDeviceSettings::StoredDevice stored;
        stored.present = true;
        stored.inputChannels = c.ins;
        stored.outputChannels = c.outs;
        stored.requiredInputs = c.requiredIns;
        stored.requiredOutputs = c.requiredOuts;

        const auto choice = AudioDeviceSettings::chooseChannelSetup (open, stored, 4, 2);

        EXPECT_EQ (choice.setup.inputChannels, c.expectedIns);
        EXPECT_EQ (choice.setup.outputChannels, c.expectedOuts);
        EXPECT_EQ (choice.setup.useDefaultInputChannels, c.defaultIns);
        EXPECT_EQ (choice.setup.useDefaultOutputChannels, c.defaultOuts);
        EXPECT_EQ (choice.lacksChannels, c.lacks);
    }
}
