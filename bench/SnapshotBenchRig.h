/*
 * Builds an in-memory model of a fixed, known size, so that benchmarks can time work over many
 * parameters without loading external plug-ins. Constructing SnapshotBenchRig registers
 * SnapshotBenchFormat and its description with the model's catalogue, then fills and prepares one
 * chain after another. The registration has to come first, because each plug-in is requested by
 * that description. The state shared between threads is the parameters' atomics, which
 * setAllParameters writes and processBlock reads.
 */
#pragma once

// The rig of the global-snapshot benchmarks: the model with 64 chains of 8 in-process plug-ins
// of 32 parameters each (16384 parameters), made through the program's own catalogue with a
// plug-in format of the benchmarks' own, so that the figures are the program's and not a
// plug-in's.
#include <juce_audio_processors/juce_audio_processors.h>

#include "engine/ChainManager.h"
#include "engine/ProcessorChain.h"
#include "model/DataModule.h"
#include "model/PluginContainer.h"
#include "model/PlainProcessor.h"
#include "model/PluginTypeManager.h"
#include "model/ProcessorManager.h"

#include <atomic>
#include <memory>
#include <vector>

namespace velunor::bench
{
    constexpr int benchChains = 64;
    constexpr int benchPluginsPerChain = 8;
    constexpr int benchParameters = 32;
    // At 48000 Hz a block of 256 samples lasts about 5.33 ms.
    constexpr int benchBlockSize = 256;
    constexpr double benchSampleRate = 48000.0;

    /** One plain parameter from 0 to 1, kept in an atomic as a plug-in's own would be. */
    class SnapshotBenchParameter final : public juce::AudioPluginInstance::HostedParameter
    {
    public:
        // Index 0 gives "p0" and index 31 gives "p31". The IDs are unique only within one plug-in,
        // since every instance uses the same 32.
        explicit SnapshotBenchParameter (int index) : id ("p" + juce::String (index)) {}

        juce::String getParameterID() const override   { return id; }
        float getValue() const override                { return value.load(); }
        // Stores the value unclamped and tells no listeners.
        void setValue (float newValue) override        { value.store (newValue); }
        float getDefaultValue() const override         { return 0.5f; }
        juce::String getName (int) const override      { return id; }
        juce::String getLabel() const override         { return {}; }
        float getValueForText (const juce::String& text) const override   { return text.getFloatValue(); }

    private:
        juce::String id;
        // Has to match getDefaultValue, so that a new parameter starts at its reported default.
        std::atomic<float> value { 0.5f };
    };

    /** A stereo plug-in with 32 float parameters that applies the first as a gain. */
    class SnapshotBenchPlugin final : public PlainProcessor<juce::AudioPluginInstance>
    {
    public:
        SnapshotBenchPlugin()
            : PlainProcessor (BusesProperties().withInput ("In", juce::AudioChannelSet::stereo(), true)
                                              .withOutput ("Out", juce::AudioChannelSet::stereo(), true))
        {
            // The order of adding fixes each parameter's index, and processBlock relies on index 0
            // being the gain.
            for (int i = 0; i < benchParameters; ++i)
                addHostedParameter (std::make_unique<SnapshotBenchParameter> (i));
        }

        const juce::String getName() const override   { return "Snapshot Bench"; }

        void fillInPluginDescription (juce::PluginDescription& d) const override
        {
            d.name = d.descriptiveName = "Snapshot Bench";
            // JUCE picks the format for a description by this name and the identifier below, so
            // they must agree with SnapshotBenchFormat's getName and
            // fileMightContainThisPluginType.
            d.pluginFormatName = "SnapshotBench";
            d.fileOrIdentifier = "snapshot-bench";
            d.uniqueId = d.deprecatedUid = 4242;
            d.numInputChannels = d.numOutputChannels = 2;
            d.category = "Effect";
        }

        void prepareToPlay (double, int) override {}

        using juce::AudioProcessor::processBlock;

        // The using declaration above keeps the double-precision overload visible, which this
        // override would otherwise hide.
        void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override   // audio thread: no locks, no allocation
        {
            // The gain is read once per block, so a change made during a block is heard from the
            // next one. At the default of 0.5 each plug-in halves the signal. The unchecked access
            // needs benchParameters to be at least 1.
            buffer.applyGain (getParameters().getUnchecked (0)->getValue());
        }

