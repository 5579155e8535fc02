// A show built through the real program's windows on JACK dummy, as a new user builds it: the
// audio and MIDI options, a scan in the plug-in manager, stereo chains made in "Chain Settings"
// and filled from the plug-in chooser, a stand-alone plug-in from the wire view's menu, the
// routing clicked into the patch grid, two snapshots of the EQ, two global snapshots filtered to
// the chains, a MIDI controller whose fader learns a CC from the test MIDI input and drives the
// band's gain through a new controller map, then the show saved, the program quit and started
// again and the show opened from "Recent Projects", all of it back; the show run from an OSC
// desk; then a second program on the same host, paired as the show's backup through the two
// programs' redundancy windows, takes over when the primary is stopped mid-show, and GO on it
// goes on with the show. Each plug-in editor that opens as its plug-in is added is closed from its bar, as
// a user closes it, so that no window covers where the test clicks next. Keys and clicks go
// through the test port; text is typed and cells are clicked with the real pointer (xdotool);
// after each step a picture of the whole screen, dialogs included, goes to the pictures folder.
#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_osc/juce_osc.h>

#include "control/LtcTestSignal.h"
#include "control/OscPeer.h"
#include "rig/ChildProcessRunner.h"
#include "rig/JackServer.h"
#include "rig/JackToneClient.h"
#include "rig/RealPointer.h"
#include "rig/ScreenPixels.h"
#include "rig/TestPlugins.h"
#include "rig/TestPortClient.h"
#include "rig/VirtualDisplay.h"
#include "smoke/app/ProgramHome.h"
#include "smoke/app/ProgramWait.h"
#include "smoke/app/RedundantPairOnOneHost.h"

#include <iostream>
#include <algorithm>
#include <cmath>
#include <csignal>
#include <functional>
#include <memory>
#include <numeric>
#include <optional>
#include <vector>
#include <unistd.h>

using velunor::test::RedundantPairOnOneHost;
using velunor::test::TestPlugins;
using velunor::test::TestPortClient;

namespace show_program_tests
{
    /** The program with a home folder of its own, on the test's display and JACK server. */
    struct ShowProgram : velunor::test::ProgramHome
    {
        ShowProgram() : ProgramHome ("vsh") {}
    };

    /** The program's windows as the test port shows them. */
    struct ShowWindows
    {
        TestPortClient& port;

        juce::var state (const juce::String& id) const
        {
            return port.send ("get-component-state", TestPortClient::args ({ { "component-id", id } }));
        }

        bool exists (const juce::String& id) const     { return (bool) state (id)["exists"]; }
        bool showing (const juce::String& id) const    { return (bool) state (id)["showing"]; }
        juce::String text (const juce::String& id) const { return state (id)["text"].toString(); }

        bool waitUntil (const std::function<bool()>& condition, int timeoutMs = 20000) const
        {
            return velunor::test::waitForProgram (condition, timeoutMs);
        }

        bool waitForShowing (const juce::String& id, int timeoutMs = 20000) const
        {
            return waitUntil ([&] { return showing (id); }, timeoutMs);
        }

        bool click (const juce::String& id) const
        {
            return (bool) port.send ("click-component", TestPortClient::args ({ { "component-id", id } }))["success"];
        }

        /** A key as the keyboard delivers it to the window of the component. */
        bool key (const juce::String& keyDescription, const juce::String& id = "project-name-label") const
        {
            return (bool) port.send ("key-press", TestPortClient::args ({ { "key", keyDescription }, { "component-id", id } }))["success"];
        }

        /** A program command picked from its menu. */
        bool command (const juce::String& hexId) const
        {
            return (bool) port.send ("ApplicationCommand", TestPortClient::args ({ { "cmd", hexId } }))["success"];
        }

        /** Plays MIDI bytes into the test input the show's desk is on ("Velunor Test In 1");
            the command's answer, which says whether a device listens there. */
        juce::var playIntoDesk (const juce::String& bytes) const
        {
            return port.send ("PlayTestMidi", TestPortClient::args ({ { "port", "Velunor Test In 1" }, { "bytes", bytes } }));
        }

        juce::Rectangle<int> screenBounds (const juce::String& id) const
        {
            const auto parts = juce::StringArray::fromTokens (state (id)["screen-bounds"].toString(), " ", {});
            return parts.size() == 4 ? juce::Rectangle<int> (parts[0].getIntValue(), parts[1].getIntValue(), parts[2].getIntValue(), parts[3].getIntValue())
                                     : juce::Rectangle<int>();
        }

        /** The width of the program's frontmost window (a menu is narrow); 0 when unknown. */
        int frontmostWindowWidth() const
        {
            const auto shot = port.send ("get-screenshot");
            juce::MemoryOutputStream png;

            if (! (bool) shot["success"] || ! juce::Base64::convertFromBase64 (png, shot["image"].toString()))
                return 0;

            return juce::ImageFileFormat::loadFrom (png.getData(), png.getDataSize()).getWidth();
        }

        /** The component as the program paints it (windows above it left out); invalid when
            there is none. */
        juce::Image picture (const juce::String& id) const
        {
            const auto shot = port.send ("get-screenshot", TestPortClient::args ({ { "component-id", id } }));
            juce::MemoryOutputStream png;

            if (! (bool) shot["success"] || ! juce::Base64::convertFromBase64 (png, shot["image"].toString()))
                return {};

            return juce::ImageFileFormat::loadFrom (png.getData(), png.getDataSize());
        }

        /** The real pointer clicks the middle of the component. */
        bool pointerClick (const juce::String& id) const
        {
            const auto bounds = screenBounds (id);
            return ! bounds.isEmpty() && velunor::test::clickPointerAt (bounds.getCentre());
        }

        /** Clicks into a text field with the real pointer, selects what it holds and types the
            text over it, as the user does; true once the field shows the text. */
        bool typeInto (const juce::String& id, const juce::String& newText) const
        {
            // A window that has just appeared may get the window system's focus only after the
            // first keys went elsewhere: the user looks and types again.
            for (int attempt = 0; attempt < 3; ++attempt)
            {
                if (pointerClick (id)
                    && waitUntil ([&] { return (bool) state (id)["focused"]; }, 5000)
                    && velunor::test::runXdotool ({ "key", "ctrl+a" })
                    && velunor::test::runXdotool ({ "type", "--delay", "30", newText })
                    && waitUntil ([&] { return text (id) == newText; }, 5000))
                    return true;

                std::cout << "typing into " << id << " showed \"" << text (id) << "\"; again" << std::endl;
            }

            return false;
        }
    };

    /** Whether the patch grid paints the cell at that point of its own as connected. */
    bool showProgramCellConnected (const ShowWindows& ui, juce::Point<int> inGrid)
    {
        const auto grid = ui.picture ("patch-grid");
        return grid.isValid() && grid.getBounds().contains (inGrid)
               && grid.getPixelAt (inGrid.x, inGrid.y).getARGB() == 0xff99eb3f;
    }

    /** Whether more than a few pixels of the row (20 pixels high, from the top) of a picture
        have the colour: the global-snapshot filter paints a processor's whole row pink or green. */
    bool showProgramRowShows (const juce::Image& picture, int row, juce::uint32 argb)
    {
        int count = 0;

        for (int y = row * 20; y < juce::jmin ((row + 1) * 20, picture.getHeight()); ++y)
            for (int x = 0; x < picture.getWidth(); ++x)
                count += picture.getPixelAt (x, y).getARGB() == argb ? 1 : 0;

        return count > 100;
    }

    /** The whole screen into the pictures folder: dialogs and plug-in editors are windows of
        their own, which a picture of the main window leaves out. */
    bool showProgramScreen (const juce::String& name)
    {
        juce::ChildProcess capture;
        const auto file = velunor::test::VirtualDisplay::getShotsFolder().getChildFile ("GuiShowProgram-" + name + ".png");
        file.deleteFile();
        return capture.start (juce::StringArray { "import", "-window", "root", file.getFullPathName() })
               && capture.waitForProcessToFinish (20000) && file.existsAsFile();
    }

    /** The name a VST2 file's plug-in shows in the chooser (its descriptive name), read as the
        scanner reads it; empty when the file holds none. */
    juce::String showProgramPluginName (const juce::File& file)
    {
        juce::VSTPluginFormat vst;
        juce::OwnedArray<juce::PluginDescription> found;
        vst.findAllTypesForFile (found, file.getFullPathName());
        return found.isEmpty() ? juce::String() : found.getFirst()->descriptiveName;
    }

    /** The first argument of every message an OSC peer received to that address so far, as
        text (the desk's answers, the lighting desk's messages). */
    juce::StringArray showProgramOscTexts (const velunor::test::OscPeer& peer, const juce::String& address)
    {
        juce::StringArray texts;

        for (const auto& message : peer.getReceived (address))
            texts.add (message.isEmpty() ? juce::String()
                       : message[0].isString() ? message[0].getString()
                       : message[0].isInt32() ? juce::String (message[0].getInt32())
                       : message[0].isFloat32() ? juce::String (message[0].getFloat32()) : juce::String());

        return texts;
    }

    /** A UDP port on loopback that nothing held a moment ago. */
    int showProgramFreeUdpPort()
    {
        juce::DatagramSocket probe (false);
        probe.bindToPort (0, "127.0.0.1");
        return probe.getBoundPort();
    }

    /** The RMS of the last samples an input of the listening client recorded (0 before any). */
    float showProgramRecentLevel (const velunor::test::JackToneClient& ears, int port, int numSamples = 4800)
    {
        const auto end = ears.getNumRecorded();
        const auto start = juce::jmax (0, end - numSamples);
        const auto& recorded = ears.getRecorded (port);
        double sum = 0.0;

        for (int i = start; i < end; ++i)
            sum += (double) recorded[(size_t) i] * recorded[(size_t) i];

        return end > start ? (float) std::sqrt (sum / (end - start)) : 0.0f;
    }

    /** The level of both inputs of the listening client together (their power) in dB, in
        windows of 20 ms from a sample position on, as far as it has recorded. */
    std::vector<float> showProgramLevelsDb (const velunor::test::JackToneClient& ears, int from)
    {
        constexpr int window = 960;
        const auto& left = ears.getRecorded (0);
        const auto& right = ears.getRecorded (1);
        std::vector<float> levels;

        for (int start = juce::jmax (0, from); start + window <= ears.getNumRecorded(); start += window)
        {
            double sum = 0.0;

            for (int i = start; i < start + window; ++i)
                sum += (double) left[(size_t) i] * left[(size_t) i] + (double) right[(size_t) i] * right[(size_t) i];

            levels.push_back (juce::Decibels::gainToDecibels ((float) std::sqrt (sum / (2 * window)), -120.0f));
        }

        return levels;
    }

    /** A steady 1 kHz tone at -12 dBFS on both channels of a 16-bit WAV file at 48 kHz: what
        the show's audio cue plays. */
    bool showProgramWriteTone (const juce::File& file, double seconds)
    {
        constexpr double sampleRate = 48000.0;
        const auto numSamples = (int) (seconds * sampleRate);
        const auto amplitude = juce::Decibels::decibelsToGain (-12.0f);
        juce::AudioBuffer<float> tone (2, numSamples);

        for (int i = 0; i < numSamples; ++i)
        {
            const auto sample = amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * 1000.0 * i / sampleRate);
            tone.setSample (0, i, sample);
            tone.setSample (1, i, sample);
        }

        if (! file.getParentDirectory().createDirectory() || ! file.deleteFile())
            return false;

        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (file.createOutputStream().release(), sampleRate, 2, 16, {}, 0));
        return writer != nullptr && writer->writeFromAudioSampleBuffer (tone, 0, numSamples);
    }

    /** The seconds of a cue time as the cue pages show it (minutes, seconds and hundredths). */
    double showProgramShownSeconds (const juce::String& shown)
    {
        const auto parts = juce::StringArray::fromTokens (shown, ":", {});
        return parts.size() == 3 ? parts[0].getIntValue() * 60.0 + parts[1].getIntValue() + parts[2].getIntValue() / 100.0 : -1.0;
    }

    /** Seconds since the start, for the step times the test reports. */
    double showProgramSecondsSince (juce::uint32 start)
    {
        return (double) (juce::Time::getMillisecondCounter() - start) / 1000.0;
    }
}

using namespace show_program_tests;

class GuiShowProgramOnJack : public testing::Test
{
protected:
    void SetUp() override
    {
        juce::String error;
        ASSERT_TRUE (velunor::test::JackServer::ensureRunning (error)) << error;
        ASSERT_TRUE (velunor::test::VirtualDisplay::isAvailable());
    }

    /** Notes how long a step took, in the test's properties and its output. */
    void measureStep (const char* step, juce::uint32 started)
    {
        const auto seconds = showProgramSecondsSince (started);
        RecordProperty (std::string (step) + "_seconds", juce::String (seconds, 1).toStdString());
        std::cout << "[ measure  ] " << step << ": " << seconds << " s" << std::endl;
    }

    /** Step 1: the audio and MIDI options show JACK at 48 kHz; the plug-in manager scans the
        VST3 fixtures and Debian's VST2 folders with the scanner program. */
    void optionsAndScan (ShowWindows& ui)
    {
        ASSERT_TRUE (ui.key ("ctrl + M"));
        ASSERT_TRUE (ui.waitForShowing ("audio-sample-rate-dropdown"));
        EXPECT_EQ (ui.text ("audio-device-type-dropdown"), "JACK");
        EXPECT_EQ (ui.text ("audio-sample-rate-dropdown"), "48000 Hz");
        EXPECT_EQ (ui.text ("audio-buffer-size-dropdown").upToFirstOccurrenceOf (" ", false, false), "256");
        EXPECT_TRUE (showProgramScreen ("1-AudioMidiOptions"));
        ASSERT_TRUE (ui.key ("escape", "audio-sample-rate-dropdown"));
        ASSERT_TRUE (ui.waitUntil ([&] { return ! ui.exists ("audio-sample-rate-dropdown"); }));

        ASSERT_TRUE (ui.command ("0x100500"));
        ASSERT_TRUE (ui.waitForShowing ("plugin-manager-scan-button"));

        struct Scan { const char* format; int itemsDown; };

        for (const auto& scan : { Scan { "VST3", 2 }, Scan { "VST", 1 } })
        {
            SCOPED_TRACE (scan.format);
            const auto started = juce::Time::getMillisecondCounter();

            // The scan menu by keys, then Return on "Scan" in the folders dialog, which has the focus.
            // (The real keyboard's Return on these dialogs is the plug-in scan program test's.)
            // The menu closes itself while the manager lacks the keyboard.
            ASSERT_TRUE (velunor::test::waitForKeyboardOn ("Plugin Manager"));
            ASSERT_TRUE (ui.click ("plugin-manager-scan-button"));

            for (int i = 0; i < scan.itemsDown; ++i)
                ASSERT_TRUE (ui.key ("cursor down", "plugin-manager-scan-button"));

            ASSERT_TRUE (ui.key ("return", "plugin-manager-scan-button"));
            ASSERT_TRUE (ui.waitUntil ([&] { return (bool) ui.state ("scan-folders-scan-button")["focused"]; }));
            EXPECT_TRUE (showProgramScreen (juce::String ("1-ScanFolders-") + scan.format));
            ASSERT_TRUE (ui.key ("return", "scan-folders-scan-button"));

            ASSERT_TRUE (ui.waitUntil ([&] { return ui.exists ("scan-results-headline"); }, 600000));
            measureStep ((juce::String ("scan_") + scan.format).toRawUTF8(), started);
            EXPECT_EQ (ui.text ("scan-results-headline"), "Scan of " + juce::String (scan.format) + " plug-ins complete");
            EXPECT_TRUE (showProgramScreen (juce::String ("1-ScanResults-") + scan.format));
            ASSERT_TRUE (ui.waitUntil ([&] { return (bool) ui.state ("scan-results-ok-button")["focused"]; }));
            ASSERT_TRUE (ui.key ("return", "scan-results-ok-button"));
            ASSERT_TRUE (ui.waitUntil ([&] { return ! ui.exists ("scan-results-headline"); }));
        }

        EXPECT_TRUE (ui.text ("plugin-manager-tab-0").startsWith ("Active Plugins ("));
        EXPECT_TRUE (showProgramScreen ("1-PluginManager"));
        ASSERT_TRUE (ui.click ("plugin-manager-close-button"));
        ASSERT_TRUE (ui.waitUntil ([&] { return ! ui.exists ("plugin-manager"); }));
    }

