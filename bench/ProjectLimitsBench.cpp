// What a damaged or hostile project costs to load: the parts a stored tree can make arbitrarily
// large, each loaded from a crafted block and, in the same run, from an ordinary one of the same
// shape (the baseline). "x_baseline" is the ratio of the medians; the hostile block is cut to the
// program's limits (or only its used part is read), so the ratio stays near the ratio of what is
// loaded, whatever the stored size.
//
// - MIDI setup: 10000 input entries that all ask for the same device id (each needs a free one),
//   against 16 entries.
// - Controllers: 10000 controllers and a map of 10000 assignments, against 16 and 16.
// - Channel mask: a project's active-input set of 32 MiB, against one of 32 bytes.
// - Chains: 2000 empty chains stored (256 are made), against 20 (per stored chain: "x_per_chain").
// - Key mappings: 20000 keys for one command in "KeyCommands.xml", against 20.
//
// Run: velunor_bench --benchmark_filter=ProjectLimits
#include <benchmark/benchmark.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include "app/CommandTable.h"
#include "control/ControllerManager.h"
#include "control/ControllerMap.h"
#include "control/MidiHandler.h"
#include "control/MidiInputPort.h"
#include "control/MidiOutputPort.h"
#include "control/MidiPorts.h"
#include "engine/AudioCore.h"
#include "engine/ChainManager.h"
#include "engine/ProcessorChain.h"
#include "engine/Router.h"
#include "model/DataModule.h"
#include "model/ProcessorManager.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

namespace
{
    using LimitsBenchClock = std::chrono::steady_clock;

    /** A machine without MIDI ports: the stored port names are simply not found. */
    class LimitsBenchNoPorts final : public MidiPorts
    {
    public:
        juce::StringArray getInputNames() override    { return {}; }
        juce::StringArray getOutputNames() override   { return {}; }
        std::unique_ptr<MidiInputPort> openInput (int, juce::MidiInputCallback&) override   { return nullptr; }
        std::unique_ptr<MidiOutputPort> openOutput (int) override                          { return nullptr; }
    };

    // Returns the median time of work in milliseconds, so that one slow run doesn't shift the
    // result as it would a mean. Each run is timed on its own and the sorted middle element is
    // taken: index 2 of 5 runs, index 1 of 3, the upper of the two middle ones for an even count.
    // runs must be at least 1, since an empty vector has no middle element.
    double limitsBenchMedianMs (int runs, const std::function<void()>& prepare, const std::function<void()>& work)
    {
        std::vector<double> times;

        for (int i = 0; i < runs; ++i)
        {
            // Runs before the clock starts, so the cost of undoing the previous run's load stays
            // out of the measured time.
            prepare();
            const auto start = LimitsBenchClock::now();
            work();
            times.push_back (std::chrono::duration<double, std::milli> (LimitsBenchClock::now() - start).count());
        }

        std::sort (times.begin(), times.end());
        return times[times.size() / 2];
    }

    // Writes the counters by name, so a second call on the same state replaces the figures of the
    // first. A baseline too short for the clock to see gives a ratio of 0 instead of a division by
    // zero.
    void limitsBenchReport (benchmark::State& state, double hostileMs, double baselineMs)
    {
        state.counters["hostile_ms"] = hostileMs;
        state.counters["baseline_ms"] = baselineMs;
        state.counters["x_baseline"] = baselineMs > 0.0 ? hostileMs / baselineMs : 0.0;
    }

    //==============================================================================
    juce::ValueTree limitsBenchMidiSetup (int numInputs)
    {
        juce::ValueTree setup ("MidiDevices"), inputs ("MidiInputDevices");

        // Only the label differs between entries ("In 0", "In 1" and so on); id, name and index
        // are the same for all. With numInputs 0 the loop adds nothing and the setup has two empty
        // lists, which the benchmark uses to clear the handler.
        for (int i = 0; i < numInputs; ++i)
            inputs.appendChild (juce::ValueTree ("InputDevice", { { "ID", 10 }, { "HWname", "Keys" }, { "HWindex", 0 },
                                                                  { "UserLabel", "In " + juce::String (i) }, { "Enabled", true } }), nullptr);

        setup.appendChild (inputs, nullptr);
        setup.appendChild (juce::ValueTree ("MidiOutputDevices"), nullptr);
        return setup;
    }