        bool isBusesLayoutSupported (const BusesLayout&) const override   { return true; }
    };

    /** The format that makes them, registered with the model's plug-in catalogue. */
    class SnapshotBenchFormat final : public juce::AudioPluginFormat
    {
    public:
        // Fills the description from a temporary plug-in, so the catalogue entry and the instances
        // cannot differ. Each call also builds that plug-in's 32 parameters.
        static juce::PluginDescription type()
        {
            juce::PluginDescription d;
            SnapshotBenchPlugin().fillInPluginDescription (d);
            return d;
        }

        juce::String getName() const override   { return "SnapshotBench"; }

        void findAllTypesForFile (juce::OwnedArray<juce::PluginDescription>& results, const juce::String& id) override
        {
            if (id == "snapshot-bench")
                results.add (new juce::PluginDescription (type()));
        }

        bool fileMightContainThisPluginType (const juce::String& id) override   { return id == "snapshot-bench"; }
        juce::String getNameOfPluginFromIdentifier (const juce::String& id) override   { return id; }
        bool pluginNeedsRescanning (const juce::PluginDescription&) override   { return false; }
        bool doesPluginStillExist (const juce::PluginDescription&) override   { return true; }
        bool canScanForPlugins() const override   { return false; }
        bool isTrivialToScan() const override   { return true; }
        juce::StringArray searchPathsForPlugins (const juce::FileSearchPath&, bool, bool) override   { return {}; }
        juce::FileSearchPath getDefaultLocationsToSearch() override   { return {}; }

    private:
        // Calls back before returning, with an empty error text. Rate and block size are ignored
        // here, as the plug-in keeps nothing that depends on them.
        void createPluginInstance (const juce::PluginDescription&, double, int, PluginCreationCallback callback) override
        {
            callback (std::make_unique<SnapshotBenchPlugin>(), {});
        }

        // False is right because creation never waits for the message loop; with true, JUCE would
        // refuse synchronous creation on the message thread.
        bool requiresUnblockedMessageThreadDuringCreation (const juce::PluginDescription&) const override   { return false; }
    };

    /** The rig: the model with 64 chains of 8 bench plug-ins, prepared for rendering. */
    struct SnapshotBenchRig
    {
        SnapshotBenchRig()
        {
            auto& catalogue = *model->getPluginTypeManager();
            // The format manager takes ownership of the raw pointer.
            catalogue.getFormatManager().addFormat (new SnapshotBenchFormat());
            catalogue.getKnownPluginList().addType (SnapshotBenchFormat::type());

            auto& chains = *model->getProcessorManager()->getChainManager();

            for (int c = 0; c < benchChains; ++c)
            {
                auto chain = chains.createChain ("Chain " + juce::String (c + 1), false, {}, false, nullptr);

                // A plug-in that could not be created is skipped without an error, leaving the
                // chain shorter; numParameters() shows the shortfall.
                for (int p = 0; p < benchPluginsPerChain; ++p)
                    if (auto plugin = model->getProcessorManager()->createPlugin (SnapshotBenchFormat::type(), 0, chain.get(), false))
                        chain->insertPlugin (plugin, -1);

                // Runs after the inserts, so the chain is prepared with its plug-ins already in
                // place.
                chain->prepareToPlay (benchSampleRate, benchBlockSize);
                rendered.push_back (chain);
            }
        }

        // Goes through setValue directly, so the cost of notifying listeners is not part of the
        // call.
        void setAllParameters (float value)
        {
            for (auto& plugin : model->getProcessorManager()->getPlugins())
                for (auto* parameter : plugin->getPluginParameters())
                    parameter->setValue (value);
        }

        // Counts what the model really holds instead of multiplying the constants: 512 plug-ins
        // reporting 32 each give 16384.
        int numParameters() const
        {
            int n = 0;
            for (auto& plugin : model->getProcessorManager()->getPlugins())
                n += plugin->getPluginParameters().size();
            return n;
        }

        // Declared before rendered, so the model exists when the constructor body runs and is
        // released only after the rig's chain pointers.
        DataModule::Ptr model { new DataModule (AppContext {}) };
        std::vector<std::shared_ptr<ProcessorChain>> rendered;
    };

}