    /** A new stereo chain named in "Chain Settings", from the chain view's add-chain button.
        A new chain is mono; the band plays in stereo: the main input's layout is stepped from
        "Mono" to "Stereo" with the Down key, and the linked output follows. */
    void addChain (ShowWindows& ui, const juce::String& name)
    {
        ASSERT_TRUE (ui.click ("add-new-chain-button"));
        ASSERT_TRUE (ui.waitForShowing ("chain-name-editor"));
        ASSERT_TRUE (ui.typeInto ("chain-name-editor", name)) << ui.text ("chain-name-editor");
        EXPECT_EQ (ui.text ("chain-input-layout"), "Mono");
        ASSERT_TRUE (ui.key ("cursor down", "chain-input-layout"));
        ASSERT_TRUE (ui.waitUntil ([&] { return ui.text ("chain-input-layout") == "Stereo" && ui.text ("chain-output-layout") == "Stereo"; }))
            << ui.text ("chain-input-layout") << " / " << ui.text ("chain-output-layout");
        EXPECT_TRUE (showProgramScreen ("2-ChainSettings-" + name));
        ASSERT_TRUE (ui.click ("ok-button"));
        ASSERT_TRUE (ui.waitForShowing ("add-plugin-button-" + name + "-1"));
    }

    /** The plug-in picked in the chooser from a chain's last add button: its name typed into the
        search field, its cell clicked. */
    void addToChain (ShowWindows& ui, const juce::String& chain, int pluginsBefore, const juce::String& search, const juce::String& pluginName)
    {
        SCOPED_TRACE (pluginName);
        ASSERT_TRUE (ui.click ("add-plugin-button-" + chain + "-" + juce::String (pluginsBefore + 1)));
        ASSERT_TRUE (ui.waitUntil ([&] { return (bool) ui.state ("plugin-chooser-search")["focused"]; }));
        ASSERT_TRUE (velunor::test::runXdotool ({ "type", "--delay", "30", search }));
        ASSERT_TRUE (ui.waitForShowing ("plugin-cell-" + pluginName)) << ui.text ("plugin-chooser-search");
        EXPECT_TRUE (showProgramScreen ("2-Chooser-" + pluginName));
        ASSERT_TRUE (ui.pointerClick ("plugin-cell-" + pluginName));
        ASSERT_TRUE (ui.waitForShowing ("add-plugin-button-" + chain + "-" + juce::String (pluginsBefore + 2)));
        closeNewEditor (ui, pluginName);
    }

    /** The new plug-in's editor opens over the views; the user looks at it and closes it with
        the close button on its bar (the real pointer), so that it covers nothing later. */
    void closeNewEditor (ShowWindows& ui, const juce::String& pluginName)
    {
        ASSERT_TRUE (ui.waitForShowing ("plugin-window-closebutton", 60000)) << pluginName << "'s editor did not open";
        EXPECT_TRUE (showProgramScreen ("2-Editor-" + pluginName));
        ASSERT_TRUE (ui.pointerClick ("plugin-window-closebutton"));
        ASSERT_TRUE (ui.waitUntil ([&] { return ! ui.exists ("plugin-window-closebutton"); })) << pluginName << "'s editor stayed open";
    }

    /** Connects a source channel to a destination channel in the patch grid: the real pointer
        clicks their crosspoint; true once the grid shows the cell filled. */
    bool patch (ShowWindows& ui, const juce::String& source, int sourceChannel, const juce::String& destination, int destinationChannel)
    {
        const auto cell = crosspoint (ui, source, sourceChannel, destination, destinationChannel);
        const auto grid = ui.screenBounds ("patch-grid");

        return cell.has_value()
               && velunor::test::clickPointerAt (*cell)
               && ui.waitUntil ([&] { return showProgramCellConnected (ui, *cell - grid.getPosition()); }, 10000);
    }

    /** Whether the patch grid shows a source channel connected to a destination channel. */
    bool isPatched (ShowWindows& ui, const juce::String& source, int sourceChannel, const juce::String& destination, int destinationChannel)
    {
        const auto cell = crosspoint (ui, source, sourceChannel, destination, destinationChannel);
        return cell.has_value() && showProgramCellConnected (ui, *cell - ui.screenBounds ("patch-grid").getPosition());
    }

    /** The crosspoint of a source channel and a destination channel on the screen, found from
        the two nodes' labels (a row of 25 pixels for each source channel, a column for each
        destination channel), after turning the mouse wheel over the matrix while the row lies
        above or below what shows; none when it cannot be brought into sight. */
    std::optional<juce::Point<int>> crosspoint (ShowWindows& ui, const juce::String& source, int sourceChannel,
                                                const juce::String& destination, int destinationChannel)
    {
        juce::Rectangle<int> from, to, grid;

        for (int turns = 0; turns <= 40; ++turns)
        {
            from = ui.screenBounds ("patch-grid-source-" + source);
            to = ui.screenBounds ("patch-grid-destination-" + destination);
            grid = ui.screenBounds ("patch-grid");

            if (from.isEmpty() || to.isEmpty())
                break;

            const juce::Point<int> cell { to.getX() + destinationChannel * 25 + 12, from.getY() + sourceChannel * 25 + 12 };
            const auto matrix = grid.withLeft (from.getRight()).withBottom (to.getY());

            if (matrix.contains (cell))
                return cell;

            if (cell.x < matrix.getX() || cell.x >= matrix.getRight())
                break;

            const auto rowTop = from.getY();
            velunor::test::movePointerTo ({ to.getX() + 5, matrix.getCentreY() });
            velunor::test::runXdotool ({ "click", cell.y < matrix.getY() ? "4" : "5" });
            ui.waitUntil ([&] { return ui.screenBounds ("patch-grid-source-" + source).getY() != rowTop; }, 2000);
        }

        ADD_FAILURE() << source << " " << sourceChannel + 1 << " -> " << destination << " " << destinationChannel + 1
                      << ": no crosspoint in sight (source " << from.toString() << ", destination " << to.toString()
                      << ", grid " << grid.toString() << ")";
        return std::nullopt;
    }

    /** A stand-alone plug-in from the wire view's "Add new plugin" on its background. */
    void addStandalone (ShowWindows& ui, const juce::String& search, const juce::String& pluginName)
    {
        ASSERT_TRUE (ui.key ("F8"));
        ASSERT_TRUE (ui.waitForShowing ("wire-graph"));
        // The graph is larger than the view: its background at the bottom right of what shows.
        const auto shown = ui.screenBounds ("wire-graph").getIntersection (ui.screenBounds ("wire-view"));
        EXPECT_TRUE (showProgramScreen ("2-WireViewBefore"));
        ASSERT_TRUE (velunor::test::clickPointerAt ({ shown.getRight() - 80, shown.getBottom() - 80 }, { 3, 1, {} }));
        ASSERT_TRUE (ui.waitUntil ([&] { return ui.frontmostWindowWidth() > 0 && ui.frontmostWindowWidth() < 400; }))
            << "the menu: the frontmost window is " << ui.frontmostWindowWidth() << " wide";
        EXPECT_TRUE (showProgramScreen ("2-WireViewMenu"));

        // Keys go to the menu, the modal window.
        ASSERT_TRUE ((bool) ui.port.send ("key-press", TestPortClient::args ({ { "key", "cursor down" } }))["key-used"]);
        ASSERT_TRUE ((bool) ui.port.send ("key-press", TestPortClient::args ({ { "key", "return" } }))["success"]);
        ASSERT_TRUE (ui.waitUntil ([&] { return (bool) ui.state ("plugin-chooser-search")["focused"]; }));
        ASSERT_TRUE (velunor::test::runXdotool ({ "type", "--delay", "30", search }));
        ASSERT_TRUE (ui.waitForShowing ("plugin-cell-" + pluginName)) << ui.text ("plugin-chooser-search");
        ASSERT_TRUE (ui.pointerClick ("plugin-cell-" + pluginName));
        ASSERT_TRUE (ui.waitUntil ([&] { return ui.text ("selected-processor-name") == pluginName; }))
            << ui.text ("selected-processor-name");
        closeNewEditor (ui, pluginName);
        EXPECT_TRUE (showProgramScreen ("2-WireView"));
    }

    /** The patch grid (F7): oscillator -> Band -> Room -> outputs 1-2, the audio-cue player ->
        outputs 3-4. The mono oscillator feeds both of Band's channels. */
    void routeInThePatchGrid (ShowWindows& ui, const juce::String& oscillator)
    {
        ASSERT_TRUE (ui.key ("F7"));
        ASSERT_TRUE (ui.waitForShowing ("patch-grid-source-Audio Cues"));
        EXPECT_TRUE (showProgramScreen ("2-PatchGridBefore"));

        for (const auto& c : showCables (oscillator))
            ASSERT_TRUE (patch (ui, c.source, c.sourceChannel, c.destination, c.destinationChannel))
                << c.source << " " << c.sourceChannel + 1 << " -> " << c.destination << " " << c.destinationChannel + 1;

        EXPECT_TRUE (showProgramScreen ("2-PatchGrid"));
    }

    struct Cable { juce::String source; int sourceChannel; juce::String destination; int destinationChannel; };

    static std::vector<Cable> showCables (const juce::String& oscillator)
    {
        return { { oscillator, 0, "Band", 0 },         { oscillator, 0, "Band", 1 },
                 { "Band", 0, "Room", 0 },             { "Band", 1, "Room", 1 },
                 { "Room", 0, "hardware", 0 },         { "Room", 1, "hardware", 1 },
                 { "Audio Cues", 0, "hardware", 2 },   { "Audio Cues", 1, "hardware", 3 } };
    }

    /** A name typed into the program's name box (new snapshots ask for one), then Return. */
    void answerNameBox (ShowWindows& ui, const juce::String& name, const juce::String& picture)
    {
        ASSERT_TRUE (ui.waitForShowing ("name-box-editor"));
        ASSERT_TRUE (ui.typeInto ("name-box-editor", name)) << ui.text ("name-box-editor");
        EXPECT_TRUE (showProgramScreen (picture));
        ASSERT_TRUE (ui.key ("return", "name-box-editor"));
        ASSERT_TRUE (ui.waitUntil ([&] { return ! ui.exists ("name-box-editor"); }));
    }

    /** Two snapshots of the EQ from the "Plugin Snapshots" panel, the EQ selected by a click
        on its box in the chain view (on its type line, which leaves the click to the box). */
    void storeEqSnapshots (ShowWindows& ui)
    {
        ASSERT_TRUE (ui.key ("F5"));
        ASSERT_TRUE (ui.waitForShowing ("chain-plugin-box-Band-1"));
        ASSERT_TRUE (velunor::test::clickPointerAt (ui.screenBounds ("chain-plugin-box-Band-1").getPosition() + juce::Point<int> (40, 22)));
        ASSERT_TRUE (ui.waitUntil ([&] { return ui.text ("selected-processor-name") == "3 Band EQ"; })) << ui.text ("selected-processor-name");

        const auto store = [&] (const juce::String& name)
        {
            SCOPED_TRACE (name);
            ASSERT_TRUE (ui.pointerClick ("plugin-snapshot-panel-create-button"));
            answerNameBox (ui, name, "2-EqSnapshotName-" + name);
            if (testing::Test::HasFatalFailure())
                return;
            ASSERT_TRUE (ui.waitUntil ([&] { return ui.text ("plugin-snapshot-panel-active").contains (name); }))
                << ui.text ("plugin-snapshot-panel-active");
        };

        // "Warm" as the EQ stands; "Bright" with the mids pulled down in the EQ's own editor.
        store ("Warm");
        if (testing::Test::HasFatalFailure())
            return;

        const auto flat = outputMeterPixels (ui, "Band");
        pullEqMidsDown (ui);
        if (testing::Test::HasFatalFailure())
            return;

        // The mids down take about 12 dB off the tone, some 200 of the meter's pixels; Ping Pong
        // Pan's sweep moves it by a few dB meanwhile.
        ASSERT_TRUE (ui.waitUntil ([&] { return outputMeterPixels (ui, "Band") < flat * 85 / 100; }))
            << "Band's meter stands at " << outputMeterPixels (ui, "Band") << " pixels, " << flat << " before";
        store ("Bright");
        if (testing::Test::HasFatalFailure())
            return;

        // "Warm" recalled by a double click on its row: the EQ is flat again.
        ASSERT_TRUE (ui.waitForShowing ("plugin-snapshot-row-1"));
        ASSERT_EQ (ui.text ("plugin-snapshot-row-1"), "Warm");
        const auto warm = ui.screenBounds ("plugin-snapshot-row-1");
        ASSERT_TRUE (velunor::test::clickPointerAt (warm.getPosition() + juce::Point<int> (20, warm.getHeight() / 2), { 1, 2, {} }));
        ASSERT_TRUE (ui.waitUntil ([&] { return ui.text ("plugin-snapshot-panel-active").contains ("Warm"); }))
            << ui.text ("plugin-snapshot-panel-active");
        EXPECT_TRUE (ui.waitUntil ([&] { return outputMeterPixels (ui, "Band") >= flat * 9 / 10; }))
            << "Band's meter stands at " << outputMeterPixels (ui, "Band") << " pixels, " << flat << " with the EQ flat";
        EXPECT_TRUE (showProgramScreen ("2-EqSnapshots"));
    }

    /** The EQ's editor opened by a double click on its box in the chain view; its "Mid" slider
        dragged to the bottom with the real pointer, and the editor closed. The editor hangs
        below the window's bar, whose right end is the close button: the slider's knob stands at
        the middle of its track, 247 pixels left of that end and 140 below it. */
    void pullEqMidsDown (ShowWindows& ui)
    {
        const auto box = ui.screenBounds ("chain-plugin-box-Band-1");
        ASSERT_TRUE (velunor::test::clickPointerAt (box.getPosition() + juce::Point<int> (40, 22), { 1, 2, {} }));
        ASSERT_TRUE (ui.waitForShowing ("plugin-window-closebutton", 20000)) << "the EQ's editor did not open";
        const auto close = ui.screenBounds ("plugin-window-closebutton");
        const juce::Point<int> barEnd { close.getRight() + 2, close.getBottom() + 3 };
        // The plug-in paints its editor in its own time: the "Mid" slider's column (its scale and
        // knob) stands out of the dark face once it has.
        const juce::Rectangle<int> midColumn { barEnd.x - 262, barEnd.y + 60, 30, 160 };
        ASSERT_TRUE (ui.waitUntil ([&] { return velunor::test::ScreenPixels::countPixelsApartInBrightness (midColumn, 0.0f, 0.3f) > 10; }))
            << velunor::test::ScreenPixels::countPixelsApartInBrightness (midColumn, 0.0f, 0.3f) << " pixels of the slider's column painted";
        EXPECT_TRUE (showProgramScreen ("2-EqEditor"));
        ASSERT_TRUE (velunor::test::dragPointer (barEnd + juce::Point<int> (-247, 140), barEnd + juce::Point<int> (-247, 240), 10));
        EXPECT_TRUE (showProgramScreen ("2-EqMidsDown"));
        ASSERT_TRUE (ui.pointerClick ("plugin-window-closebutton"));
        ASSERT_TRUE (ui.waitUntil ([&] { return ! ui.exists ("plugin-window-closebutton"); })) << "the EQ's editor stayed open";
    }