    void BM_ProjectLimitsMidiSetup (benchmark::State& state)
    {
        // Declared before the handler, which is built on a reference to it, and therefore
        // destroyed after it.
        AudioEngine::Router router;
        MidiHandler handler (router, std::make_shared<LimitsBenchNoPorts>());
        const auto hostile = limitsBenchMidiSetup (10000), baseline = limitsBenchMidiSetup (16);
        // Clearing goes through the same load call, with a setup that has no entries. It is passed
        // as the prepare step, so it isn't timed.
        const auto clear = [&] { handler.loadDeviceSetup (limitsBenchMidiSetup (0), false); };

        for (auto _ : state)
        {
            // Both measurements are taken in the same pass with the same prepare step, so the size
            // of the setup is the only thing that differs between them.
            const auto h = limitsBenchMedianMs (5, clear, [&] { handler.loadDeviceSetup (hostile, false); });
            const auto b = limitsBenchMedianMs (5, clear, [&] { handler.loadDeviceSetup (baseline, false); });
            limitsBenchReport (state, h, b);
        }

        state.counters["devices_loaded"] = handler.getInputDeviceList().getNumDevices();
    }

    //==============================================================================
    juce::ValueTree limitsBenchControllers (int numControllers, int numAssignments, const juce::String& target)
    {
        // The outer block and the list inside it have the same type name; the maps are a second
        // child beside that list. The nullptr passed to each appendChild means that no undo
        // manager records the change.
        juce::ValueTree block ("HardwareControllers"), list ("HardwareControllers"), maps ("HardwareCtrlMaps");

        for (int i = 0; i < numControllers; ++i)
        {
            // The uIDs run from 1000 upwards without a gap. The assignments below rely on this to
            // name a controller by its position.
            juce::ValueTree controller ("HardwareController", { { "ControllerType", "Midi Controller" },
                                                                { "ControllerName", "C" + juce::String (i) },
                                                                { "uID", 1000 + i } });
            juce::ValueTree controls ("Controls");
            controls.appendChild (juce::ValueTree ("HardwareControl", { { "Name", "Fader" }, { "id", 1 } }), nullptr);
            controller.appendChild (controls, nullptr);
            list.appendChild (controller, nullptr);
        }

        juce::ValueTree map ("HardwareCtrlMap", { { "Name", "Map" } }), assignments ("Assignments");

        // Assignments go round the controllers: with 16 controllers, assignment 15 names uID 1015
        // and a 17th would name 1000 again. jmax keeps the modulo from dividing by zero when there
        // are no controllers. ControllerId 1 is the id of the one control each controller has, and
        // ParameterId i makes every assignment different although all share one target.
        for (int i = 0; i < numAssignments; ++i)
            assignments.appendChild (juce::ValueTree ("Assignment", { { "ParentControllerId", 1000 + i % juce::jmax (1, numControllers) },
                                                                      { "ControllerId", 1 }, { "ControllableId", target },
                                                                      { "ParameterId", i } }), nullptr);

        map.appendChild (assignments, nullptr);
        maps.appendChild (map, nullptr);
        block.appendChild (list, nullptr);
        block.appendChild (maps, nullptr);
        return block;
    }

