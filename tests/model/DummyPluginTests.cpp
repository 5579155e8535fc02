// The placeholder of a missing plug-in and the base of the built-in plug-in types: what they
// keep, what they pass through, and the placeholder's editor on the virtual display.
#include <gtest/gtest.h>

#include "model/DummyPlugin.h"
#include "model/HostedPluginHelpers.h"
#include "model/InternalPlugin.h"
#include "model/PluginContainer.h"
#include "rig/AudioBufferHelpers.h"
#include "rig/MessagePump.h"
#include "rig/RealtimeGuard.h"
#include "rig/ShownComponent.h"
#include "rig/TestEnvironment.h"
#include "rig/VirtualDisplay.h"

#include <optional>
#include <random>

using namespace velunor::test;

namespace
{
    /** A description with every field set to something other than its default. */
    juce::PluginDescription fullDescription()
    {
        // Paired fields get unlike values, such as 4 inputs and 6 outputs or two different UIDs,
        // so a copy that mixes them up fails the comparison. The built-in plug-in test also uses
        // this as a pre-filled target.
        juce::PluginDescription d;
        d.name = "Reverb";
        d.descriptiveName = "Reverb";
        d.pluginFormatName = "VST3";
        d.category = "Fx|Reverb";
        d.manufacturerName = "Somebody Audio";
        d.version = "2.1.0";
        d.fileOrIdentifier = "C:\\Program Files\\Common Files\\VST3\\Reverb.vst3";
        // juce::Time counts months from 0, so month 4 here is May. The two times differ, so
        // neither can stand in for the other.
        d.lastFileModTime = juce::Time (2023, 4, 5, 6, 7, 8);
        d.lastInfoUpdateTime = juce::Time (2024, 1, 2, 3, 4, 5);
        d.deprecatedUid = 0x1234;
        d.uniqueId = 0x56789abc;
        d.isInstrument = true;
        d.numInputChannels = 4;
        d.numOutputChannels = 6;
        d.hasSharedContainer = true;
        d.hasARAExtension = true;
        return d;
    }
}

TEST (DummyPlugin, KeepsEveryFieldOfTheMissingPluginsDescription)
{
    const auto original = fullDescription();
    DummyPlugin placeholder (original);

    juce::PluginDescription reported;
    // Starts with a wrong name, so the check on it passes only if the call really writes the
    // field. The other fields start at their defaults, which fullDescription() avoids.
    reported.name = "overwritten";
    placeholder.fillInPluginDescription (reported);

    EXPECT_EQ (reported.name, original.name);
    EXPECT_EQ (reported.descriptiveName, original.descriptiveName);
    EXPECT_EQ (reported.pluginFormatName, original.pluginFormatName);
    EXPECT_EQ (reported.category, original.category);
    EXPECT_EQ (reported.manufacturerName, original.manufacturerName);
    EXPECT_EQ (reported.version, original.version);
    EXPECT_EQ (reported.fileOrIdentifier, original.fileOrIdentifier);
    EXPECT_EQ (reported.lastFileModTime, original.lastFileModTime);
    EXPECT_EQ (reported.lastInfoUpdateTime, original.lastInfoUpdateTime);
    EXPECT_EQ (reported.deprecatedUid, original.deprecatedUid);
    EXPECT_EQ (reported.uniqueId, original.uniqueId);
    EXPECT_EQ (reported.isInstrument, original.isInstrument);
    EXPECT_EQ (reported.numInputChannels, original.numInputChannels);
    EXPECT_EQ (reported.numOutputChannels, original.numOutputChannels);
    EXPECT_EQ (reported.hasSharedContainer, original.hasSharedContainer);
    EXPECT_EQ (reported.hasARAExtension, original.hasARAExtension);

    // A project that holds the placeholder is saved under the missing plug-in's identity.
    PluginContainer container (std::make_unique<DummyPlugin> (original), nullptr);
    juce::ValueTree tree ("Plugin");
    container.writeToValueTree (tree);
    // The identifier string is built from the format, the name, the file and the unique ID. Losing
    // any of these in the placeholder would change the saved identity.
    EXPECT_EQ (tree["pluginTypeId"].toString(), original.createIdentifierString());
    EXPECT_EQ (tree["pluginTypeName"].toString(), "Reverb");
}