    /** Step 3: global snapshots "Verse" and "Chorus" from the "+" of the application bar, each
        filtered to the chains: the stand-alone oscillator is held back in the snapshot's filter
        (its row turns pink), and so are the functions the chains are not. Room is bypassed by the switch on its chain head before "Chorus" is
        taken. */
    /** The rows of the filter's functions: "Controller Maps", "View Sets", "Tempo & Sync". */
    static constexpr int heldBackFunctionRows[] { 14, 16, 17 };

    void storeGlobalSnapshots (ShowWindows& ui)
    {
        ASSERT_TRUE (ui.key ("F5"));
        const juce::uint32 heldBack = 0xffff097a, recalled = 0xff99eb3f;

        for (const juce::String name : { "Verse", "Chorus" })
        {
            SCOPED_TRACE (name);

            if (name == "Chorus")
            {
                ASSERT_TRUE (ui.waitForShowing ("chain-bypass-button-Room"));
                ASSERT_TRUE (ui.pointerClick ("chain-bypass-button-Room"));
                ASSERT_TRUE (ui.waitUntil ([&] { return (bool) ui.state ("chain-bypass-button-Room")["toggled"]; }));
            }

            ASSERT_TRUE (ui.pointerClick ("make-snapshot-button"));
            answerNameBox (ui, name, "3-GlobalSnapshotName-" + name);
            if (testing::Test::HasFatalFailure())
                return;
            ASSERT_TRUE (ui.waitUntil ([&] { return ui.text ("active-snapshot-label") == name; })) << ui.text ("active-snapshot-label");

            // The filter: rows Band, its EQ and Ping Pong Pan, Room, its reverb, the oscillator.
            ASSERT_TRUE (ui.waitForShowing ("global-snapshot-filter-" + name));
            ASSERT_TRUE (ui.pointerClick ("global-snapshot-filter-" + name));
            ASSERT_TRUE (ui.waitForShowing ("pluginFilter"));
            ASSERT_TRUE (ui.waitUntil ([&] { return showProgramRowShows (ui.picture ("pluginFilter"), 5, recalled); }));
            const auto tree = ui.screenBounds ("pluginFilter");
            ASSERT_TRUE (velunor::test::clickPointerAt (tree.getPosition() + juce::Point<int> (tree.getWidth() / 2, 5 * 20 + 10)));
            ASSERT_TRUE (ui.waitUntil ([&] { return showProgramRowShows (ui.picture ("pluginFilter"), 5, heldBack); }));

            const auto filter = ui.picture ("pluginFilter");
            for (int row = 0; row < 5; ++row)
                EXPECT_TRUE (showProgramRowShows (filter, row, recalled)) << "row " << row;

            // Of the functions, the controller maps, the view sets and the tempo are held back:
            // the snapshot recalls the chains, and the show's tempo is the tempo cue's.
            const auto functions = ui.screenBounds ("filterTree");

            for (const auto row : heldBackFunctionRows)
            {
                ASSERT_TRUE (velunor::test::clickPointerAt (functions.getPosition() + juce::Point<int> (functions.getWidth() / 2, row * 20 + 10)));
                ASSERT_TRUE (ui.waitUntil ([&] { return showProgramRowShows (ui.picture ("filterTree"), row, heldBack); })) << "function row " << row;
            }

            EXPECT_TRUE (showProgramScreen ("3-Filter-" + name));
            ASSERT_TRUE (ui.key ("escape", "pluginFilter"));
            ASSERT_TRUE (ui.waitUntil ([&] { return ! ui.showing ("pluginFilter"); }));
        }

        EXPECT_TRUE (showProgramScreen ("3-GlobalSnapshots"));
    }

    /** Step 4: the cue list "Show" from the Cue Lists panel's "+" (its window opens), named with
        the panel's rename button; cues dragged from the window's toolbar onto the tree. */
    void buildCueList (ShowWindows& ui)
    {
        ASSERT_TRUE (ui.pointerClick ("cue-list-createbutton"));
        ASSERT_TRUE (ui.waitForShowing ("cue-tree"));
        EXPECT_TRUE (showProgramScreen ("4-NewCueList"));

        // The list's row in the panel (beside the window), then the rename button.
        const auto lists = ui.screenBounds ("cueListBox");
        ASSERT_TRUE (velunor::test::clickPointerAt ({ lists.getRight() - 40, lists.getY() + 11 }));
        ASSERT_TRUE (ui.pointerClick ("cue-list-renameButton"));
        answerNameBox (ui, "Show", "4-CueListName");
        if (testing::Test::HasFatalFailure())
            return;

        // Group 1 (a new group is called "Cue"): dropped on the empty tree.
        const auto tree = ui.screenBounds ("cue-tree");
        ASSERT_TRUE (velunor::test::dragPointer (ui.screenBounds ("cue-tool-Cue Group").getCentre(), tree.getCentre()));
        ASSERT_TRUE (ui.waitForShowing ("cue-row-Cue"));

        // A gain cue dropped on the group's row joins the group: it mutes Room.
        ASSERT_TRUE (velunor::test::dragPointer (ui.screenBounds ("cue-tool-Gain Cue").getCentre(), ui.screenBounds ("cue-row-Cue").getCentre()));
        ASSERT_TRUE (ui.waitForShowing ("cue-row-Change Plugin Gain"));
        ASSERT_TRUE (ui.pointerClick ("cue-row-Change Plugin Gain"));
        ASSERT_TRUE (ui.waitForShowing ("gain-cue-processor"));

        for (int i = 0; i < 8 && ui.text ("gain-cue-processor") != "Room"; ++i)
            ASSERT_TRUE (ui.key ("cursor down", "gain-cue-processor"));

        ASSERT_EQ (ui.text ("gain-cue-processor"), "Room");
        ASSERT_TRUE (ui.pointerClick ("gain-cue-mute"));
        ASSERT_TRUE (ui.waitUntil ([&] { return (bool) ui.state ("gain-cue-mute")["toggled"]; }));
        EXPECT_TRUE (showProgramScreen ("4-GainCue"));

        // Its pre-wait typed as 1:05:00:00 on the "Cue" page: an hour and five minutes, kept.
        // The show then wants one second, so that the snapshot's fade is heard before Room falls
        // silent (a time without colons is in seconds).
        ASSERT_TRUE (ui.click ("cue-editor-tab-Cue"));
        ASSERT_TRUE (ui.waitForShowing ("editPreWait"));

        for (auto [typed, shown] : { std::pair<const char*, const char*> { "1:05:00:00", "01:05:00:00" }, { "1", "00:01:00" } })
        {
            ASSERT_TRUE (ui.typeInto ("editPreWait", typed));
            ASSERT_TRUE (ui.key ("return", "editPreWait"));
            EXPECT_TRUE (ui.waitUntil ([&] { return ui.text ("editPreWait") == shown; })) << typed << " shows " << ui.text ("editPreWait");

            if (juce::String (typed) != "1")
            {
                EXPECT_TRUE (showProgramScreen ("4-PreWait"));
            }
        }

        // The EQ's snapshot "Bright" dragged from the snapshot panel onto the gain cue's row: a
        // plug-in snapshot cue before it in the group, given a fade of half a second on its "Cue"
        // page.
        ASSERT_TRUE (ui.waitForShowing ("plugin-snapshot-row-0"));
        const auto bright = ui.screenBounds ("plugin-snapshot-row-0");
        ASSERT_TRUE (velunor::test::dragPointer (bright.getPosition() + juce::Point<int> (20, bright.getHeight() / 2),
                                                 ui.screenBounds ("cue-row-Change Plugin Gain").getCentre()));
        ASSERT_TRUE (ui.waitForShowing ("cue-row-Plugin Snapshot Action"));

        // A click that did not select it (the list may still be laying its rows out as the new
        // cue settles in) is made again where the row now is, as the user would.
        ASSERT_TRUE (ui.waitUntil ([&]
                                   {
                                       return ui.pointerClick ("cue-row-Plugin Snapshot Action") && ui.click ("cue-editor-tab-Cue")
                                           && ui.waitUntil ([&] { return ui.text ("editName") == "Plugin Snapshot Action"; }, 1000);
                                   },
                                   10000))
            << ui.text ("editName");
        ASSERT_TRUE (ui.typeInto ("editFadeTime", "0.5"));
        ASSERT_TRUE (ui.key ("return", "editFadeTime"));
        EXPECT_TRUE (ui.waitUntil ([&] { return ui.text ("editFadeTime") == "00:00:50"; })) << ui.text ("editFadeTime");
        EXPECT_TRUE (showProgramScreen ("4-SnapshotCue"));

        // Group 2: the global snapshot "Chorus" dragged by its name from the panel below the
        // last row; a cue dropped outside every group comes in a new group of its own.
        const auto chorus = ui.screenBounds ("global-snapshot-filter-Chorus");
        const auto below = ui.screenBounds ("cue-row-Change Plugin Gain").getBottomLeft() + juce::Point<int> (150, 60);
        ASSERT_TRUE (velunor::test::dragPointer (chorus.getPosition() + juce::Point<int> (-60, chorus.getHeight() / 2), below));
        ASSERT_TRUE (ui.waitForShowing ("cue-row-Cue 2"));
        EXPECT_TRUE (showProgramScreen ("4-GlobalSnapshotCue"));

        // A tempo cue dropped on the snapshot cue's row (before it in group 2): 98.5 in 7/8.
        ASSERT_TRUE (velunor::test::dragPointer (ui.screenBounds ("cue-tool-Tempo Change").getCentre(), ui.screenBounds ("cue-row-Chorus").getCentre()));
        ASSERT_TRUE (ui.waitForShowing ("cue-row-Tempo Change Action"));
        ASSERT_TRUE (ui.pointerClick ("cue-row-Tempo Change Action"));
        ASSERT_TRUE (ui.waitForShowing ("tempo-cue-editTempo"));

        for (auto [field, typed] : { std::pair<const char*, const char*> { "tempo-cue-editTempo", "98.5" },
                                     { "tempo-cue-editTimeSignUpper", "7" }, { "tempo-cue-editTimeSignLower", "8" } })
        {
            ASSERT_TRUE (ui.typeInto (field, typed));
            ASSERT_TRUE (ui.key ("return", field));
        }

        EXPECT_TRUE (showProgramScreen ("4-TempoCue"));

        // A MIDI send cue with raw data: "90 3C" (a note-on short of its velocity) is refused
        // with a message, the universal system exclusive F0 7E 7F 09 01 F7 is taken.
        ASSERT_TRUE (velunor::test::dragPointer (ui.screenBounds ("cue-tool-Midi Send").getCentre(), ui.screenBounds ("cue-row-Chorus").getCentre()));
        ASSERT_TRUE (ui.waitForShowing ("cue-row-Send Midi Data"));
        ASSERT_TRUE (ui.pointerClick ("cue-row-Send Midi Data"));
        ASSERT_TRUE (ui.waitForShowing ("comboCommandType"));
        ASSERT_TRUE (ui.key ("cursor down", "comboCommandType"));
        ASSERT_TRUE (ui.waitUntil ([&] { return ui.text ("comboCommandType") == "Raw Midi Data (Sysex)"; })) << ui.text ("comboCommandType");
        ASSERT_TRUE (ui.waitForShowing ("midiDataEditor"));
        ASSERT_TRUE (ui.typeInto ("midiDataEditor", "90 3C"));
        ASSERT_TRUE (ui.key ("return", "midiDataEditor"));
        ASSERT_TRUE (ui.waitForShowing ("question-box")) << "no message for the refused data";
        EXPECT_EQ (ui.text ("question-box"), "Invalid MIDI Data");
        juce::Thread::sleep (300);
        EXPECT_TRUE (showProgramScreen ("4-MidiDataRefused"));
        ASSERT_TRUE (ui.click ("ok-button"));
        ASSERT_TRUE (ui.waitUntil ([&] { return ! ui.exists ("question-box"); }));
        ASSERT_TRUE (ui.typeInto ("midiDataEditor", "F0 7E 7F 09 01 F7"));
        ASSERT_TRUE (ui.key ("return", "midiDataEditor"));
        // A refusal opens its box while the key is handled, before the port answers the key.
        EXPECT_FALSE (ui.exists ("question-box")) << "the sysex was refused";
        EXPECT_EQ (ui.text ("midiDataEditor").toUpperCase(), "F0 7E 7F 09 01 F7");
        EXPECT_TRUE (showProgramScreen ("4-MidiSendCue"));
    }

    /** A call-out closed as a user does, by a click beside it (on the side of the screen's
        middle, where the main window is); true once its content is gone. */
    bool closeCallOut (ShowWindows& ui, const juce::String& contentId)
    {
        const auto content = ui.screenBounds (contentId);
        const auto beside = content.getCentreX() > 640 ? juce::Point<int> (content.getX() - 40, content.getCentreY())
                                                       : juce::Point<int> (content.getRight() + 40, content.getCentreY());
        return velunor::test::clickPointerAt (beside) && ui.waitUntil ([&] { return ! ui.exists (contentId); });
    }

    /** The list and its groups numbered, as a desk recalls them: the list 1 in its settings
        (the status bar's wheel), the groups 1 and 2 on their "Cue" pages. */
    void numberTheShow (ShowWindows& ui)
    {
        ASSERT_TRUE (ui.pointerClick ("settingsButton"));
        ASSERT_TRUE (ui.waitForShowing ("numberEditor"));
        ASSERT_TRUE (ui.typeInto ("numberEditor", "1"));
        ASSERT_TRUE (ui.key ("return", "numberEditor"));
        EXPECT_TRUE (showProgramScreen ("4-ListNumber"));
        ASSERT_TRUE (closeCallOut (ui, "cue-list-settings"));

        for (auto [group, number] : { std::pair<const char*, const char*> { "Cue", "1" }, { "Cue 2", "2" } })
        {
            ASSERT_TRUE (ui.pointerClick (juce::String ("cue-row-") + group));
            ASSERT_TRUE (ui.waitUntil ([&] { return ui.click ("cue-editor-tab-Cue") && ui.text ("editName") == group; }))
                << ui.text ("editName");
            ASSERT_TRUE (ui.typeInto ("editCueNumber", number));
            ASSERT_TRUE (ui.key ("return", "editCueNumber"));
        }

        EXPECT_TRUE (showProgramScreen ("4-GroupNumbers"));
    }

    /** Clicks the tab of the open cue editor that reads that text (the editor's tabs answer by
        their place on the bar); false when there is none. */
    bool clickCueEditorTab (ShowWindows& ui, const juce::String& tabText)
    {
        for (int i = 0; i < 8; ++i)
            if (ui.text ("cue-editor-tab-" + juce::String (i)) == tabText)
                return ui.click ("cue-editor-tab-" + juce::String (i));

        return false;
    }

    /** Steps a chooser with a key (Down unless another is named) until it shows the wanted text;
        true once it does. */
    bool chooseByKeys (ShowWindows& ui, const juce::String& id, const std::function<bool (const juce::String&)>& wanted,
                       const juce::String& key = "cursor down")
    {
        for (int i = 0; i < 10 && ! wanted (ui.text (id)); ++i)
            if (! ui.key (key, id))
                return false;

        return wanted (ui.text (id));
    }