    void BM_ProjectLimitsControllers (benchmark::State& state)
    {
        DataModule::Ptr model { new DataModule (AppContext {}) };
        auto& manager = *model->getControllerManager();

        // The assignments' target: a chain.
        auto& chains = *model->getProcessorManager()->getChainManager();
        ProcessorChain::ChainSettings settings;
        settings.chainName = "Target";
        settings.busesLayout.inputBuses.add (juce::AudioChannelSet::stereo());
        settings.busesLayout.outputBuses.add (juce::AudioChannelSet::stereo());
        chains.addChainsFromSettings (settings);
        // Read before the blocks are built, because the id is written into every assignment.
        const auto target = chains.getChain (0)->getControllableId();

        const auto hostile = limitsBenchControllers (10000, 10000, target), baseline = limitsBenchControllers (16, 16, target);
        const auto clear = [&] { manager.loadState ({}); };

        for (auto _ : state)
        {
            const auto h = limitsBenchMedianMs (3, clear, [&] { manager.loadState (hostile); });
            const auto b = limitsBenchMedianMs (3, clear, [&] { manager.loadState (baseline); });
            limitsBenchReport (state, h, b);
        }

        // The timed passes end with the baseline, so the large block is loaded once more, untimed.
        // The two counters below then show how many of its 10000 controllers and 10000 assignments
        // were kept.
        manager.loadState (hostile);
        state.counters["controllers_loaded"] = manager.getNumControllers();
        // The first map is looked up only if there is one; otherwise the count is 0.
        state.counters["assignments_loaded"] = manager.getNumMaps() > 0 ? manager.getMap (0)->getNumAssignments() : 0;
        // The assignments are cleared while the chain they point to still exists; the chain is
        // removed after them.
        manager.loadState ({});
        chains.removeAllChains();
    }

    //==============================================================================
    juce::ValueTree limitsBenchHardwareBlock (size_t maskBytes)
    {
        // Every bit is set, so no part of the mask is empty: 32 bytes ask for 256 channels, 32 MiB
        // for 268435456. The same mask is used for inputs and outputs.
        juce::MemoryBlock mask (maskBytes);
        mask.fillWith (0xff);
        juce::ValueTree hardware ("AudioMidiHardware");
        hardware.appendChild (juce::ValueTree ("IOdeviceProperties", { { "ActiveInputChannels", mask },
                                                                       { "ActiveOutputChannels", mask } }), nullptr);
        return hardware;
    }

    void BM_ProjectLimitsChannelMask (benchmark::State& state)
    {
        DataModule::Ptr model { new DataModule (AppContext {}) };
        auto& core = *model->getAudioCore();
        const auto hostile = limitsBenchHardwareBlock (32 * 1024 * 1024), baseline = limitsBenchHardwareBlock (32);

        for (auto _ : state)
        {
            // There is no prepare step here: each run restores over the state that the run before
            // left.
            const auto h = limitsBenchMedianMs (5, [] {}, [&] { core.restoreIODeviceProperties (hostile, false, true); });
            const auto b = limitsBenchMedianMs (5, [] {}, [&] { core.restoreIODeviceProperties (baseline, false, true); });
            limitsBenchReport (state, h, b);
        }
    }

    //==============================================================================
    juce::ValueTree limitsBenchChains (ChainManager& chains, int count)
    {
        // Builds the stored tree by making chains and letting storeChains write them, so its
        // layout is the program's own. The manager is emptied first, so that only the new chains
        // are stored, and again afterwards, so the caller gets it back without chains.
        chains.removeAllChains();

        ProcessorChain::ChainSettings settings;
        settings.chainName = "Bus";
        settings.numberOfChains = count;
        settings.busesLayout.inputBuses.add (juce::AudioChannelSet::stereo());
        settings.busesLayout.outputBuses.add (juce::AudioChannelSet::stereo());
        chains.addChainsFromSettings (settings);

        juce::ValueTree stored ("Chains");
        chains.storeChains (stored);
        chains.removeAllChains();
        return stored;
    }

    void BM_ProjectLimitsChains (benchmark::State& state)
    {
        DataModule::Ptr model { new DataModule (AppContext {}) };
        auto& chains = *model->getProcessorManager()->getChainManager();
        const auto hostile = limitsBenchChains (chains, 2000), baseline = limitsBenchChains (chains, 20);
        // Besides removing the chains, this runs the message loop for 1 ms, so that messages
        // already posted can be handled here and not inside the next timed restore. It has to be
        // called on the message thread.
        const auto clear = [&] { chains.removeAllChains(); juce::MessageManager::getInstance()->runDispatchLoopUntil (1); };

        for (auto _ : state)
        {
            const auto h = limitsBenchMedianMs (3, clear, [&] { chains.restoreChains (hostile, nullptr); });
            const auto b = limitsBenchMedianMs (3, clear, [&] { chains.restoreChains (baseline, nullptr); });
            limitsBenchReport (state, h, b);
            // Divides each time by the number of chains stored, not by the number made. For
            // example, 50 ms against 4 ms is 0.025 ms against 0.2 ms per stored chain, a ratio of
            // 0.125, while x_baseline shows 12.5.
            state.counters["x_per_chain"] = b > 0.0 ? (h / 2000.0) / (b / 20.0) : 0.0;
        }

        // The last restore leaves its chains in the manager; they are removed while the model
        // still exists.
        chains.removeAllChains();
    }