TEST (DummyPlugin, IsNamedByItsDescriptiveNameAndFormat)
{
    // The expected name is the descriptive name, a space, and the format in parentheses. With both
    // parts empty the space and parentheses remain, giving " ()".
    struct Case { const char* descriptiveName; const char* format; const char* expected; };
    const Case cases[] {
        { "Reverb",    "VST3", "Reverb (VST3)" },
        { "3 Band EQ", "VST",  "3 Band EQ (VST)" },
        { "",          "",     " ()" },
    };

    for (const auto& c : cases)
    {
        juce::PluginDescription d;
        // Differs from the descriptive name, so a getName() that used this field would fail in all
        // three cases.
        d.name = "file name, not shown";
        d.descriptiveName = c.descriptiveName;
        d.pluginFormatName = c.format;
        EXPECT_EQ (DummyPlugin (d).getName(), c.expected);
    }

    DummyPlugin placeholder (fullDescription());
    EXPECT_TRUE (placeholder.acceptsMidi());
    EXPECT_TRUE (placeholder.producesMidi());
    EXPECT_TRUE (placeholder.hasEditor());
    EXPECT_TRUE (placeholder.canAddBus (true));
    EXPECT_TRUE (placeholder.canAddBus (false));
    EXPECT_EQ (placeholder.getNumPrograms(), 0);
}

TEST (DummyPlugin, GivesBackExactlyTheStateItWasGiven)
{
    // A fixed seed gives the same bytes on every run, so a failure can be repeated.
    std::mt19937 random (7);
    // 1 << 20 is 1,048,576 bytes. The loop below fills them with the low byte of each random
    // number, so zeros and values above 127 occur too.
    juce::MemoryBlock large (1 << 20);
    for (size_t i = 0; i < large.getSize(); ++i)
        large[i] = (char) (random() & 0xff);

    // The leading zero would end a C string at once, so state handled as text would come back
    // empty instead of as 7 bytes. The cast is needed because 0xff does not fit a signed char, and
    // braces reject a narrowing conversion.
    const char withZeros[] = { 0, 1, 0, 2, 0, 0, (char) 0xff };

    struct Case { const char* what; juce::MemoryBlock chunk; };
    const Case cases[] {
        { "one byte",                juce::MemoryBlock ("x", 1) },
        { "binary with zero bytes",  juce::MemoryBlock (withZeros, sizeof (withZeros)) },
        { "a megabyte",              large },
    };

    // One placeholder serves all the cases, so each new state must fully replace the one before
    // it.
    DummyPlugin placeholder (fullDescription());
    EXPECT_TRUE (stateOf (placeholder).isEmpty()) << "empty at creation";

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        placeholder.setStateInformation (c.chunk.getData(), (int) c.chunk.getSize());
        EXPECT_EQ (stateOf (placeholder), c.chunk);

        // The destination is replaced, not appended to.
        juce::MemoryBlock destination ("previous content", 16);
        // For the one-byte case, appending would leave 17 bytes and overwriting in place would
        // leave 16. Only a real replacement gives 1.
        placeholder.getStateInformation (destination);
        EXPECT_EQ (destination, c.chunk);
    }

    // The megabyte from the last case is still held here, so the empty result must come from this
    // call. The pointer is valid, which leaves the size as the only reason to clear.
    placeholder.setStateInformation (large.getData(), 0);
    EXPECT_TRUE (stateOf (placeholder).isEmpty()) << "size 0 empties it";

    // Stores 5 bytes first, so that the null pointer in the next call has something to clear.
    placeholder.setStateInformation (large.getData(), 5);
    placeholder.setStateInformation (nullptr, 5);
    EXPECT_TRUE (stateOf (placeholder).isEmpty()) << "no data empties it";

    // A negative size must be caught before it becomes an unsigned length, where -3 would turn
    // into an enormous byte count.
    placeholder.setStateInformation (large.getData(), -3);
    EXPECT_TRUE (stateOf (placeholder).isEmpty()) << "a negative size empties it";
}

