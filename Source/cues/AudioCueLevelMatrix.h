#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <array>
#include <atomic>

/** The output levels of an audio cue: a master level and one level per output channel of the
    audio-cue engine, all linear factors (1.0 = unchanged).

    An audio cue owns the levels it starts with, a fade cue the levels it fades to, and each
    player of the engine refers to the levels it plays with. The object is reference counted so
    that a player can keep a level set it is using alive after its cue was deleted; players hand
    their references over without locks and release them on the message thread, so the last
    reference always goes on the message thread.

    Setters, saving and loading run on the message thread. The gains are read on the audio
    thread: every level is one atomic value and the table never changes size.
*/
class AudioCueLevelMatrix final : public juce::ChangeBroadcaster,
                                  public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<AudioCueLevelMatrix>;

    static constexpr int numChannels = 16;

    /** Master and every channel at 1.0. */
    AudioCueLevelMatrix();
    ~AudioCueLevelMatrix() override;

    //==============================================================================
    double getMasterLevel() const noexcept;
    void setMasterLevel (double newLevel, bool broadcast);

    /** The channel's level; 0 for a channel outside 0 to 15. */
    float getChannelLevel (int channel) const noexcept;

    /** Sets one channel's level; a channel outside 0 to 15 is ignored. */
    void setChannelLevel (int channel, float newLevel, bool broadcast);

    //==============================================================================
    /** Master (as a float) times the channel's level; 0 for a channel outside 0 to 15. */
    // audio thread: no locks, no allocation
    float getChannelGain (int channel) const noexcept;

    /** This matrix's gain × (1 − x) + the other's gain × x; this matrix's gain alone when the
        other is null. x is used as given, also beyond 1. */
    // audio thread: no locks, no allocation
    float getInterpolatedGain (int channel, float x, const AudioCueLevelMatrix* other) const noexcept;

    /** Master and every channel := x × other + (1 − x) × own, in single precision. With x = 1
        this copies the other's levels; with x = 0 it keeps its own. No change message. */
    void interpolateFrom (const AudioCueLevelMatrix& other, float x);

    /** Copies master and channels through a temporary "buffer" tree, then broadcasts a change. */
    void copyFrom (const AudioCueLevelMatrix& other);

    //==============================================================================
    /** Writes "MasterLevel" and "ChMaster0" to "ChMaster15" (doubles) into the tree. */
    void save (juce::ValueTree& tree) const;

    /** Reads the same properties; a missing one keeps the current value. */
    void load (const juce::ValueTree& tree);

private:
    static juce::Identifier channelKey (int channel);

    std::atomic<double> masterLevel { 1.0 };
    std::array<std::atomic<float>, numChannels> channelLevels;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioCueLevelMatrix)
};
