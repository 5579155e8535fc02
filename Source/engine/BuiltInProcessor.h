#pragma once

#include "model/PlainProcessor.h"
#include "model/VnProcessorBase.h"

/** The common ground of the engine's fixed nodes (listen bus, audio-cue engine, timecode
    reader): processors of type 3 without an editor, programs, MIDI or a state of their own.
    Each one sets its channel layout and fixed id in its constructor. */
class BuiltInProcessor : public PlainProcessor<VnProcessorBase>
{
public:
    using PlainProcessor<VnProcessorBase>::PlainProcessor;

    bool hasMidiInput() const override     { return false; }
    bool hasMidiOutput() const override    { return false; }
    int getProcessorType() const override  { return builtInNode; }
};
