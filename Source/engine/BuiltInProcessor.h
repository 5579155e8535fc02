#pragma once

#include "model/VnProcessorBase.h"

/** The common ground of the engine's fixed nodes (listen bus, audio-cue engine, timecode
    reader): processors of type 3 without an editor, programs, MIDI or a state of their own.
    Each one sets its channel layout and fixed id in its constructor. */
class BuiltInProcessor : public VnProcessorBase
{
public:
    using VnProcessorBase::VnProcessorBase;

    void releaseResources() override {}
    double getTailLengthSeconds() const override                { return 0.0; }
    bool acceptsMidi() const override                           { return false; }
    bool producesMidi() const override                          { return false; }
    juce::AudioProcessorEditor* createEditor() override         { return nullptr; }
    bool hasEditor() const override                             { return false; }
    int getNumPrograms() override                               { return 0; }
    int getCurrentProgram() override                            { return 0; }
    void setCurrentProgram (int) override                       {}
    const juce::String getProgramName (int) override            { return {}; }
    void changeProgramName (int, const juce::String&) override  {}
    void getStateInformation (juce::MemoryBlock&) override      {}
    void setStateInformation (const void*, int) override        {}

    bool hasMidiInput() const override     { return false; }
    bool hasMidiOutput() const override    { return false; }
    int getProcessorType() const override  { return builtInNode; }
};