    /** Step 4, the list "FX" and group 3: a second cue list from the Cue Lists panel's "+", named
        "FX" with the panel's rename button, holding the global snapshot "Verse" (dragged by its
        name from the panel). In the show's list, group 3 holds a cue-list cue (dropped below the
        rows) that fires FX's group; its "Triggers" page learns a note played into the test input
        and takes the time 00:00:05:00; the list's settings turn timecode triggers on and patch the
        first audio input into the timecode reader. */
    void addGroupThreeAndFx (ShowWindows& ui)
    {
        // The new list's window opens over the show's: the frontmost list window is FX's from here.
        ASSERT_TRUE (ui.pointerClick ("cue-list-createbutton"));
        ASSERT_TRUE (ui.waitUntil ([&] { return ui.text ("cue-list-window") == "Cue List 2"; })) << ui.text ("cue-list-window");
        const auto lists = ui.screenBounds ("cueListBox");
        ASSERT_TRUE (velunor::test::clickPointerAt ({ lists.getRight() - 40, lists.getY() + 22 + 11 }));
        ASSERT_TRUE (ui.pointerClick ("cue-list-renameButton"));
        answerNameBox (ui, "FX", "4-FxListName");
        if (testing::Test::HasFatalFailure())
            return;
        ASSERT_TRUE (ui.waitUntil ([&] { return ui.text ("cue-list-window") == "FX"; })) << ui.text ("cue-list-window");

        // "Verse" on the empty tree comes in a group of its own, FX's group 1 ("Cue 1").
        const auto verse = ui.screenBounds ("global-snapshot-filter-Verse");
        ASSERT_TRUE (velunor::test::dragPointer (verse.getPosition() + juce::Point<int> (-60, verse.getHeight() / 2),
                                                 ui.screenBounds ("cue-tree").getCentre()));
        ASSERT_TRUE (ui.waitForShowing ("cue-row-Verse"));
        EXPECT_TRUE (showProgramScreen ("4-FxList"));
        const auto fxWindow = ui.screenBounds ("cue-list-window");
        ASSERT_TRUE (velunor::test::clickPointerAt ({ fxWindow.getRight() - 18, fxWindow.getY() + 12 }));
        ASSERT_TRUE (ui.waitUntil ([&] { return ui.text ("cue-list-window") == "Show"; })) << ui.text ("cue-list-window");

        // Group 3: a cue-list cue dropped below the show's rows (in the tree's empty space at its
        // bottom) comes in a new group; it fires FX's group 1.
        const auto tree = ui.screenBounds ("cue-tree");
        ASSERT_TRUE (velunor::test::dragPointer (ui.screenBounds ("cue-tool-Cue List Cue").getCentre(), { tree.getCentreX(), tree.getBottom() - 15 }));
        ASSERT_TRUE (ui.waitForShowing ("cue-row-Cue 3"));
        ASSERT_TRUE (ui.waitForShowing ("cue-row-Go Next"));
        ASSERT_TRUE (ui.pointerClick ("cue-row-Go Next"));
        ASSERT_TRUE (ui.waitForShowing ("cmbCommand"));
        ASSERT_TRUE (chooseByKeys (ui, "cmbCommand", [] (auto& t) { return t == "Fire Cue"; }, "cursor up")) << ui.text ("cmbCommand");
        ASSERT_TRUE (ui.waitForShowing ("cue-row-Fire Cue")) << "the cue keeps the name of its command";
        ASSERT_TRUE (chooseByKeys (ui, "cmbList", [] (auto& t) { return t == "FX"; })) << ui.text ("cmbList");
        ASSERT_TRUE (ui.waitForShowing ("cmbCue"));
        ASSERT_TRUE (chooseByKeys (ui, "cmbCue", [] (auto& t) { return t == "1 - Cue 1"; })) << ui.text ("cmbCue");
        EXPECT_TRUE (showProgramScreen ("4-CueListCue"));

        // The group's triggers: the list's MIDI input, the test input; a note learned from it
        // (which does not fire the group it is learned for); the timecode 00:00:05:00.
        ASSERT_TRUE (ui.pointerClick ("cue-row-Cue 3"));
        ASSERT_TRUE (ui.waitUntil ([&] { return clickCueEditorTab (ui, "Triggers"); }));
        ASSERT_TRUE (ui.waitForShowing ("midiTriggerEnable"));
        EXPECT_EQ (ui.text ("messageLabel"), "No Message Set");
        ASSERT_TRUE (chooseByKeys (ui, "cmbDevice", [] (auto& t) { return t.isNotEmpty() && t != "No Device Selected"; })) << ui.text ("cmbDevice");
        ASSERT_TRUE (ui.pointerClick ("midiTriggerEnable"));
        ASSERT_TRUE (ui.waitUntil ([&] { return (bool) ui.state ("midiTriggerEnable")["toggled"]; }));
        ASSERT_TRUE (ui.pointerClick ("learnButton"));
        ASSERT_TRUE (ui.waitUntil ([&] { return (bool) ui.state ("learnButton")["toggled"]; })) << ui.text ("learnButton");
        ASSERT_TRUE ((bool) ui.playIntoDesk ("90 3E 64")["success"]);
        ASSERT_TRUE (ui.waitUntil ([&] { return ! (bool) ui.state ("learnButton")["toggled"]; })) << "learning did not end";
        ASSERT_TRUE ((bool) ui.playIntoDesk ("80 3E 00")["success"]);
        EXPECT_EQ (ui.text ("messageLabel"), "Note On 62 (D)");

        ASSERT_TRUE (ui.pointerClick ("tcTriggerEnable"));
        ASSERT_TRUE (ui.waitUntil ([&] { return (bool) ui.state ("tcTriggerEnable")["toggled"]; }));
        ASSERT_TRUE (ui.typeInto ("tcTriggerTime", "5:00"));
        ASSERT_TRUE (ui.key ("return", "tcTriggerTime"));
        EXPECT_TRUE (ui.waitUntil ([&] { return ui.text ("tcTriggerTime") == "00:00:05:00"; })) << ui.text ("tcTriggerTime");
        EXPECT_TRUE (showProgramScreen ("4-Group3Triggers"));

        // The list's settings (the status bar's settings button): timecode triggers on, audio
        // input 1 into the timecode reader, picked from the menu of the reader's one input row.
        ASSERT_TRUE (ui.pointerClick ("settingsButton"));
        ASSERT_TRUE (ui.waitForShowing ("timecodeEnableToggle"));

        if (! (bool) ui.state ("timecodeEnableToggle")["toggled"])
        {
            ASSERT_TRUE (ui.pointerClick ("timecodeEnableToggle"));
        }

        ASSERT_TRUE (ui.waitUntil ([&] { return (bool) ui.state ("timecodeEnableToggle")["toggled"]; }));

        // The reader's input row (rows are known by their channel, "0", found in the frontmost
        // window, the settings' call-out): "Not Connected", then the hardware inputs.
        ASSERT_TRUE (ui.screenBounds ("timecodeInputPatch").contains (ui.screenBounds ("0"))) << ui.screenBounds ("0").toString();
        EXPECT_EQ (ui.text ("0"), "01 - Not Connected");
        ASSERT_TRUE (ui.pointerClick ("0"));
        ASSERT_TRUE (ui.waitUntil ([&] { return ui.frontmostWindowWidth() > 0 && ui.frontmostWindowWidth() < 300; }))
            << "the menu: the frontmost window is " << ui.frontmostWindowWidth() << " wide";
        EXPECT_TRUE (showProgramScreen ("4-TimecodeInputMenu"));

        for (const char* key : { "cursor down", "cursor down", "return" })
            ASSERT_TRUE ((bool) ui.port.send ("key-press", TestPortClient::args ({ { "key", key } }))["success"]) << key;

        ASSERT_TRUE (ui.waitUntil ([&] { return ui.text ("0").startsWith ("01 - ") && ! ui.text ("0").contains ("Not Connected"); }))
            << ui.text ("0");
        EXPECT_TRUE (showProgramScreen ("4-ListSettings"));
        ASSERT_TRUE (closeCallOut (ui, "cue-list-settings"));
        EXPECT_NE (ui.text ("active-snapshot-label"), "Verse") << "group 3 fired while it was built";
    }

    /** The show's outputs beside its sound, added to the list "Show":
        - in group 1, an audio cue on a generated tone (dropped on the gain cue's row), its file
          chosen with the "Audio File" button on its "Source" page, its out point moved by
          dragging the end marker on the waveform with the real pointer;
        - in group 2, an OSC send cue to the lighting desk's receiver on loopback (dropped on the
          global snapshot cue's row): the destination made in "Edit Destinations", where a port
          typed as "x8000" is refused and the field shows the destination's port again; the
          cue's address and argument typed on its "OSC" page, the destination chosen there;
        - the MIDI send cue's output picked from the menu of its "Output Device" label: the
          test output "Velunor Test Out 1". */
    void addAudioOscAndMidiOutputs (ShowWindows& ui, const juce::File& folder)
    {
        // The audio cue: a new one shows no file.
        const auto tone = folder.getChildFile ("Audio").getChildFile (juce::String (toneName) + ".wav");
        ASSERT_TRUE (showProgramWriteTone (tone, toneSeconds)) << tone.getFullPathName();
        ASSERT_TRUE (ui.waitForShowing ("cue-tool-Audio Playback Cue"));
        ASSERT_TRUE (velunor::test::dragPointer (ui.screenBounds ("cue-tool-Audio Playback Cue").getCentre(),
                                                 ui.screenBounds ("cue-row-Change Plugin Gain").getCentre()));
        ASSERT_TRUE (ui.waitForShowing ("cue-row-Audio Cue"));
        ASSERT_TRUE (ui.pointerClick ("cue-row-Audio Cue"));
        ASSERT_TRUE (ui.waitForShowing ("audio-cue-file-button"));
        EXPECT_EQ (ui.text ("audio-cue-file-path"), "No Audio File Selected");

        // "Audio File": the chooser is answered with the tone; the cue takes the file's name and
        // its length as the out point.
        ASSERT_TRUE ((bool) ui.port.send ("ChooseFile", TestPortClient::args ({ { "path", tone.getFullPathName() } }))["success"]);
        ASSERT_TRUE (ui.pointerClick ("audio-cue-file-button"));
        ASSERT_TRUE (ui.waitUntil ([&] { return ui.text ("audio-cue-file-path") == tone.getFullPathName(); }))
            << ui.text ("audio-cue-file-path");
        EXPECT_TRUE (ui.waitForShowing ("cue-row-" + juce::String (toneName))) << "the cue is not named after its file";
        EXPECT_EQ (ui.text ("audio-cue-end-time"), "00:08:00");
        EXPECT_TRUE (showProgramScreen ("4-AudioCueFile"));

        // The end marker stands on the waveform's right edge (the file's end), half of it outside
        // the view: the pointer takes its visible half by the head and drags it to three
        // quarters of the waveform. The page shows the out point where the marker was let go.
        const auto waveform = ui.screenBounds ("audio-cue-waveform");
        ASSERT_TRUE (ui.waitUntil ([&] { return std::abs (ui.screenBounds ("audio-cue-endMarker").getCentreX() - waveform.getRight()) <= 1; }))
            << "the end marker at " << ui.screenBounds ("audio-cue-endMarker").toString() << ", the waveform " << waveform.toString();
        const auto marker = ui.screenBounds ("audio-cue-endMarker");
        const juce::Point<int> grip { marker.getX() + marker.getWidth() / 4, marker.getY() + 10 };
        const auto dropX = waveform.getX() + waveform.getWidth() * 3 / 4;
        ASSERT_TRUE (velunor::test::dragPointer (grip, { grip.x + dropX - marker.getCentreX(), grip.y }));
        const auto expected = toneSeconds * (dropX - waveform.getX()) / waveform.getWidth();
        EXPECT_TRUE (ui.waitUntil ([&] { return std::abs (showProgramShownSeconds (ui.text ("audio-cue-end-time")) - expected) < 0.05; }))
            << "the end time shows " << ui.text ("audio-cue-end-time") << " for a marker let go at " << expected << " s";
        EXPECT_TRUE (ui.waitUntil ([&] { return std::abs (ui.screenBounds ("audio-cue-endMarker").getCentreX() - dropX) <= 1; }))
            << "the end marker at " << ui.screenBounds ("audio-cue-endMarker").toString() << ", let go at x " << dropX;
        EXPECT_TRUE (showProgramScreen ("4-AudioCueOutPoint"));

        // The OSC send cue, and its destination: the lighting desk's port.
        ASSERT_TRUE (velunor::test::dragPointer (ui.screenBounds ("cue-tool-Send OSC").getCentre(), ui.screenBounds ("cue-row-Chorus").getCentre()));
        ASSERT_TRUE (ui.waitForShowing ("cue-row-OSC: /"));
        ASSERT_TRUE (ui.pointerClick ("cue-row-OSC: /"));
        EXPECT_TRUE (showProgramScreen ("4-OscSendCueNew"));
        ASSERT_TRUE (ui.waitForShowing ("osc-cue-edit-destinations"));
        ASSERT_TRUE (ui.pointerClick ("osc-cue-edit-destinations"));
        ASSERT_TRUE (ui.waitForShowing ("osc-destination-port"));
        const auto deskPort = juce::String (lightingDesk.getPort());

        for (auto [field, typed] : { std::pair<const char*, juce::String> { "osc-destination-name", "Lighting Desk" },
                                     { "osc-destination-ip", "127.0.0.1" }, { "osc-destination-port", deskPort } })
            ASSERT_TRUE (ui.typeInto (field, typed));

        ASSERT_TRUE (ui.pointerClick ("osc-destination-add"));

        ASSERT_TRUE (ui.typeInto ("osc-destination-port", "x8000"));
        EXPECT_TRUE (showProgramScreen ("4-OscPortTyped"));
        ASSERT_TRUE (ui.key ("return", "osc-destination-port"));
        EXPECT_TRUE (ui.waitUntil ([&] { return ui.text ("osc-destination-port") == deskPort; }))
            << "after x8000 the port field shows \"" << ui.text ("osc-destination-port") << "\", not " << deskPort;

        // The destination's row, clicked, shows what it holds: the port was kept.
        const auto destinations = ui.screenBounds ("osc-destination-list");
        ASSERT_TRUE (velunor::test::clickPointerAt ({ destinations.getX() + 60, destinations.getY() + 11 }));
        EXPECT_TRUE (ui.waitUntil ([&] { return ui.text ("osc-destination-port") == deskPort && ui.text ("osc-destination-ip") == "127.0.0.1"
                                                && ui.text ("osc-destination-name") == "Lighting Desk"; }))
            << ui.text ("osc-destination-name") << " " << ui.text ("osc-destination-ip") << ":" << ui.text ("osc-destination-port");
        EXPECT_TRUE (showProgramScreen ("4-OscDestination"));
        // Escape on the list (a text field keeps the key) closes the call-out.
        ASSERT_TRUE (ui.key ("escape", "osc-destination-list"));
        ASSERT_TRUE (ui.waitUntil ([&] { return ! ui.exists ("osc-destination-list"); }));

        // The page's chooser lists the new destination: the cue sends there.
        ASSERT_TRUE (ui.key ("cursor down", "osc-cue-destination"));
        ASSERT_TRUE (ui.waitUntil ([&] { return ui.text ("osc-cue-destination") == "Lighting Desk"; }))
            << "the cue's destination chooser shows \"" << ui.text ("osc-cue-destination") << "\"";

        ASSERT_TRUE (ui.typeInto ("osc-cue-message", oscCueText()));
        ASSERT_TRUE (ui.key ("return", "osc-cue-message"));
        ASSERT_TRUE (ui.waitForShowing (oscCueRow())) << ui.text ("osc-cue-message");
        ASSERT_TRUE (ui.pointerClick (oscCueRow()));
        ASSERT_TRUE (ui.waitForShowing ("osc-cue-message"));
        EXPECT_EQ (ui.text ("osc-cue-message"), oscCueText());
        EXPECT_EQ (ui.text ("osc-cue-destination"), "Lighting Desk");
        EXPECT_TRUE (showProgramScreen ("4-OscSendCue"));

        // The MIDI send cue's output, from the menu its output label opens: "Not Connected",
        // then the output devices ("Velunor Test Out 1" first), then the plug-ins.
        ASSERT_TRUE (ui.pointerClick ("cue-row-Send Midi Data"));
        ASSERT_TRUE (ui.waitForShowing ("midi-send-output"));
        EXPECT_EQ (ui.text ("midi-send-output"), "No Device Selected");
        ASSERT_TRUE (ui.pointerClick ("midi-send-output"));
        ASSERT_TRUE (ui.waitUntil ([&] { return ui.frontmostWindowWidth() > 0 && ui.frontmostWindowWidth() < 400; }))
            << "the menu: the frontmost window is " << ui.frontmostWindowWidth() << " wide";

        for (const auto* key : { "cursor down", "cursor down" })
            ASSERT_TRUE ((bool) ui.port.send ("key-press", TestPortClient::args ({ { "key", key } }))["key-used"]);

        EXPECT_TRUE (showProgramScreen ("4-MidiOutputMenu"));
        ASSERT_TRUE ((bool) ui.port.send ("key-press", TestPortClient::args ({ { "key", "return" } }))["success"]);
        EXPECT_TRUE (ui.waitUntil ([&] { return ui.text ("midi-send-output") == "Velunor Test Out 1"; })) << ui.text ("midi-send-output");
        EXPECT_TRUE (showProgramScreen ("4-MidiSendOutput"));
    }

