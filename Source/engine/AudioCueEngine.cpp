/*
 * Hands audio cues to a growing pool of players and mixes those players into one output buffer.
 * Starting a cue first makes sure that a player holds it, reusing an idle one before the pool
 * grows, then optionally stops the others and starts that player. The message thread adds to the
 * pool while the audio thread walks it; the atomic player count is what they share, so a slot is
 * filled before the count covers it.
 */
#include "engine/AudioCueEngine.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include "cues/AudioCue.h"
#include "engine/AudioCuePlayer.h"

AudioCueEngine::AudioCueEngine (DataModule* root)
    : BuiltInProcessor (root)
{
    // Made before the pool, because addPlayer hands this pointer to each new player.
    streamingThread = std::make_unique<juce::TimeSliceThread> ("AudioFileStreamingThread");

    setProcessorId (processorId);
    setColour (juce::Colour ((juce::uint8) 98, (juce::uint8) 204, (juce::uint8) 202, (juce::uint8) 255));
    setName ("Audio Cues", false);
    setPlayConfigDetails (0, numOutputs, getSampleRate(), getBlockSize());

    thumbnailCache = std::make_unique<juce::AudioThumbnailCache> (50);

    for (int i = 0; i < initialNumPlayers; ++i)
        addPlayer();

    streamingThread->startThread (juce::Thread::Priority::high);
}

AudioCueEngine::~AudioCueEngine()
{
    // The order matters: reading ends first, then the players go, and the thread object goes last
    // because they hold a raw pointer to it.
    streamingThread->stopThread (500);

    for (int i = numPlayers.load(); --i >= 0;)
        players[(size_t) i].reset();

    numPlayers.store (0);
    thumbnailCache.reset();
    streamingThread.reset();
}

//==============================================================================
AudioCuePlayer* AudioCueEngine::getPlayer (int index) const noexcept
{
    return juce::isPositiveAndBelow (index, numPlayers.load()) ? players[(size_t) index].get() : nullptr;
}

AudioCuePlayer* AudioCueEngine::addPlayer()
{
    const auto count = numPlayers.load();

    if (count >= maxNumPlayers)
        return nullptr;

    auto player = std::make_unique<AudioCuePlayer> (streamingThread.get());
    player->prepareToPlay (getSampleRate(), getBlockSize());

    // Complete before the audio thread can see it: the count is published last.
    players[(size_t) count] = std::move (player);
    // Pairs with the acquire load in processBlock: an audio thread that reads 17 also sees
    // players[16] fully prepared.
    numPlayers.store (count + 1, std::memory_order_release);
    return players[(size_t) count].get();
}

AudioCuePlayer* AudioCueEngine::getFreePlayer()
{
    const auto count = numPlayers.load();

    for (int i = 0; i < count; ++i)
        if (! players[(size_t) i]->isLoaded())
            return players[(size_t) i].get();

    for (int i = 0; i < count; ++i)
    {
        auto* player = players[(size_t) i].get();

        // Paused counts as playing here, so a paused cue keeps its player and its position.
        if (! player->isPlaying())
        {
            player->unloadCue (true);
            return player;
        }
    }

    return addPlayer();
}

bool AudioCueEngine::assignPlayer (AudioCue& cue)
{
    auto* player = cue.getPlayer();

    // The cue's pointer alone is not enough: the player may have been given to another cue since.
    if (player == nullptr || player->getCue() != &cue)
        player = getFreePlayer();

    cue.setPlayer (player);
    return player != nullptr;
}

void AudioCueEngine::playCue (AudioCue& cue)
{
    if (! (cue.isLoadedInPlayer() || assignPlayer (cue)))
        return;

    auto* player = cue.getPlayer();

    if (player == nullptr)
        return;

    if (cue.getStopOthers())
        stopOthers (player);

    player->play();
}

void AudioCueEngine::stopOthers (AudioCuePlayer* player)
{
    // Idle players are included: stop() also marks their cue's action as done and moves a loaded
    // one back to its in point.
    for (int i = 0; i < numPlayers.load(); ++i)
        if (players[(size_t) i].get() != player)
            players[(size_t) i]->stop();
}

void AudioCueEngine::stopAllCues()
{
    for (int i = 0; i < numPlayers.load(); ++i)
        players[(size_t) i]->stop();
}

//==============================================================================
const juce::String AudioCueEngine::getParameterName (int)   { return {}; }
const juce::String AudioCueEngine::getParameterText (int)   { return {}; }

void AudioCueEngine::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    VnProcessorBase::prepareToPlay (sampleRate, maximumExpectedSamplesPerBlock);
    setPlayConfigDetails (0, numOutputs, sampleRate, maximumExpectedSamplesPerBlock);

    for (int i = 0; i < numPlayers.load(); ++i)
        players[(size_t) i]->prepareToPlay (sampleRate, maximumExpectedSamplesPerBlock);
}

void AudioCueEngine::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // Needed because players only add to the buffer.
    buffer.clear();

    const auto count = numPlayers.load (std::memory_order_acquire);

    for (int i = 0; i < count; ++i)
    {
        auto& player = *players[(size_t) i];

        // A paused player passes this test too, but renderSlice returns before mixing while its
        // transport is stopped.
        if (player.isPlaying())
            player.processBlock (buffer, midi);
    }
}