    //==============================================================================
    juce::File limitsBenchKeyFile (int numKeys)
    {
        juce::XmlElement root ("KEYMAPPINGS");
        // In JUCE's key mapping format this marks the entries as changes to the default keys, not
        // as the full set.
        root.setAttribute ("basedOnDefaults", true);

        for (int i = 0; i < numKeys; ++i)
        {
            auto* entry = root.createNewChildElement ("MAPPING");
            entry->setAttribute ("commandId", juce::String::toHexString ((int) CommandIDs::keyboardShortcuts));
            // JUCE reads "#" followed by hex digits as a raw key code. Counting up from 0x10000
            // gives each entry its own key, from "ctrl + #10000" to "ctrl + #14e1f" for 20000
            // keys, so no entry is a duplicate of another.
            entry->setAttribute ("key", "ctrl + #" + juce::String::toHexString (0x10000 + i));
        }

        // Each call gets a new file name, so the large and the small file can exist side by side.
        // The caller has to delete the file.
        const auto file = juce::File::createTempFile ("KeyCommands.xml");
        root.writeTo (file);
        return file;
    }

    /** The main commands, so that the key mappings know them. */
    class LimitsBenchCommands final : public juce::ApplicationCommandTarget
    {
    public:
        juce::ApplicationCommandTarget* getNextCommandTarget() override   { return nullptr; }
        void getAllCommands (juce::Array<juce::CommandID>& commands) override   { commands.addArray (getMainCommandIds()); }
        void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info) override   { fillCommandInfo (id, info); }
        bool perform (const InvocationInfo&) override   { return true; }
    };

    void BM_ProjectLimitsKeyMappings (benchmark::State& state)
    {
        juce::ApplicationCommandManager manager;
        LimitsBenchCommands target;
        // JUCE asks the target for its command ids and their details during this call, so it has
        // to come before the first restore.
        manager.registerAllCommandsForTarget (&target);
        const auto hostile = limitsBenchKeyFile (20000), baseline = limitsBenchKeyFile (20);
        auto& keys = *manager.getKeyMappings();

        for (auto _ : state)
        {
            // The restore is given the file and not a parsed tree, so reading and parsing the XML
            // are part of the measured time.
            const auto h = limitsBenchMedianMs (3, [] {}, [&] { restoreKeyMappings (keys, hostile); });
            const auto b = limitsBenchMedianMs (3, [] {}, [&] { restoreKeyMappings (keys, baseline); });
            limitsBenchReport (state, h, b);
        }

        hostile.deleteFile();
        baseline.deleteFile();
    }
}

// One iteration is enough because the body repeats the loads and takes the medians itself. The
// time the library prints covers the whole body, including both sizes and the untimed clearing, so
// the counters are the figures to read. This holds for all five registrations, whose names share
// the prefix that the filter selects.
BENCHMARK (BM_ProjectLimitsMidiSetup)->Name ("ProjectLimits MIDI setup 10000 entries vs 16")->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_ProjectLimitsControllers)->Name ("ProjectLimits controllers and assignments 10000 vs 16")->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_ProjectLimitsChannelMask)->Name ("ProjectLimits channel mask 32 MiB vs 32 bytes")->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_ProjectLimitsChains)->Name ("ProjectLimits chains 2000 vs 20")->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_ProjectLimitsKeyMappings)->Name ("ProjectLimits key mappings 20000 for one command vs 20")->Iterations (1)->Unit (benchmark::kMillisecond);