    /** The cue list's window closes with its title bar's close button. */
    void closeCueListWindow (ShowWindows& ui)
    {
        const auto window = ui.screenBounds ("cue-list-window");
        ASSERT_TRUE (velunor::test::clickPointerAt ({ window.getRight() - 18, window.getY() + 12 }));
        ASSERT_TRUE (ui.waitUntil ([&] { return ! ui.showing ("cue-tree"); }));
    }

    /** The MIDI input device on the test port "Velunor Test In 1" (the program makes one for each
        port it finds) labelled "Desk" on the "MIDI Devices" page of the audio and MIDI options:
        a double click on its label edits it. */
    void labelDeskInput (ShowWindows& ui)
    {
        ASSERT_TRUE (ui.key ("ctrl + M"));
        ASSERT_TRUE (ui.waitForShowing ("audio-midi-options-tab-2"));
        ASSERT_TRUE (ui.click ("audio-midi-options-tab-2"));
        ASSERT_TRUE (ui.waitForShowing ("inputPatchList"));
        ASSERT_TRUE ((bool) ui.playIntoDesk ("FE")["success"])
            << "no device listens to the test input";

        // The table's columns: "Use" 30 pixels, then "User Label", under a header of 28; the
        // test input is the first row (22 high).
        const auto table = ui.screenBounds ("inputPatchList");
        ASSERT_TRUE (velunor::test::clickPointerAt ({ table.getX() + 30 + 70, table.getY() + 28 + 11 }, { 1, 2, {} }));
        ASSERT_TRUE (velunor::test::runXdotool ({ "key", "ctrl+a" }));
        ASSERT_TRUE (velunor::test::runXdotool ({ "type", "--delay", "30", "Desk" }));
        ASSERT_TRUE (velunor::test::runXdotool ({ "key", "Return" }));
        juce::Thread::sleep (300);
        EXPECT_TRUE (showProgramScreen ("5-MidiDevices"));
        ASSERT_TRUE (ui.key ("escape", "inputPatchList"));
        ASSERT_TRUE (ui.waitUntil ([&] { return ! ui.exists ("inputPatchList"); }));
    }

    /** Step 5: in the Controllers window a MIDI controller "Keys" on the "Desk" input, a fader
        learned from CC 7; a new map "Live", made active, binds the fader to Band's output gain
        by quick assign (the fader moved, then the gain knob of the chain touched); the CC then
        moves the gain. */
    void controllerAndMap (ShowWindows& ui)
    {
        labelDeskInput (ui);
        if (testing::Test::HasFatalFailure())
            return;

        ASSERT_TRUE (ui.command ("0x100501"));
        ASSERT_TRUE (ui.waitForShowing ("add"));
        ASSERT_TRUE (ui.pointerClick ("add"));
        ASSERT_TRUE (ui.waitForShowing ("newMidiController"));
        EXPECT_TRUE (showProgramScreen ("5-NewControllerMenu"));
        ASSERT_TRUE (ui.pointerClick ("newMidiController"));
        ASSERT_TRUE (ui.waitForShowing ("cmbMidiInput"));
        ASSERT_TRUE (ui.typeInto ("controllerName", "Keys"));

        for (int i = 0; i < 4 && ui.text ("cmbMidiInput") != "Desk"; ++i)
            ASSERT_TRUE (ui.key ("cursor down", "cmbMidiInput"));

        ASSERT_EQ (ui.text ("cmbMidiInput"), "Desk");
        EXPECT_TRUE (showProgramScreen ("5-NewMidiController"));
        ASSERT_TRUE (ui.click ("ok-button"));
        ASSERT_TRUE (ui.waitForShowing ("NewFaderButton"));

        ASSERT_TRUE (ui.pointerClick ("NewFaderButton"));
        ASSERT_TRUE (ui.waitForShowing ("Learn"));
        ASSERT_TRUE (ui.pointerClick ("Learn"));
        ASSERT_TRUE (ui.waitUntil ([&] { return (bool) ui.state ("Learn")["toggled"]; }));
        ASSERT_TRUE ((bool) ui.playIntoDesk ("B0 07 40")["success"]);
        ASSERT_TRUE (ui.waitUntil ([&] { return ! (bool) ui.state ("Learn")["toggled"]; })) << "learning did not end";
        EXPECT_TRUE (showProgramScreen ("5-FaderLearned"));

        // "Map Controls", then the map button: the list of maps in a call-out. "+" adds
        // "Controller Map 2" (the second row, 22 pixels high), renamed "Live" and made active by
        // a double click.
        ASSERT_TRUE (ui.pointerClick ("modeButton"));
        ASSERT_TRUE (ui.waitForShowing ("ControllerMapsButton"));
        ASSERT_TRUE (ui.pointerClick ("ControllerMapsButton"));
        ASSERT_TRUE (ui.waitForShowing ("createbutton"));
        ASSERT_TRUE (ui.pointerClick ("createbutton"));
        const auto maps = ui.screenBounds ("listBox");
        const auto create = ui.screenBounds ("createbutton");
        ASSERT_TRUE (maps.getX() <= create.getX() && maps.getBottom() <= create.getY() && create.getY() - maps.getBottom() < 60)
            << "the map list " << maps.toString() << " is not above its create button " << create.toString();
        const juce::Point<int> secondRow { maps.getX() + 60, maps.getY() + 22 + 11 };

        // The new row comes with the list's next update: the user clicks it once it is there,
        // and renames it once it is selected.
        ASSERT_TRUE (ui.waitUntil ([&] { return (int) ui.state ("listBox")["rows"] == 2; })) << (int) ui.state ("listBox")["rows"] << " rows";

        for (int attempt = 0; attempt < 3 && ! ui.showing ("name-box-editor"); ++attempt)
            if (velunor::test::clickPointerAt (secondRow)
                 && ui.waitUntil ([&] { return (int) ui.state ("listBox")["selected-row"] == 1; }, 3000)
                 && ui.pointerClick ("renameButton"))
                ui.waitForShowing ("name-box-editor", 3000);

        if (! ui.showing ("name-box-editor"))
        {
            EXPECT_TRUE (showProgramScreen ("5-MapNameMissing"));
            FAIL() << "no name box for the new map: rows " << (int) ui.state ("listBox")["rows"]
                   << ", selected row " << (int) ui.state ("listBox")["selected-row"];
        }

        answerNameBox (ui, "Live", "5-MapName");
        if (testing::Test::HasFatalFailure())
            return;
        ASSERT_TRUE (velunor::test::clickPointerAt (secondRow, { 1, 2, {} }));
        ASSERT_TRUE (ui.waitUntil ([&] { return ui.text ("ControllerMapsButton") == "Live"; })) << ui.text ("ControllerMapsButton");
        EXPECT_TRUE (showProgramScreen ("5-Maps"));
        // A click beside the call-out closes it (the side panel's map list has buttons of the
        // same names).
        const auto callOut = ui.screenBounds ("createbutton");
        ASSERT_TRUE (velunor::test::clickPointerAt ({ callOut.getX() + 150, callOut.getBottom() + 200 }));
        ASSERT_TRUE (ui.waitUntil ([&] { return ui.screenBounds ("createbutton") != callOut; }));
        ASSERT_TRUE (ui.pointerClick ("closeButton"));
        ASSERT_TRUE (ui.waitUntil ([&] { return ! ui.showing ("NewFaderButton"); }));

        ASSERT_TRUE (selectChain (ui, "Band")) << ui.text ("selected-processor-name");

        // Quick assign: the fader moves, the chain's output gain knob turns one notch.
        const auto gainBefore = ui.text ("labelOutputGainValue");
        ASSERT_TRUE (ui.command ("0x101400"));
        ASSERT_TRUE ((bool) ui.playIntoDesk ("B0 07 50")["success"]);
        const auto knob = ui.screenBounds ("outputGainSlider");
        ASSERT_TRUE (velunor::test::movePointerTo (knob.getCentre()));
        ASSERT_TRUE (velunor::test::runXdotool ({ "click", "4" }));
        ASSERT_TRUE (ui.waitUntil ([&] { return ui.text ("labelOutputGainValue") != gainBefore; })) << gainBefore;
        EXPECT_TRUE (showProgramScreen ("5-QuickAssign"));
        ASSERT_TRUE (ui.command ("0x101400"));

        // The CC now moves the gain: down, then up, each shown on the knob's value and on Band's
        // output meter (which falls below a quarter of where it stood at about 0 dB, then comes
        // back at least that high at +12 dB).
        const auto meterAtUnity = outputMeterPixels (ui, "Band");
        struct Move { const char* bytes; std::function<bool (int)> meterFollows; };
        const Move moves[] = { { "B0 07 00", [&] (int lit) { return lit * 4 < meterAtUnity; } },
                               { "B0 07 7F", [&] (int lit) { return lit >= meterAtUnity; } } };
        juce::StringArray shown;

        for (const auto& move : moves)
        {
            const auto before = ui.text ("labelOutputGainValue");
            ASSERT_TRUE ((bool) ui.playIntoDesk (move.bytes)["success"]);
            EXPECT_TRUE (ui.waitUntil ([&] { return ui.text ("labelOutputGainValue") != before; })) << move.bytes << " left the gain at " << before;
            EXPECT_TRUE (ui.waitUntil ([&] { return move.meterFollows (outputMeterPixels (ui, "Band")); }))
                << move.bytes << ": the meter lit " << outputMeterPixels (ui, "Band") << " pixels, at about 0 dB " << meterAtUnity;
            shown.add (ui.text ("labelOutputGainValue") + " (meter " + juce::String (outputMeterPixels (ui, "Band")) + " pixels)");
            EXPECT_TRUE (showProgramScreen (juce::String ("5-Gain-") + juce::String (move.bytes).getLastCharacters (2)));
        }

        std::cout << "[ gain     ] CC 7 at 0 and 127: " << shown.joinIntoString (", ") << ", at about 0 dB the meter lit "
                  << meterAtUnity << " pixels" << std::endl;
    }

    /** Selects a chain by a click on its name in the chain view (the bypass button's row is 29
        pixels below the name, the head box 132 wide from 27 left of the button). */
    bool selectChain (ShowWindows& ui, const juce::String& chain)
    {
        if (! ui.key ("F5") || ! ui.waitForShowing ("chain-bypass-button-" + chain, 10000))
            return false;

        const auto bypass = ui.screenBounds ("chain-bypass-button-" + chain);
        return velunor::test::clickPointerAt ({ bypass.getX() - 27 + 66, bypass.getY() - 29 + 8 })
               && ui.waitUntil ([&] { return ui.text ("selected-processor-name") == chain; });
    }

    /** How many pixels of a chain's output meter (on its head box, right of the buttons, under
        the isolate button) are lit orange in the chain view. */
    int outputMeterPixels (ShowWindows& ui, const juce::String& chain)
    {
        const auto view = ui.picture ("chain-view");
        const auto head = ui.screenBounds ("chain-bypass-button-" + chain).getPosition() - juce::Point<int> (27, 29)
                          - ui.screenBounds ("chain-view").getPosition();
        int lit = 0;

        for (int y = head.y + 60; y < head.y + 110; ++y)
            for (int x = head.x + 107; x < head.x + 128; ++x)
                if (view.getBounds().contains (x, y))
                {
                    const auto pixel = view.getPixelAt (x, y);
                    lit += pixel.getRed() > 150 && pixel.getBlue() < 100 ? 1 : 0;
                }

        return lit;
    }

    /** The processor that a click on a chain's box selects, as the selected-processor bar
        names it. */
    juce::String processorInBox (ShowWindows& ui, const juce::String& chain, int index)
    {
        const auto box = ui.screenBounds ("chain-plugin-box-" + chain + "-" + juce::String (index));
        const auto before = ui.text ("selected-processor-name");

        if (box.isEmpty() || ! velunor::test::clickPointerAt (box.getPosition() + juce::Point<int> (40, 22)))
            return "(no box)";

        ui.waitUntil ([&] { return ui.text ("selected-processor-name") != before; }, 3000);
        return ui.text ("selected-processor-name");
    }

    /** What the global-snapshot filter of a snapshot shows, a letter a row: "r" recalled, "h"
        held back, "?" neither. */
    juce::String globalSnapshotFilterRows (ShowWindows& ui, const juce::String& name)
    {
        const juce::uint32 heldBack = 0xffff097a, recalled = 0xff99eb3f;

        if (! ui.waitForShowing ("global-snapshot-filter-" + name) || ! ui.pointerClick ("global-snapshot-filter-" + name)
            || ! ui.waitForShowing ("pluginFilter"))
            return "(no filter)";

        juce::String rows;
        ui.waitUntil ([&]
                      {
                          const auto filter = ui.picture ("pluginFilter");
                          rows.clear();

                          for (int row = 0; row < 6; ++row)
                              rows << (showProgramRowShows (filter, row, recalled) ? "r" : showProgramRowShows (filter, row, heldBack) ? "h" : "?");

                          return ! rows.containsChar ('?');
                      });

        // The functions: a group of them partly recalled ("p") is painted orange.
        const auto functions = ui.picture ("filterTree");
        rows << ", functions ";

        for (int row = 0; row < 19; ++row)
            rows << (showProgramRowShows (functions, row, recalled) ? "r" : showProgramRowShows (functions, row, heldBack) ? "h" : "p");

        ui.key ("escape", "pluginFilter");
        ui.waitUntil ([&] { return ! ui.showing ("pluginFilter"); });
        return rows;
    }

    /** Lines of the show table for group 3 and the list FX, read while the show's list window is
        open: the cue-list cue's command and target, the group's MIDI and timecode triggers, the
        list's settings (name, timecode triggers, the timecode reader's input), then FX's window
        (opened from the panel's second row) with its rows; FX's window is closed again. */
    void addGroupThreeAndFxRows (ShowWindows& ui, juce::StringArray& table)
    {
        ui.pointerClick ("cue-row-Fire Cue");
        ui.waitForShowing ("cmbCommand");
        table.add ("cue-list cue: " + ui.text ("cmbCommand") + ", list " + ui.text ("cmbList") + ", cue " + ui.text ("cmbCue"));

        ui.pointerClick ("cue-row-Cue 3");
        ui.waitUntil ([&] { return clickCueEditorTab (ui, "Triggers"); });
        ui.waitForShowing ("midiTriggerEnable");
        const auto onOff = [&] (const juce::String& id) { return juce::String ((bool) ui.state (id)["toggled"] ? "on" : "off"); };
        table.add ("group 3's MIDI trigger: " + onOff ("midiTriggerEnable") + ", " + ui.text ("messageLabel") + " from " + ui.text ("cmbDevice"));
        table.add ("group 3's timecode trigger: " + onOff ("tcTriggerEnable") + ", " + ui.text ("tcTriggerTime"));

        ui.pointerClick ("settingsButton");
        ui.waitForShowing ("timecodeEnableToggle");
        table.add ("list settings: " + ui.text ("nameEditor") + ", Enable Timecode Triggers " + onOff ("timecodeEnableToggle")
                   + ", timecode input " + (ui.screenBounds ("timecodeInputPatch").contains (ui.screenBounds ("0")) ? ui.text ("0") : "(no row)"));
        closeCallOut (ui, "cue-list-settings");

        const auto lists = ui.screenBounds ("cueListBox");
        velunor::test::clickPointerAt ({ lists.getRight() - 40, lists.getY() + 22 + 11 }, { 1, 2, {} });
        ui.waitUntil ([&] { return ui.text ("cue-list-window") == "FX"; });
        table.add ("second cue list window: " + ui.text ("cue-list-window"));
        table.add ("FX's rows: " + rowsTopToBottom (ui, { "Cue 1", "Verse" }));
        EXPECT_TRUE (showProgramScreen ("6-FxList"));

        const auto window = ui.screenBounds ("cue-list-window");
        velunor::test::clickPointerAt ({ window.getRight() - 18, window.getY() + 12 });
        ui.waitUntil ([&] { return ui.text ("cue-list-window") != "FX"; });
    }