TEST (DummyPlugin, PassesAudioAndMidiThroughTheNodeWhileTheNodeStillApplies)
{
    PluginContainer container (std::make_unique<DummyPlugin> (fullDescription()), nullptr);
    // The buses must be on before the next line copies the plug-in's layout to the container, and
    // both steps come before prepareToPlay. The two input channels checked below depend on this
    // order.
    container.getPlugin()->enableAllBuses();
    container.setBusesLayout (container.getPlugin()->getBusesLayout());
    container.setPlaceholder (1);
    container.prepareToPlay (48000.0, 256);

    // An assertion rather than an expectation, because the buffers below are built with exactly
    // two channels.
    ASSERT_EQ (container.getTotalNumInputChannels(), 2);
    EXPECT_TRUE (container.isPlaceholder());
    EXPECT_TRUE (container.hasMidiInput());
    EXPECT_TRUE (container.hasMidiOutput());

    struct Case
    {
        const char* what;
        float outputGain;
        bool muted;
        // The factor between input and output samples once the gain has settled. Mute gives 0 even
        // though its output gain is 1.
        float expectedScale;
    };

    const Case cases[] {
        { "unchanged",            1.0f, false, 1.0f },
        { "output gain applies",  0.5f, false, 0.5f },
        { "mute applies",         1.0f, true,  0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        container.setOutputGain (c.outputGain, false);
        container.setAudioMute (c.muted, false);

        juce::AudioBuffer<float> buffer (2, 256), source (2, 256);
        auto midi = reservedMidiBuffer();

        // Six blocks of 256 samples are 1536 samples, or 32 ms at 48 kHz. Only the last block is
        // compared, since earlier ones may still be gliding.
        for (int block = 0; block < 6; ++block)   // past gain glides and mute fades
        {
            for (int i = 0; i < 256; ++i)
            {
                // The channels carry different signals, a sine and a ramp, so swapped or merged
                // channels would show. The ramp ends at 255/512, about 0.498, which is the peak
                // the meter checks use.
                source.setSample (0, i, std::sin ((float) i * 0.05f) * 0.5f);
                source.setSample (1, i, (float) i / 512.0f);
            }

            // processBlock works in place, so the buffer is refilled for each block. Otherwise a
            // gain of 0.5 would be applied again and again, and source must stay intact for the
            // comparison.
            buffer.makeCopyOf (source, true);
            midi.clear();
            midi.addEvent (juce::MidiMessage::noteOn (3, 64, 0.7f), 5);
            midi.addEvent (juce::MidiMessage::controllerEvent (3, 7, 100), 200);

            // Declared after the buffers are filled, so that it covers only processBlock and not
            // the test's own preparation. It ends with the loop iteration.
            RealtimeGuard guard;
            container.processBlock (buffer, midi);
        }

        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < 256; ++i)
                ASSERT_NEAR (buffer.getSample (channel, i), source.getSample (channel, i) * c.expectedScale, 1.0e-6f)
                    << "channel " << channel << " sample " << i;

        // Both events are expected in the muted case too: mute silences the audio but lets MIDI
        // through, with sample positions unchanged.
        ASSERT_EQ (midi.getNumEvents(), 2);
        auto event = midi.begin();
        EXPECT_TRUE ((*event).getMessage().isNoteOn());
        EXPECT_EQ ((*event).getMessage().getNoteNumber(), 64);
        EXPECT_EQ ((*event).samplePosition, 5);
        ++event;
        EXPECT_TRUE ((*event).getMessage().isControllerOfType (7));
        EXPECT_EQ ((*event).samplePosition, 200);

        // A meter holds the block's peak, or 0.9 of it when the next peak is not louder.
        const auto peak = 255.0f / 512.0f;
        // The range accepts either meter value, here about 0.448 to 0.498. The input level does
        // not depend on the output gain or on mute.
        EXPECT_GE (container.getLevel (1, true), 0.9f * peak - 1.0e-5f);
        EXPECT_LE (container.getLevel (1, true), peak + 1.0e-5f);
        // Scaled by outputGain and not by expectedScale: at gain 0.5 the range is about 0.224 to
        // 0.249, while in the muted case the meter still shows the full level although the samples
        // are silent.
        EXPECT_GE (container.getLevel (1, false), 0.9f * peak * c.outputGain - 1.0e-5f);
        EXPECT_LE (container.getLevel (1, false), peak * c.outputGain + 1.0e-5f);
    }
}

