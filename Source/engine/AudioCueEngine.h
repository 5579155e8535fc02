#pragma once

#include "engine/BuiltInProcessor.h"

#include <array>
#include <atomic>
#include <memory>

namespace juce { class AudioThumbnailCache; }

class AudioCue;
class AudioCuePlayer;

/** The player of audio cues: the built-in node 159 of the router, with no inputs and 16
    outputs that are routed like any processor's.

    It owns a pool of AudioCuePlayer objects (16 at first, at most 64) and the streaming thread
    "AudioFileStreamingThread" on which the players read their files ahead of playback. A cue
    that is to play gets a player; while playing, the player adds the file's audio into the
    engine's outputs with the cue's levels. The engine applies no gain, switch or meter of its
    own. It also keeps the thumbnail cache of the cue editors' waveform views.

    The pool has room for its 64 players from the start, and a player is published to the audio
    thread only when it is complete, so the audio thread walks the pool without a lock while the
    message thread adds to it. Players are never removed before the engine goes.

    Everything but processBlock runs on the message thread.
*/
class AudioCueEngine final : public BuiltInProcessor
{
public:
    /** The engine's fixed processor id. */
    static constexpr int processorId = 159;
    static constexpr int numOutputs = 16;
    static constexpr int initialNumPlayers = 16;
    static constexpr int maxNumPlayers = 64;

    explicit AudioCueEngine (DataModule* dataModule);

    /** Stops the streaming thread (waiting at most 500 ms), then deletes the players, the cache
        and the thread. */
    ~AudioCueEngine() override;

    //==============================================================================
    /** Plays the cue when it is loaded in its player or a player can be assigned to it; with
        the cue's stop-others setting every other player is stopped first. Nothing happens when
        no player can be had. */
    void playCue (AudioCue& cue);

    /** Keeps the cue's player when it still holds the cue, else takes a free one, and attaches
        the cue to it (which loads the file). False when no player was free. */
    bool assignPlayer (AudioCue& cue);

    /** The first player that is not loaded; else the first that is not playing (unloaded and
        its cue released first); else, below 64 players, a new one; else null. */
    AudioCuePlayer* getFreePlayer();

    /** Stops every player but the given one, playing or not. */
    void stopOthers (AudioCuePlayer* player);

    /** Stops every player. */
    void stopAllCues();

    juce::AudioThumbnailCache& getThumbnailCache() noexcept   { return *thumbnailCache; }

    int getNumPlayers() const noexcept                        { return numPlayers.load(); }
    AudioCuePlayer* getPlayer (int index) const noexcept;

    //==============================================================================
    /** Sets the play configuration and prepares every player with the same values. Called
        while the graph is suspended or the device stopped. */
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;

    using juce::AudioProcessor::processBlock;
    /** Clears the buffer, then lets every playing player add into it, in pool order. */
    // audio thread: no locks, no allocation
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    bool hasAudioInput() const override    { return false; }
    bool hasAudioOutput() const override   { return true; }
    juce::String getControllableType() override   { return "AudioCueEngine"; }

    using VnProcessorBase::getParameterName;
    using VnProcessorBase::getParameterText;
    const juce::String getParameterName (int parameterId) override;
    const juce::String getParameterText (int parameterId) override;

private:
    AudioCuePlayer* addPlayer();

    std::unique_ptr<juce::TimeSliceThread> streamingThread;
    std::array<std::unique_ptr<AudioCuePlayer>, maxNumPlayers> players;
    std::atomic<int> numPlayers { 0 };
    std::unique_ptr<juce::AudioThumbnailCache> thumbnailCache;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioCueEngine)
};
