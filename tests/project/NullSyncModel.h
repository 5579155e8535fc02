/*
 * Implements the sync model interface with neutral answers: the bool readers report that there is
 * nothing, the writers return an empty or invalid tree, and the apply and load calls drop their
 * arguments. Its one piece of state is the listener pointer, which a derived test model can use to
 * call back.
 */
#pragma once

#include "project/SyncModel.h"

namespace velunor::test
{
    /** A model that the session syncer can read and write without anything behind it: an empty
        project, no processor state, no next cue. Tests override what they need. */
    struct NullSyncModel : public SyncModel
    {
        void setListener (Listener* l) override                                { listener = l; }
        bool isProjectIdle() const override                                   { return true; }
        /* Valid but childless, unlike the trees from writeRouting() and writeGlobalSnapshots(),
           which are default-constructed and so invalid. */
        juce::ValueTree writeProject() override                               { return juce::ValueTree ("ProjectData"); }
        void loadProject (const juce::ValueTree&) override                    {}
        /* False goes with an untouched output argument: the caller's ProcessorState keeps what it
           held. */
        bool readProcessorState (int, ProcessorState&) const override         { return false; }
        void applyProcessorState (const ProcessorState&) override             {}
        TransportState readTransport() const override                         { return {}; }
        void applyTransport (const TransportState&) override                  {}
        bool readNextCue (juce::int64&, juce::int64&) const override          { return false; }
        void applyNextCue (juce::int64, juce::int64) override                 {}
        juce::ValueTree writeRouting() const override                         { return {}; }
        void applyRouting (const juce::ValueTree&) override                   {}
        juce::ValueTree writeGlobalSnapshots() const override                 { return {}; }
        void loadGlobalSnapshots (const juce::ValueTree&) override            {}
        void recallGlobalSnapshot (int) override                              {}
        std::vector<std::pair<int, std::vector<float>>> takeChangedPluginParameters() override   { return {}; }
        void applyPluginParameters (int, const std::vector<float>&) override  {}

        /* Not owned. Null until setListener() is given one, so check it before calling through it. */
        Listener* listener = nullptr;
    };
}