TEST (InternalPlugin, BuiltInBaseDoesNothingAndDescribesItselfAsInternal)
{
    InternalPlugin plugin;

    EXPECT_EQ (plugin.getName(), "Internal");
    EXPECT_FALSE (plugin.acceptsMidi());
    EXPECT_FALSE (plugin.producesMidi());
    EXPECT_FALSE (plugin.hasEditor());
    EXPECT_EQ (plugin.createEditor(), nullptr);
    EXPECT_EQ (plugin.getTailLengthSeconds(), 0.0);
    EXPECT_EQ (plugin.getNumPrograms(), 0);
    // With no programs, index 0 is already out of range, and the answer must be an empty string.
    EXPECT_EQ (plugin.getProgramName (0), juce::String());

    // Default buses: stereo "Input" and "Output", both off.
    ASSERT_EQ (plugin.getBusCount (true), 1);
    // Both counts are asserted because getBus() returns null for a missing bus, and the lines
    // below dereference its result.
    ASSERT_EQ (plugin.getBusCount (false), 1);
    EXPECT_EQ (plugin.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (plugin.getBus (false, 0)->getName(), "Output");
    // The default layout is what a bus takes when it is enabled, so it can be stereo while the bus
    // itself is off.
    EXPECT_EQ (plugin.getBus (true, 0)->getDefaultLayout(), juce::AudioChannelSet::stereo());
    EXPECT_FALSE (plugin.getBus (true, 0)->isEnabled());
    EXPECT_FALSE (plugin.getBus (false, 0)->isEnabled());

    // Unlike the placeholder, which replaces the destination, the built-in base leaves it
    // untouched.
    juce::MemoryBlock state ("kept", 4);
    plugin.getStateInformation (state);
    EXPECT_EQ (state, juce::MemoryBlock ("kept", 4));

    // Only the internal fields are written; the rest stays.
    auto d = fullDescription();
    plugin.fillInPluginDescription (d);
    EXPECT_EQ (d.pluginFormatName, "internal");
    EXPECT_EQ (d.descriptiveName, "internal");
    EXPECT_EQ (d.fileOrIdentifier, "MarvessaInternal");
    // The ID is the hash of the identifier string, so changing that string changes the ID as well.
    EXPECT_EQ (d.uniqueId, juce::String ("MarvessaInternal").hashCode());
    EXPECT_EQ (d.category, "Effect");
    EXPECT_EQ (d.name, "Reverb");
    EXPECT_EQ (d.manufacturerName, "Somebody Audio");
    EXPECT_EQ (d.numOutputChannels, 6);

    juce::AudioBuffer<float> buffer (2, 64);
    fill (buffer, 0.3f);
    auto midi = reservedMidiBuffer();
    {
        RealtimeGuard guard;
        plugin.processBlock (buffer, midi);
    }
    // Exact equality is right here, because an untouched sample goes through no arithmetic that
    // could round it.
    EXPECT_EQ (buffer.getSample (1, 63), 0.3f);
}

//==============================================================================
TEST (GuiDummyPlugin, EditorExplainsTheMissingPluginAndIsSavedAsAPicture)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());

    juce::PluginDescription description;
    description.name = description.descriptiveName = "Reverb";
    description.pluginFormatName = "VST3";
    DummyPlugin placeholder (description);

    // The call hands ownership to the caller and also registers the editor as the processor's
    // active one, which the last check relies on. The placeholder is declared first, so it
    // outlives the editor.
    std::unique_ptr<juce::AudioProcessorEditor> editor (placeholder.createEditorIfNeeded());
    // A non-owning view of the same object, valid only until editor is reset.
    auto* ui = dynamic_cast<DummyPlugin::DummyPluginUi*> (editor.get());
    ASSERT_NE (ui, nullptr);
    EXPECT_EQ (ui->getWidth(), 400);
    EXPECT_EQ (ui->getHeight(), 300);
    EXPECT_EQ (ui->getMessage(), "The plugin Reverb (VST3) could not be loaded, \nand this placeholder has been added in it's place");
    EXPECT_TRUE (ui->getAdvice().startsWith ("Please ensure that the plugin is installed, activated, and visible in the Plugin Manager window. \n"));
    EXPECT_TRUE (ui->getAdvice().endsWith ("navigate to the menu Plugins > Missing Plugins and select the new plugin type"));

    // Held in an optional so that the window can be taken down at a chosen point, before the
    // editor it shows.
    std::optional<ShownComponent> shown;
    shown.emplace (*editor, juce::Point<int> (100, 100), "Missing plug-in", juce::Colours::grey);
    ASSERT_TRUE (shown->getWindow().isOnDesktop() && shown->getWindow().getPeer() != nullptr);

    // Scale 1.0 makes one image pixel per component pixel, so the coordinates below are editor
    // coordinates.
    const auto picture = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    const auto shot = TestEnvironment::getScratchFolder().getChildFile ("dummy-plugin-editor.png");
    {
        // juce::FileOutputStream writes at the end of an existing file, so a picture from an
        // earlier run must go first. The enclosing block closes the stream before the file is
        // copied and read back.
        shot.deleteFile();
        juce::FileOutputStream out (shot);
        ASSERT_TRUE (out.openedOk());
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (picture, out));
    }

    const auto shared = juce::File (VELUNOR_TEST_SOURCE_DIR).getChildFile ("test-shots/dummy-plugin-editor.png");
    shared.getParentDirectory().createDirectory();
    EXPECT_TRUE (shot.copyFileTo (shared));

    // The picture as written: 400 × 300, black with white text in each of the three rows.
    const auto image = juce::ImageFileFormat::loadFrom (shot);
    ASSERT_TRUE (image.isValid());
    ASSERT_EQ (image.getWidth(), 400);
    ASSERT_EQ (image.getHeight(), 300);

    // Counts nearly white pixels; bottom and right are exclusive. A brightness above 0.8 leaves
    // out the black background and the darker part of the smoothed letter edges.
    const auto brightPixelsIn = [&image] (int top, int bottom, int left = 0, int right = 400)
    {
        int count = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                if (image.getPixelAt (x, y).getBrightness() > 0.8f)
                    ++count;
        return count;
    };

    EXPECT_EQ (image.getPixelAt (2, 2).getARGB(), juce::Colours::black.getARGB());
    EXPECT_EQ (image.getPixelAt (397, 297).getARGB(), juce::Colours::black.getARGB());
    // The band holds 60 × 400 = 24,000 pixels, so 200 proves that text was drawn without depending
    // on the exact font rendering.
    EXPECT_GT (brightPixelsIn (10, 70), 200) << "title row";
    EXPECT_GT (brightPixelsIn (75, 125), 200) << "message row";
    EXPECT_GT (brightPixelsIn (160, 230), 200) << "advice row";
    // Checks the outer 10 columns on the left, and the next line those on the right, over the full
    // height, so text running past its margin is noticed.
    EXPECT_EQ (brightPixelsIn (0, 300, 0, 10), 0) << "20-pixel margins stay black";
    EXPECT_EQ (brightPixelsIn (0, 300, 390, 400), 0);

    // The window goes first, while the editor it was given still exists. Only then is the editor
    // destroyed, and its base class reports that to the processor.
    shown.reset();
    editor.reset();
    EXPECT_EQ (placeholder.getActiveEditor(), nullptr) << "the editor told its owner it was going";
}