    /** The names of the showing rows among these cues, top to bottom, joined with commas. */
    juce::String rowsTopToBottom (ShowWindows& ui, const juce::StringArray& cueNames)
    {
        std::vector<std::pair<int, juce::String>> rows;

        for (const auto& name : cueNames)
            if (ui.showing ("cue-row-" + name))
                rows.emplace_back (ui.screenBounds ("cue-row-" + name).getY(), name);

        std::sort (rows.begin(), rows.end());
        juce::StringArray names;

        for (const auto& row : rows)
            names.add (row.second);

        return names.joinIntoString (", ");
    }

    /** The show as its windows show it, a line for each thing the user built: the processors
        in the chain boxes, Room's bypass, the EQ's snapshots, the global snapshots and their
        filters, the active controller map, Band's output gain and what the desk's CC 7 does to
        it, the cue list's rows and its cues' settings, the patch grid's connections. Which snapshot is active is no part of a show:
        a plug-in's list starts with none, and opening a project recalls its stored global
        state, then leaves no global snapshot active. */
    juce::StringArray showTable (ShowWindows& ui, const juce::String& oscillator)
    {
        juce::StringArray table;
        table.add ("project: " + ui.text ("project-name-label"));

        ui.key ("F5");
        ui.waitForShowing ("chain-plugin-box-Band-1", 10000);

        for (const juce::String chain : { "Band", "Room" })
        {
            juce::StringArray processors;

            for (int i = 1; ui.exists ("chain-plugin-box-" + chain + "-" + juce::String (i)); ++i)
                processors.add (processorInBox (ui, chain, i));

            table.add ("chain " + chain + ": " + processors.joinIntoString (", "));
        }

        table.add (juce::String ("Room bypassed: ") + ((bool) ui.state ("chain-bypass-button-Room")["toggled"] ? "yes" : "no"));
        processorInBox (ui, "Band", 1);
        juce::StringArray snapshots;

        for (int row = 0; ui.exists ("plugin-snapshot-row-" + juce::String (row)); ++row)
            snapshots.add (ui.text ("plugin-snapshot-row-" + juce::String (row)));

        table.add ("3 Band EQ's snapshots: " + snapshots.joinIntoString (", "));

        for (const juce::String name : { "Verse", "Chorus" })
            table.add ("global snapshot " + name + "'s filter: " + globalSnapshotFilterRows (ui, name));

        // The controller: the active map, Band's output gain, and where a CC 7 from the desk
        // moves it (the fader learned it, the map binds it to the gain).
        table.add ("controller map: " + ui.text ("controller-map-label"));
        selectChain (ui, "Band");
        const auto gain = ui.text ("labelOutputGainValue");
        table.add ("Band's output gain: " + gain);
        const auto played = ui.playIntoDesk ("B0 07 40");
        ui.waitUntil ([&] { return ui.text ("labelOutputGainValue") != gain; });
        table.add ("Band's output gain after CC 7 at 64 from the desk: " + ((bool) played["success"] ? ui.text ("labelOutputGainValue") : played["error"].toString()));

        // The cue list, opened by a double click on its row in the Cue Lists panel: its rows top
        // to bottom, the gain cue's processor and mute, the snapshot cue's fade.
        const auto lists = ui.screenBounds ("cueListBox");
        velunor::test::clickPointerAt ({ lists.getRight() - 40, lists.getY() + 11 }, { 1, 2, {} });
        ui.waitForShowing ("cue-tree");
        table.add ("cue list window: " + ui.text ("cue-list-window"));
        table.add ("cue rows: " + rowsTopToBottom (ui, { "Cue", "Plugin Snapshot Action", "Change Plugin Gain", "Cue 2", "Tempo Change Action", "Send Midi Data", "Chorus" }));
        ui.pointerClick ("cue-row-Change Plugin Gain");
        ui.waitForShowing ("gain-cue-processor");
        table.add ("gain cue: " + ui.text ("gain-cue-processor") + ((bool) ui.state ("gain-cue-mute")["toggled"] ? ", muted" : ", not muted"));
        ui.pointerClick ("cue-row-Plugin Snapshot Action");
        ui.waitUntil ([&] { return ui.click ("cue-editor-tab-Cue") && ui.text ("editName") == "Plugin Snapshot Action"; });
        table.add ("snapshot cue's fade: " + ui.text ("editFadeTime"));
        ui.pointerClick ("cue-row-Change Plugin Gain");
        ui.waitUntil ([&] { return ui.click ("cue-editor-tab-Cue") && ui.text ("editName") == "Change Plugin Gain"; });
        table.add ("gain cue's pre-wait: " + ui.text ("editPreWait"));

        for (const juce::String group : { "Cue", "Cue 2" })
        {
            ui.pointerClick ("cue-row-" + group);
            ui.waitUntil ([&] { return ui.click ("cue-editor-tab-Cue") && ui.text ("editName") == group; });
            table.add ("group " + group + "'s number: " + ui.text ("editCueNumber"));
        }

        ui.pointerClick ("settingsButton");
        ui.waitForShowing ("numberEditor");
        table.add ("list number: " + ui.text ("numberEditor"));
        closeCallOut (ui, "cue-list-settings");
        ui.pointerClick ("cue-row-Tempo Change Action");
        ui.waitForShowing ("tempo-cue-editTempo");
        table.add ("tempo cue: " + ui.text ("tempo-cue-editTempo") + " in " + ui.text ("tempo-cue-editTimeSignUpper") + "/"
                   + ui.text ("tempo-cue-editTimeSignLower"));
        ui.pointerClick ("cue-row-Send Midi Data");
        ui.waitForShowing ("midiDataEditor");
        table.add ("MIDI send cue: " + ui.text ("comboCommandType") + ", " + ui.text ("midiDataEditor").toUpperCase());
        addOutputRows (ui, table);
        addGroupThreeAndFxRows (ui, table);

        const auto window = ui.screenBounds ("cue-list-window");
        velunor::test::clickPointerAt ({ window.getRight() - 18, window.getY() + 12 });
        ui.waitUntil ([&] { return ! ui.showing ("cue-tree"); });

        ui.key ("F7");
        ui.waitForShowing ("patch-grid-source-Audio Cues", 10000);

        for (const auto& c : showCables (oscillator))
            table.add ("patched " + c.source + " " + juce::String (c.sourceChannel + 1) + " -> " + c.destination + " "
                       + juce::String (c.destinationChannel + 1) + ": " + (isPatched (ui, c.source, c.sourceChannel, c.destination, c.destinationChannel) ? "yes" : "no"));

        return table;
    }

    /** The table's rows for the show's outputs, read from the cue pages of the open list: the
        audio cue's file and out point, the OSC send cue's message and destination with the
        destination's host and port (its row clicked in "Edit Destinations"), the MIDI send
        cue's output. */
    void addOutputRows (ShowWindows& ui, juce::StringArray& table)
    {
        ui.pointerClick ("cue-row-" + juce::String (toneName));
        ui.waitForShowing ("audio-cue-file-path");
        table.add ("audio cue: " + ui.text ("audio-cue-file-path") + ", out point " + ui.text ("audio-cue-end-time"));

        ui.pointerClick (oscCueRow());
        ui.waitForShowing ("osc-cue-message");
        table.add ("OSC send cue: " + ui.text ("osc-cue-message") + " to " + ui.text ("osc-cue-destination"));

        juce::String destination = "(no destination editor)";

        if (ui.pointerClick ("osc-cue-edit-destinations") && ui.waitForShowing ("osc-destination-list"))
        {
            const auto list = ui.screenBounds ("osc-destination-list");
            velunor::test::clickPointerAt ({ list.getX() + 60, list.getY() + 11 });
            ui.waitUntil ([&] { return ui.text ("osc-destination-port").isNotEmpty(); });
            destination = ui.text ("osc-destination-name") + " at " + ui.text ("osc-destination-ip") + ":" + ui.text ("osc-destination-port");
            ui.key ("escape", "osc-destination-list");
            ui.waitUntil ([&] { return ! ui.exists ("osc-destination-list"); });
        }

        table.add ("OSC destination: " + destination);

        ui.pointerClick ("cue-row-Send Midi Data");
        ui.waitForShowing ("midi-send-output");
        table.add ("MIDI send cue's output: " + ui.text ("midi-send-output"));
    }

    /** Step 6: the show saved with Ctrl+S (the save chooser answered through the test port), the
        program quit with Ctrl+Q and started again, the show opened from "Recent Projects" in the
        Project menu (the real pointer and keys); the table of the show is the same as before. */
    void saveQuitAndReopen (ShowProgram& program, ShowWindows& ui, const juce::String& oscillator)
    {
        const auto showFile = program.home.getChildFile ("Show.rack2");
        ASSERT_TRUE ((bool) ui.port.send ("ChooseFile", TestPortClient::args ({ { "path", showFile.getFullPathName() } }))["success"]);
        ASSERT_TRUE (ui.key ("ctrl + S"));
        ASSERT_TRUE (ui.waitUntil ([&] { return showFile.existsAsFile() && ui.text ("project-name-label") == "Show"; }))
            << ui.text ("project-name-label");
        EXPECT_TRUE (showProgramScreen ("6-Saved"));

        const auto before = showTable (ui, oscillator);
        std::cout << "[ show     ]\n  " << before.joinIntoString ("\n  ") << std::endl;
        EXPECT_FALSE (before.joinIntoString ("\n").contains ("(no")) << "the table could not be read";
        ASSERT_TRUE (ui.key ("ctrl + Q"));
        ASSERT_EQ (program.runner.waitForExit (30000), 0);

        // It starts again ready to be the primary of a pair on this host (step 8): its own id,
        // discovery and sync ports and the pair's key; redundancy stays off until its window
        // switches it on.
        ASSERT_TRUE (pair.choosePorts()) << "no four free ports in a row";
        ASSERT_TRUE (RedundantPairOnOneHost::addSettings (program.settingsFile(), pair.primarySettings()));
        ASSERT_TRUE (RedundantPairOnOneHost::writeKey (program.appData()));

        livePort = std::make_unique<TestPortClient>();
        ASSERT_TRUE (program.start (*livePort));
        ShowWindows reopened { *livePort };
        ASSERT_TRUE (reopened.waitForShowing ("project-name-label"));
        EXPECT_TRUE (showProgramScreen ("6-Restarted"));

        // Project (the first menu of the bar), down to "Recent Projects", into it: its first
        // entry is the show.
        const auto bar = reopened.screenBounds ("menu-bar");
        ASSERT_FALSE (bar.isEmpty());
        ASSERT_TRUE (velunor::test::clickPointerAt ({ bar.getX() + 20, bar.getCentreY() }));
        ASSERT_TRUE (velunor::test::runXdotool ({ "key", "--delay", "100", "Down", "Down", "Down", "Down", "Right" }));
        juce::Thread::sleep (300);
        EXPECT_TRUE (showProgramScreen ("6-RecentProjects"));
        ASSERT_TRUE (velunor::test::runXdotool ({ "key", "Return" }));
        ASSERT_TRUE (reopened.waitUntil ([&] { return reopened.text ("project-name-label") == "Show"; }, 60000))
            << reopened.text ("project-name-label");

        const auto after = showTable (reopened, oscillator);
        EXPECT_EQ (after, before) << "after:\n  " << after.joinIntoString ("\n  ");
        EXPECT_TRUE (showProgramScreen ("6-Reopened"));
    }

    /** The live view (F6) with "Show" chosen under "Active Cue List:" (an opened project's live
        view shows no list until one is chosen). */
    void showTheListLive (ShowWindows& ui)
    {
        ASSERT_TRUE (ui.key ("F6"));
        ASSERT_TRUE (ui.waitForShowing ("comboList"));
        ASSERT_TRUE (chooseByKeys (ui, "comboList", [] (auto& t) { return t == "Show"; })) << ui.text ("comboList");
    }

    /** Step 7: the show run from an OSC desk on loopback, in the live view in Show Mode, heard by
        a JACK client on the program's outputs: GO from the desk fires group 1 (the EQ's fade,
        then Room muted: silence on outputs 1-2), "/Cue/Recall" of list 1, cue 2 fires group 2
        (the tempo); the desk is told the active cue (by its number) each time. */
    void runTheShowFromTheDesk (ShowWindows& ui)
    {
        velunor::test::OscPeer desk;
        const auto controlPort = showProgramFreeUdpPort();
        ASSERT_GT (controlPort, 0);

        // "OSC Control Options" from the Controllers menu: the desk's address and ports, enabled.
        ASSERT_TRUE (ui.command ("0x100503"));
        ASSERT_TRUE (ui.waitForShowing ("osc-control-enable"));

        for (auto [field, typed] : { std::pair<const char*, juce::String> { "osc-control-address", "127.0.0.1" },
                                     { "osc-control-input-port", juce::String (controlPort) },
                                     { "osc-control-output-port", juce::String (desk.getPort()) } })
        {
            ASSERT_TRUE (ui.typeInto (field, typed));
            ASSERT_TRUE (ui.key ("return", field));
        }

        if (! (bool) ui.state ("osc-control-enable")["toggled"])
        {
            ASSERT_TRUE (ui.pointerClick ("osc-control-enable"));
        }

        ASSERT_TRUE (ui.waitUntil ([&] { return ui.text ("osc-control-status").contains ("Input connected"); }))
            << ui.text ("osc-control-status");
        EXPECT_TRUE (showProgramScreen ("7-OscControl"));
        ASSERT_TRUE (ui.click ("osc-control-ok"));
        ASSERT_TRUE (ui.waitUntil ([&] { return ! ui.exists ("osc-control-enable"); }));

        // The live view in Show Mode, the list armed.
        showTheListLive (ui);
        if (testing::Test::HasFatalFailure())
            return;

        ASSERT_TRUE (ui.waitForShowing ("showModeButton"));

        if (ui.text ("showModeButton") != "Show Mode")
        {
            ASSERT_TRUE (ui.pointerClick ("showModeButton"));
        }

        ASSERT_TRUE (ui.waitUntil ([&] { return ui.text ("showModeButton") == "Show Mode"; })) << ui.text ("showModeButton");
        ASSERT_TRUE ((bool) ui.state ("armButton")["toggled"]) << "the show's list is not the armed one";
        EXPECT_TRUE (showProgramScreen ("7-LiveView"));

        // A JACK client listens to outputs 1 and 2 (their power together: Ping Pong Pan moves
        // the tone from side to side).
        velunor::test::JackToneClient ears ("Show Ears", 1000.0, 0.0f, 60.0);
        ASSERT_TRUE (ears.isOpen()) << ears.getError();
        ASSERT_TRUE (ears.connect (ears.findPort ("^Velunor 2[^:]*:out_1$"), ears.findPort ("^Show Ears:rec_1$")));
        ASSERT_TRUE (ears.connect (ears.findPort ("^Velunor 2[^:]*:out_2$"), ears.findPort ("^Show Ears:rec_2$")));
        ears.startRecording();

        // Another listens to output 3, where the audio cues play.
        velunor::test::JackToneClient cueEars ("Show Cue Ears", 1000.0, 0.0f, 60.0);
        ASSERT_TRUE (cueEars.isOpen()) << cueEars.getError();
        ASSERT_TRUE (cueEars.connect (cueEars.findPort ("^Velunor 2[^:]*:out_3$"), cueEars.findPort ("^Show Cue Ears:rec_1$")));
        cueEars.startRecording();
        ASSERT_TRUE (ui.waitUntil ([&] { return ears.getNumRecorded() > 9600 && cueEars.getNumRecorded() > 9600; }));
        EXPECT_GT (showProgramRecentLevel (ears, 0) + showProgramRecentLevel (ears, 1), 0.01f)
            << "the oscillator is not heard on outputs 1-2 before the show starts";
        EXPECT_LT (showProgramRecentLevel (cueEars, 0), 1.0e-4f) << "output 3 is not silent before the show starts";

        // GO from the desk ("/Cue/Recall" without arguments): group 1. The EQ fades from "Warm"
        // to "Bright" over half a second (its mids down: the oscillator's tone falls), and a
        // second after GO the gain cue mutes Room: silence.
        const auto beforeGo = ears.getNumRecorded();
        const auto goMs = juce::Time::getMillisecondCounterHiRes();
        ASSERT_TRUE (desk.send (controlPort, juce::OSCMessage ("/Cue/Recall")));
        EXPECT_TRUE (ui.waitUntil ([&] { return showProgramOscTexts (desk, "/CueLists/ActiveCue").contains ("1"); }));
        std::cout << "[ desk     ] active cue: " << showProgramOscTexts (desk, "/CueLists/ActiveCue").joinIntoString (" | ") << std::endl;
        toneHeardOnOutput3 (ui, cueEars);
        EXPECT_TRUE (ui.waitUntil ([&] { return showProgramRecentLevel (ears, 0) + showProgramRecentLevel (ears, 1) < 1.0e-4f; }))
            << "outputs 1-2 still at " << showProgramRecentLevel (ears, 0) << ", " << showProgramRecentLevel (ears, 1) << " after the gain cue";
        EXPECT_TRUE (showProgramScreen ("7-Group1"));
        const auto levelsFrom = beforeGo - 4800;
        expectTheFadeThenSilence (showProgramLevelsDb (ears, levelsFrom),
                                  [&] (size_t level) { return ears.getRecordedSampleTimeMs (levelsFrom + (int) level * 960) - goMs; });

        // "/Cue/Recall" of list 1, cue 2: group 2, its tempo cue.
        ASSERT_TRUE (desk.send (controlPort, juce::OSCMessage ("/Cue/Recall", (juce::int32) 1, (juce::int32) 2)));
        EXPECT_TRUE (ui.waitUntil ([&] { return showProgramOscTexts (desk, "/CueLists/ActiveCue").contains ("2"); }));
        std::cout << "[ desk     ] active cue: " << showProgramOscTexts (desk, "/CueLists/ActiveCue").joinIntoString (" | ") << std::endl;
        EXPECT_TRUE (ui.waitUntil ([&] { return ui.text ("tempo-label").contains ("98.5"); })) << ui.text ("tempo-label");
        oscAndMidiSent (ui);
        EXPECT_TRUE (showProgramScreen ("7-Group2"));
    }

