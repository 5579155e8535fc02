#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "model/PluginContainer.h"
#include "rig/AllocationHooks.h"
#include "rig/TestPlugins.h"

#include <memory>

namespace velunor::test
{
    /** Real plug-ins for the hosting tests: scans a plug-in file with JUCE's default formats and
        creates instances of what it found. */
    class HostedPlugins
    {
    public:
        HostedPlugins()   { formats.addDefaultFormats(); }

        /** The first type in the file; an empty description (no name) when none was found. */
        juce::PluginDescription scan (const juce::String& formatName, const juce::File& file)
        {
            for (auto* format : formats.getFormats())
            {
                if (format->getName() != formatName)
                    continue;

                juce::OwnedArray<juce::PluginDescription> found;
                known.scanAndAddFile (file.getFullPathName(), true, found, *format);

                if (! found.isEmpty())
                    return *found.getFirst();
            }

            return {};
        }

        std::unique_ptr<juce::AudioPluginInstance> create (const juce::PluginDescription& description)
        {
            juce::String error;
            return formats.createPluginInstance (description, 48000.0, 512, error);
        }

        /** The project's VST3 fixture "Velunor Test Gain" (see tests/fixtures/plugins). */
        juce::PluginDescription testGain()   { return scan ("VST3", TestPlugins::testGain()); }

        juce::AudioPluginFormatManager formats;
        juce::KnownPluginList known;
    };

    /** A real plug-in behind a thin wrapper that exempts the plug-in's own audio calls from the
        real-time guard, so that a guard around a node's block checks the node's code only.

        Needed for the VST3 fixture: JUCE 7.0.5's VST3 client code inside the plug-in module copies
        a channel map (a std::vector) on every block, and the host side allocates its buffer maps on
        the first block after each prepare. Buses, layouts, MIDI, programs and state are the inner
        plug-in's: the wrapper mirrors its buses and hands every layout on to it. Parameters stay
        with the inner plug-in (getInner). */
    class GuardExemptPlugin final : public juce::AudioPluginInstance
    {
    public:
        explicit GuardExemptPlugin (std::unique_ptr<juce::AudioPluginInstance> instance)
            : juce::AudioPluginInstance (busesOf (*instance)), inner (std::move (instance))
        {
            setBusesLayout (inner->getBusesLayout());
        }

        juce::AudioPluginInstance& getInner() noexcept   { return *inner; }

        const juce::String getName() const override   { return inner->getName(); }
        void fillInPluginDescription (juce::PluginDescription& d) const override   { inner->fillInPluginDescription (d); }

        void prepareToPlay (double sampleRate, int maximumBlockSize) override
        {
            inner->setBusesLayout (getBusesLayout());
            inner->prepareToPlay (sampleRate, maximumBlockSize);
        }

        void releaseResources() override   { inner->releaseResources(); }

        using juce::AudioProcessor::processBlock;
        using juce::AudioProcessor::processBlockBypassed;

        void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
        {
            const Exemption exemption;
            inner->processBlock (buffer, midi);
        }

        void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
        {
            const Exemption exemption;
            inner->processBlockBypassed (buffer, midi);
        }

        double getTailLengthSeconds() const override   { return inner->getTailLengthSeconds(); }
        bool acceptsMidi() const override              { return inner->acceptsMidi(); }
        bool producesMidi() const override             { return inner->producesMidi(); }
        juce::AudioProcessorEditor* createEditor() override   { return nullptr; }
        bool hasEditor() const override                       { return false; }
        int getNumPrograms() override                         { return inner->getNumPrograms(); }
        int getCurrentProgram() override                      { return inner->getCurrentProgram(); }
        void setCurrentProgram (int index) override           { inner->setCurrentProgram (index); }
        const juce::String getProgramName (int index) override   { return inner->getProgramName (index); }
        void changeProgramName (int index, const juce::String& name) override   { inner->changeProgramName (index, name); }
        void getStateInformation (juce::MemoryBlock& data) override             { inner->getStateInformation (data); }
        void setStateInformation (const void* data, int size) override          { inner->setStateInformation (data, size); }

    protected:
        bool isBusesLayoutSupported (const BusesLayout& layout) const override   { return inner->checkBusesLayoutSupported (layout); }
        void processorLayoutsChanged() override                                  { inner->setBusesLayout (getBusesLayout()); }

    private:
        struct Exemption
        {
            Exemption() noexcept : previous (allocation_hooks::setGuardActive (false)) {}
            ~Exemption() { allocation_hooks::setGuardActive (previous); }
            const bool previous;
        };

        static BusesProperties busesOf (const juce::AudioProcessor& processor)
        {
            BusesProperties properties;
            for (const bool isInput : { true, false })
                for (int i = 0; i < processor.getBusCount (isInput); ++i)
                    if (auto* bus = processor.getBus (isInput, i))
                        properties.addBus (isInput, bus->getName(), bus->getDefaultLayout(), bus->isEnabledByDefault());
            return properties;
        }

        std::unique_ptr<juce::AudioPluginInstance> inner;
    };

    /** The instance's parameter with that name, or null. */
    inline juce::AudioProcessorParameter* findParameter (juce::AudioProcessor& processor, const juce::String& name)
    {
        for (auto* parameter : processor.getParameters())
            if (parameter->getName (64) == name)
                return parameter;

        return nullptr;
    }

    /** The state chunk the processor gives (getStateInformation). */
    inline juce::MemoryBlock stateOf (juce::AudioProcessor& processor)
    {
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        return state;
    }

    /** The channel count of every bus, inputs first: "in:2 in:1 out:2". */
    inline juce::String busWidthsOf (const juce::AudioProcessor::BusesLayout& layout)
    {
        juce::StringArray parts;

        for (auto& set : layout.inputBuses)
            parts.add ("in:" + juce::String (set.size()));
        for (auto& set : layout.outputBuses)
            parts.add ("out:" + juce::String (set.size()));

        return parts.joinIntoString (" ");
    }

    /** A MIDI buffer with room reserved, as the processing graph hands one to a node. */
    inline juce::MidiBuffer reservedMidiBuffer()
    {
        juce::MidiBuffer midi;
        midi.ensureSize (8192);
        return midi;
    }

    /** The note numbers of the note-on messages in the buffer, in order. */
    inline juce::Array<int> noteOns (const juce::MidiBuffer& midi)
    {
        juce::Array<int> notes;

        for (const auto metadata : midi)
            if (metadata.getMessage().isNoteOn())
                notes.add (metadata.getMessage().getNoteNumber());

        return notes;
    }
}