    /** What outputs 1 and 2 carried from 100 ms before GO on (levels in dB, 20 ms apart): a fall
        of some dB that is a fade of about half a second, not a step (10 % to 90 % of it in dB
        within 0.15 to 0.9 s), a lower level, and silence about a second after GO. The level
        wobbles slowly by a dB or two (Ping Pong Pan's sweep, which can draw the fall out by a few
        hundred milliseconds), so the levels before and after the fade are means: of the 100 ms
        before GO, and of 0.6 to 0.9 s after it. When the silence came is judged by the clock
        (msAfterGo: when the level's first sample was recorded), as the program times the gain
        cue's pre-wait: a loaded JACK server can deliver a second of audio late. */
    static void expectTheFadeThenSilence (const std::vector<float>& levels, const std::function<double (size_t)>& msAfterGo)
    {
        juce::StringArray trace;

        for (size_t i = 0; i < levels.size() && i < 120; i += 2)
            trace.add (juce::String (levels[i], 1));

        const auto traced = "outputs 1-2 every 40 ms from 100 ms before GO (dB): " + trace.joinIntoString (" ");
        std::cout << "[ ears     ] " << traced << std::endl;

        constexpr size_t go = 5, windowMs = 20;
        const auto silentAt = (size_t) std::distance (levels.begin(), std::find_if (levels.begin(), levels.end(), [] (float db) { return db < -80.0f; }));
        ASSERT_LT (silentAt, levels.size()) << "no silence: " << traced;
        const auto silentMs = msAfterGo (silentAt);
        const auto samplesMs = (double) ((silentAt - juce::jmin (silentAt, go)) * windowMs);
        ASSERT_GE (silentMs, 920.0) << "silence came " << silentMs << " ms after GO (" << samplesMs << " ms of samples): " << traced;
        EXPECT_LE (silentMs, 1300.0) << "silence came " << silentMs << " ms after GO (" << samplesMs << " ms of samples): " << traced;

        const auto mean = [&] (size_t from, size_t to) { return std::accumulate (levels.begin() + (std::ptrdiff_t) from, levels.begin() + (std::ptrdiff_t) to, 0.0f) / (float) (to - from); };
        const auto before = mean (0, go), after = mean (go + 30, go + 45);
        const auto drop = before - after;
        ASSERT_GT (drop, 6.0f) << "the fade is not heard: " << traced;

        const auto passes = [&] (float fraction)
        {
            const auto threshold = before - fraction * drop;
            return (size_t) std::distance (levels.begin(), std::find_if (levels.begin(), levels.end(), [&] (float db) { return db < threshold; }));
        };

        const auto fadeStart = passes (0.1f), fadeEnd = passes (0.9f);
        EXPECT_TRUE (fadeEnd - fadeStart >= 150 / windowMs && fadeEnd - fadeStart <= 900 / windowMs)
            << "10 % to 90 % of the fade took " << (fadeEnd - fadeStart) * windowMs << " ms: " << traced;
    }

    /** Whether the row of the cue shows it current or running (lit blue) in the picture of it. */
    bool cueRowLitBlue (ShowWindows& ui, const juce::String& cueName)
    {
        const auto row = ui.picture ("cue-row-" + cueName);
        int count = 0;

        for (int y = 0; y < row.getHeight(); ++y)
            for (int x = 0; x < row.getWidth(); ++x)
            {
                const auto pixel = row.getPixelAt (x, y);
                count += pixel.getBlue() > 200 && pixel.getRed() < 100 && pixel.getGreen() > 150 ? 1 : 0;
            }

        return count > 200;
    }

    /** Step 7, group 3 from its triggers, in the live view: the learned note played into the test
        input fires group 3 (its row turns current) and with it FX's group (the global snapshot
        "Verse" becomes the active one); "Chorus" is recalled by hand from its row in the panel
        (a double click); then a JACK client plays LTC from 00:00:03:00 to 00:00:06:24 into the
        program's first input, which the list's settings patched into the timecode reader: at
        00:00:05:00 group 3 fires again, and "Verse" with it. */
    void fireGroupThreeFromNoteAndTimecode (ShowWindows& ui)
    {
        showTheListLive (ui);
        if (testing::Test::HasFatalFailure())
            return;

        ASSERT_TRUE (ui.waitForShowing ("cue-row-Cue 3"));
        EXPECT_FALSE (cueRowLitBlue (ui, "Cue 3")) << "group 3 is lit before its note";
        std::cout << "[ group 3  ] before: active global snapshot \"" << ui.text ("active-snapshot-label") << "\"" << std::endl;
        ASSERT_NE (ui.text ("active-snapshot-label"), "Verse");

        ASSERT_TRUE ((bool) ui.playIntoDesk ("90 3E 64")["success"]);
        ASSERT_TRUE ((bool) ui.playIntoDesk ("80 3E 00")["success"]);
        EXPECT_TRUE (ui.waitUntil ([&] { return cueRowLitBlue (ui, "Cue 3"); })) << "group 3 is not shown fired after its note";
        EXPECT_TRUE (ui.waitUntil ([&] { return ui.text ("active-snapshot-label") == "Verse"; }))
            << "FX's group did not fire: the active global snapshot is \"" << ui.text ("active-snapshot-label") << "\"";
        EXPECT_TRUE (showProgramScreen ("7-Group3FromNote"));

        // "Chorus" by hand, by its name in the panel.
        ASSERT_TRUE (ui.waitForShowing ("global-snapshot-filter-Chorus"));
        const auto chorus = ui.screenBounds ("global-snapshot-filter-Chorus");
        ASSERT_TRUE (velunor::test::clickPointerAt (chorus.getPosition() + juce::Point<int> (-60, chorus.getHeight() / 2), { 1, 2, {} }));
        ASSERT_TRUE (ui.waitUntil ([&] { return ui.text ("active-snapshot-label") == "Chorus"; })) << ui.text ("active-snapshot-label");

        // The code: two seconds of it before the trigger's time, so that the reader has locked on
        // whenever JACK has settled the new client in.
        constexpr int framesPerSecond = 25;
        const velunor::test::LtcTestSignal ltc (framesPerSecond, velunor::test::JackServer::sampleRate, { 0, 0, 3, 0 }, 4 * framesPerSecond);
        velunor::test::JackToneClient player ("Show Timecode", ltc.samples, 10.0);
        ASSERT_TRUE (player.isOpen()) << player.getError();
        ASSERT_TRUE (player.connect (player.findPort ("^Show Timecode:tone_1$"), player.findPort ("^Velunor 2[^:]*:in_1$")));
        player.startPlaying();

        EXPECT_TRUE (ui.waitUntil ([&] { return ui.text ("active-snapshot-label") == "Verse"; }, 15000))
            << "the timecode did not fire group 3: the active global snapshot is \"" << ui.text ("active-snapshot-label")
            << "\" after " << player.getNumPlayed() << " of " << ltc.samples.size() << " samples of the code";
        std::cout << "[ group 3  ] fired by timecode after " << (double) player.getNumPlayed() / velunor::test::JackServer::sampleRate << " s of code from 00:00:03:00" << std::endl;
        EXPECT_TRUE (cueRowLitBlue (ui, "Cue 3"));
        EXPECT_TRUE (showProgramScreen ("7-Group3FromTimecode"));
        ASSERT_TRUE (ui.waitUntil ([&] { return player.getNumPlayed() >= (int) ltc.samples.size(); }, 15000));
    }

    /** Group 1's audio cue plays the tone on outputs 3-4: what the client listening to output 3
        hears rises well above silence (the tone's RMS is about 0.18). */
    void toneHeardOnOutput3 (ShowWindows& ui, const velunor::test::JackToneClient& cueEars)
    {
        EXPECT_TRUE (ui.waitUntil ([&] { return showProgramRecentLevel (cueEars, 0) > 0.05f; }))
            << "output 3 at " << showProgramRecentLevel (cueEars, 0) << " after group 1's audio cue";
        std::cout << "[ tone     ] output 3 at " << showProgramRecentLevel (cueEars, 0) << " RMS" << std::endl;
    }

    /** Group 2's OSC send cue reached the lighting desk with its address and argument, and its
        MIDI send cue wrote its system exclusive bytes to the test output. */
    void oscAndMidiSent (ShowWindows& ui)
    {
        EXPECT_TRUE (ui.waitUntil ([&] { return showProgramOscTexts (lightingDesk, oscCueAddress).contains (oscCueArgument); }))
            << "the lighting desk heard " << showProgramOscTexts (lightingDesk, oscCueAddress).size() << " messages to " << oscCueAddress << ": "
            << showProgramOscTexts (lightingDesk, oscCueAddress).joinIntoString (" | ");

        const auto writtenToTestOut = [&]
        {
            const auto read = ui.port.send ("ReadTestMidi", TestPortClient::args ({ { "port", "Velunor Test Out 1" } }));
            juce::StringArray messages;

            if (const auto* written = read["messages"].getArray())
                for (const auto& bytes : *written)
                    messages.add (bytes.toString().removeCharacters (" "));

            return messages;
        };

        EXPECT_TRUE (ui.waitUntil ([&] { return writtenToTestOut().contains ("F07E7F0901F7"); }))
            << "\"Velunor Test Out 1\" got: " << writtenToTestOut().joinIntoString (" | ");
    }

    /** The redundancy state as the options window words it, without its lead-in. */
    static juce::String redundancyStatus (const ShowWindows& ui)
    {
        return ui.text ("redStatus").fromFirstOccurrenceOf ("System is running as ", false, false);
    }

    /** "Redundancy Options" from the menu, redundancy switched on and the role clicked. */
    static void switchOnRedundancyAs (const ShowWindows& ui, const char* roleButton)
    {
        ASSERT_TRUE (ui.command ("0x100533"));
        ASSERT_TRUE (ui.waitForShowing ("redEnable"));

        if (! (bool) ui.state ("redEnable")["toggled"])
        {
            ASSERT_TRUE (ui.click ("redEnable"));
        }

        ASSERT_TRUE (ui.waitUntil ([&] { return (bool) ui.state (roleButton)["enabled"]; }));
        ASSERT_TRUE (ui.click (roleButton));
    }

    /** The options window of the program closes with Escape. */
    static void closeRedundancyOptions (const ShowWindows& ui)
    {
        ASSERT_TRUE (ui.key ("escape", "redStatus"));
        ASSERT_TRUE (ui.waitUntil ([&] { return ! ui.exists ("redStatus"); }));
    }

    /** Step 8: a second program on this host, with the plug-ins the primary knows, is made the
        show's backup in its "Redundancy Options", and the primary chooses it in its own; the
        backup receives the show, its tempo follows the primary's (one set from the desk too),
        and a JACK client listens to its first output. The primary is stopped mid-show
        (SIGSTOP): the backup's bar shows "Backup Take Over" within 5 s. The backup mirrors the
        next cue of the primary's list, never a fire (a recall or a trigger fires a cue without
        moving the next cue), so GO in its live view fires the cue the primary's GO would have
        fired, whichever was fired last; its output carries the show. Woken (SIGCONT), the
        primary shows the take-over in its window, and "Resync Backup" pairs them again: the
        backup mirrors the primary's next cue once more. */
    void takeOverByTheBackup (ShowProgram& primaryProgram, ShowWindows& primary)
    {
        // The backup: a program of its own on this host with the pair's ports and key, knowing
        // the plug-ins the primary scanned, LSP's notice seen, quitting without the save question.
        backup = std::make_unique<ShowProgram>();
        ShowProgram::writeProperties (backup->settingsFile(), { { "CreatePluginThumnails", "0" }, { "ShowSaveDialogOnClose", "0" } });
        ASSERT_TRUE (RedundantPairOnOneHost::addSettings (backup->settingsFile(), pair.backupSettings()));
        ASSERT_TRUE (RedundantPairOnOneHost::writeKey (backup->appData()));
        ASSERT_TRUE (primaryProgram.appData().getChildFile ("PluginsX64.xml").copyFileTo (backup->appData().getChildFile ("PluginsX64.xml")));
        const auto lspConfig = ".config/lsp-plugins/lsp-plugins.cfg";
        ASSERT_TRUE (backup->home.getChildFile (lspConfig).getParentDirectory().createDirectory());
        ASSERT_TRUE (primaryProgram.home.getChildFile (lspConfig).copyFileTo (backup->home.getChildFile (lspConfig)));

        backupPort = std::make_unique<TestPortClient>();
        ASSERT_TRUE (backup->start (*backupPort)) << backup->output().loadFileAsString();
        ShowWindows backupUi { *backupPort };
        ASSERT_TRUE (backupUi.waitForShowing ("project-name-label"));
        const auto ownTempo = backupUi.text ("tempo-label");

        switchOnRedundancyAs (backupUi, "redBackup");
        if (HasFatalFailure())
            return;
        ASSERT_TRUE (backupUi.waitUntil ([&] { return redundancyStatus (backupUi) == "idle backup, waiting for primary"; }))
            << redundancyStatus (backupUi);
        EXPECT_TRUE (showProgramScreen ("8-BackupWaiting"));
        closeRedundancyOptions (backupUi);
        if (HasFatalFailure())
            return;

        // The primary: its role, then the backup from its box once discovery hears it (the
        // arrow key chooses it).
        switchOnRedundancyAs (primary, "redPrimary");
        if (HasFatalFailure())
            return;
        ASSERT_TRUE (primary.waitForShowing ("redBackupBox")) << redundancyStatus (primary);
        ASSERT_TRUE (primary.waitUntil ([&]
        {
            primary.key ("cursor down", "redBackupBox");
            return redundancyStatus (primary).startsWith ("primary machine, backup")
                || redundancyStatus (primary).startsWith ("primary machine with backup on");
        }, 20000)) << redundancyStatus (primary);
        ASSERT_TRUE (primary.waitUntil ([&] { return redundancyStatus (primary).startsWith ("primary machine with backup on"); }, 20000))
            << redundancyStatus (primary) << "\n" << primary.text ("redDiagnostics");
        ASSERT_TRUE (backupUi.waitUntil ([&] { return backupUi.text ("redundancy-status-label") == "Backup Syncing"; }, 15000))
            << backupUi.text ("redundancy-status-label");
        EXPECT_TRUE (showProgramScreen ("8-Paired"));
        closeRedundancyOptions (primary);
        if (HasFatalFailure())
            return;

        // The show follows: the backup hosts the primary's plug-ins, its list stands where the
        // primary's stands, it fired nothing, and its tempo is the primary's.
        const auto plugins = primary.port.send ("PluginCount")["plugincount"].toString();
        EXPECT_TRUE (backupUi.waitUntil ([&] { return backupUi.port.send ("PluginCount")["plugincount"].toString() == plugins; }))
            << "the backup hosts " << backupUi.port.send ("PluginCount")["plugincount"].toString() << " plug-ins, the primary " << plugins;
        const auto nextOnPrimary = primary.text ("next-cue-label");
        const auto firedLastOnPrimary = primary.text ("active-cue-label");
        std::cout << "[ pair     ] the primary's next cue \"" << nextOnPrimary << "\", fired last \"" << firedLastOnPrimary << "\"" << std::endl;
        ASSERT_TRUE (nextOnPrimary.isNotEmpty()) << "mid-show the primary's list has a next cue";
        EXPECT_TRUE (backupUi.waitUntil ([&] { return backupUi.text ("next-cue-label") == nextOnPrimary; }))
            << "the backup's next cue: " << backupUi.text ("next-cue-label");
        EXPECT_TRUE (backupUi.text ("active-cue-label").isEmpty()) << "the backup fired " << backupUi.text ("active-cue-label");
        const auto primaryTempo = primary.text ("tempo-label");
        EXPECT_TRUE (backupUi.waitUntil ([&] { return backupUi.text ("tempo-label") == primaryTempo; }))
            << "the backup's tempo: " << backupUi.text ("tempo-label") << ", the primary's " << primaryTempo << " (the backup's own: " << ownTempo << ")";

        // A tempo set from the desk on the primary (its remote control's port as its "OSC Control
        // Options" show it) reaches the backup with the primary's next sends.
        ASSERT_TRUE (primary.command ("0x100503"));
        ASSERT_TRUE (primary.waitForShowing ("osc-control-input-port"));
        const auto controlPort = primary.text ("osc-control-input-port").getIntValue();
        ASSERT_TRUE (primary.click ("osc-control-ok"));
        ASSERT_TRUE (primary.waitUntil ([&] { return ! primary.exists ("osc-control-input-port"); }));
        const juce::String deskTempo = primaryTempo.startsWith ("101.5") ? "102.5" : "101.5";
        velunor::test::OscPeer desk;
        ASSERT_TRUE (desk.send (controlPort, juce::OSCMessage ("/Transport/Tempo", deskTempo.getFloatValue())));
        ASSERT_TRUE (primary.waitUntil ([&] { return primary.text ("tempo-label").startsWith (deskTempo); }))
            << "the desk's tempo on the primary: " << primary.text ("tempo-label");
        const auto tempoSet = juce::Time::getMillisecondCounter();
        EXPECT_TRUE (backupUi.waitUntil ([&] { return backupUi.text ("tempo-label").startsWith (deskTempo); }, 10000))
            << "the backup's tempo: " << backupUi.text ("tempo-label");
        measureStep ("tempoReachedBackup", tempoSet);

        // The backup's live view, where its GO is; a JACK client on its first output (opened
        // while both programs run: a client that opens waits on every client of the server).
        showTheListLive (backupUi);
        if (HasFatalFailure())
            return;
        velunor::test::JackToneClient ears ("Backup Ears", 1000.0, 0.0f, 180.0);
        ASSERT_TRUE (ears.isOpen()) << ears.getError();
        const auto backupOut = ears.findPort ("^Velunor 2-[^:]+:out_1$");
        ASSERT_TRUE (backupOut.isNotEmpty()) << "no JACK client of a second program";
        ASSERT_TRUE (ears.connect (backupOut, ears.findPort ("^Backup Ears:rec_1$")));
        ears.startRecording();
        ASSERT_TRUE (backupUi.waitUntil ([&] { return ears.getNumRecorded() > 9600; }));
        std::cout << "[ pair     ] the backup's " << backupOut << " at " << showProgramRecentLevel (ears, 0) << " before the stop" << std::endl;

        // The primary stops mid-show; it is woken on every way out of this step.
        struct Stopped
        {
            velunor::test::ChildProcessRunner& runner;
            bool stopped = false;
            ~Stopped()   { if (stopped) runner.sendSignal (SIGCONT); }
        } stop { primaryProgram.runner };

        const auto stoppedAt = juce::Time::getMillisecondCounter();
        primaryProgram.runner.sendSignal (SIGSTOP);
        stop.stopped = true;
        const auto tookOver = backupUi.waitUntil ([&] { return backupUi.text ("redundancy-status-label") == "Backup Take Over"; }, 20000);
        const auto takeOverSeconds = showProgramSecondsSince (stoppedAt);
        measureStep ("takeOver", stoppedAt);
        ASSERT_TRUE (tookOver) << "the backup's bar: " << backupUi.text ("redundancy-status-label");
        EXPECT_LE (takeOverSeconds, 5.0);
        EXPECT_TRUE (showProgramScreen ("8-TakeOver"));

        // GO in the backup's live view fires the cue its list mirrored: the primary's next cue.
        ASSERT_EQ (backupUi.text ("next-cue-label"), nextOnPrimary);
        const auto recordedAtGo = ears.getNumRecorded();
        ASSERT_TRUE (backupUi.click ("goButton"));
        EXPECT_TRUE (backupUi.waitUntil ([&] { return backupUi.text ("active-cue-label") == nextOnPrimary; }))
            << "GO on the backup fired \"" << backupUi.text ("active-cue-label") << "\", the primary's next cue is \"" << nextOnPrimary
            << "\" (fired last: \"" << firedLastOnPrimary << "\")";
        EXPECT_NE (backupUi.text ("next-cue-label"), nextOnPrimary) << "the backup's list did not move on";

        // Its output carries the show while the primary stands still.
        EXPECT_TRUE (backupUi.waitUntil ([&] { return ears.getNumRecorded() > recordedAtGo + 24000
                                                      && showProgramRecentLevel (ears, 0) > 0.01f; }))
            << "after GO the JACK client heard " << ears.getNumRecorded() - recordedAtGo << " samples of the backup, the last at "
            << showProgramRecentLevel (ears, 0);
        std::cout << "[ pair     ] the backup's " << backupOut << " at " << showProgramRecentLevel (ears, 0) << " after its GO" << std::endl;
        EXPECT_TRUE (showProgramScreen ("8-GoOnTheBackup"));

        // Woken, the primary shows the take-over in its window; "Resync Backup" takes the backup
        // back, which then mirrors the primary's list again.
        primaryProgram.runner.sendSignal (SIGCONT);
        stop.stopped = false;
        ASSERT_TRUE (primary.command ("0x100533"));
        ASSERT_TRUE (primary.waitForShowing ("redResync"));
        EXPECT_TRUE (primary.waitUntil ([&] { return redundancyStatus (primary).endsWith ("has taken over (resync needed)"); }))
            << redundancyStatus (primary);
        ASSERT_TRUE (primary.waitUntil ([&] { return primary.text ("redResync") == "Resync Backup"; })) << primary.text ("redResync");
        EXPECT_TRUE (showProgramScreen ("8-PrimaryWoken"));
        ASSERT_TRUE (primary.click ("redResync"));
        EXPECT_TRUE (primary.waitUntil ([&] { return redundancyStatus (primary).startsWith ("primary machine with backup on"); }))
            << redundancyStatus (primary) << "\n" << primary.text ("redDiagnostics");
        EXPECT_TRUE (backupUi.waitUntil ([&] { return backupUi.text ("redundancy-status-label") == "Backup Syncing"; }))
            << backupUi.text ("redundancy-status-label") << "\n" << primary.text ("redDiagnostics");
        EXPECT_TRUE (backupUi.waitUntil ([&] { return backupUi.text ("next-cue-label") == nextOnPrimary; }))
            << "the backup's next cue: " << backupUi.text ("next-cue-label") << ", the primary's " << primary.text ("next-cue-label");
        EXPECT_TRUE (showProgramScreen ("8-Resynced"));
        closeRedundancyOptions (primary);
    }

    /** The backup of step 8 quits in order with Ctrl+Q. */
    void quitTheBackup()
    {
        ASSERT_NE (backup, nullptr);
        ShowWindows ui { *backupPort };
        ASSERT_TRUE (ui.key ("ctrl + Q"));
        EXPECT_EQ (backup->runner.waitForExit (30000), 0) << backup->output().loadFileAsString();
    }

    /** The program quits in order with Ctrl+Q. */
    void quitInOrder (ShowProgram& program, ShowWindows& ui)
    {
        ASSERT_TRUE (ui.key ("ctrl + Q"));
        EXPECT_EQ (program.runner.waitForExit (30000), 0) << program.output().loadFileAsString();
    }

    /** The test port of the program started again in step 6. */
    std::unique_ptr<TestPortClient> livePort;

    /** The lighting desk that the show's OSC send cue talks to: a receiver on a free loopback
        port, from the cue's making in step 4 until the show runs in step 7. */
    velunor::test::OscPeer lightingDesk;
    static constexpr const char* oscCueAddress = "/Lights/Scene";
    static constexpr const char* oscCueArgument = "42";

    /** The OSC send cue's message as its page shows it, and its row (named after the address). */
    static juce::String oscCueText()   { return juce::String (oscCueAddress) + " " + oscCueArgument; }
    static juce::String oscCueRow()    { return "cue-row-OSC: " + juce::String (oscCueAddress); }

    /** The tone the show's audio cue plays (its name, which the cue takes, and length). */
    static constexpr const char* toneName = "ShowTone";
    static constexpr double toneSeconds = 8.0;

    /** The ports of the redundant pair on this host (step 8), chosen in step 6. */
    RedundantPairOnOneHost pair;

    /** The backup of step 8 and its test port. */
    std::unique_ptr<ShowProgram> backup;
    std::unique_ptr<TestPortClient> backupPort;
};

TEST_F (GuiShowProgramOnJack, AShowBuiltThroughTheWindows)
{
    ShowProgram program;

    // What a new user's machine holds after the first start's questions: plug-in images are not
    // made; LSP's update notice was seen; quitting does not ask to save. VST2 plug-ins are
    // scanned in the default folders (Debian's); the fixture VST3s are in the build folder,
    // which the user adds for VST3.
    ShowProgram::writeProperties (program.appData().getChildFile ("settings.xml"), { { "CreatePluginThumnails", "0" }, { "ShowSaveDialogOnClose", "0" } });
    ShowProgram::writeProperties (program.appData().getChildFile ("PluginsX64.xml"),
                                  { { "lastPluginScanPath_VST3", TestPlugins::vst3Folder().getFullPathName() } });
    const auto lspConfig = program.home.getChildFile (".config/lsp-plugins/lsp-plugins.cfg");
    ASSERT_TRUE (lspConfig.getParentDirectory().createDirectory());
    ASSERT_TRUE (lspConfig.replaceWithText ("lsp_plugins_version = \"1.2.5\"\n"));

    TestPortClient port;
    ASSERT_TRUE (program.start (port)) << program.output().loadFileAsString();
    ShowWindows ui { port };
    ASSERT_TRUE (ui.waitForShowing ("project-name-label"));

    const auto oscillator = showProgramPluginName (juce::File ("/usr/lib/vst/lsp-plugins/oscillator-mono.so"));
    ASSERT_TRUE (oscillator.isNotEmpty());

    const auto buildBandAndRoom = [&]
    {
        // A fatal failure ends the step at once: each call below needs the one before.
        const std::function<void()> parts[] = {
            [&] { ASSERT_TRUE (ui.key ("F5")); },
            [&] { addChain (ui, "Band"); },
            [&] { addToChain (ui, "Band", 0, "3 Band EQ", "3 Band EQ"); },
            [&] { addToChain (ui, "Band", 1, "Ping Pong", "Ping Pong Pan"); },
            [&] { addChain (ui, "Room"); },
            [&] { addToChain (ui, "Room", 0, "Dragonfly Room", "Dragonfly Room Reverb"); },
            [&] { EXPECT_TRUE (showProgramScreen ("2-Chains")); },
            [&] { addStandalone (ui, "Oscillator Mono", oscillator); },
            [&] { routeInThePatchGrid (ui, oscillator); },
            [&] { storeEqSnapshots (ui); },
        };

        for (const auto& part : parts)
            if (part(); HasFatalFailure())
                return;
    };

    const struct { const char* trace; const char* measure; std::function<void()> run; } steps[] = {
        { "step 1: options and scan",                                   "step1", [&] { optionsAndScan (ui); } },
        { "step 2: chains and a stand-alone plug-in from the chooser",  "step2", buildBandAndRoom },
        { "step 3: global snapshots",                                   "step3", [&] { storeGlobalSnapshots (ui); } },
        { "step 4: the cue list",                                       "step4", [&] { buildCueList (ui); } },
        { "step 4: an audio cue, an OSC send cue, the MIDI send's output", "step4_outputs", [&] { addAudioOscAndMidiOutputs (ui, program.home); } },
        { "step 4: the list and its groups numbered",                   "step4_numbers", [&] { numberTheShow (ui); } },
        { "step 4: group 3's triggers and the list FX",                 "step4_group3", [&] { addGroupThreeAndFx (ui); } },
        { "step 4: the cue list's window closed",                       "step4_close", [&] { closeCueListWindow (ui); } },
        { "step 5: a controller, a fader learned and mapped",           "step5", [&] { controllerAndMap (ui); } },
        { "step 6: saved, quit, reopened from Recent Projects",         "step6", [&] { saveQuitAndReopen (program, ui, oscillator); } },
        { "step 7: the show run from the desk",                         "step7", [&] { ShowWindows live { *livePort }; runTheShowFromTheDesk (live); } },
        { "step 7: group 3 from the learned note and from timecode",    "step7_group3", [&] { ShowWindows live { *livePort }; fireGroupThreeFromNoteAndTimecode (live); } },
        { "step 8: the backup takes over a stopped primary",            "step8", [&] { ShowWindows live { *livePort }; takeOverByTheBackup (program, live); } },
        { "the program quits",                                          "quit",  [&] { ShowWindows live { *livePort }; quitInOrder (program, live); } },
        { "the backup quits",                                           "quit_backup", [&] { quitTheBackup(); } },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.trace);
        const auto started = juce::Time::getMillisecondCounter();
        step.run();

        if (HasFatalFailure())
            return;

        measureStep (step.measure, started);
    }
}
