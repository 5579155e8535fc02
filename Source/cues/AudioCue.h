#pragma once

#include "cues/AudioCueLevelMatrix.h"
#include "cues/CueAction.h"

class AudioCueEngine;
class AudioCuePlayer;
class DataModule;

/** A cue that plays one audio file through a player of the audio-cue engine (type id 31).

    It holds the file, its in and out points, the loop and stop-others settings, the levels the
    cue plays with and the link to the player the engine gives it, which is what the engine and
    its players use, besides the common cue behaviour.

    Everything runs on the message thread.
*/
class AudioCue final : public CueAction,
                       public juce::ChangeListener
{
public:
    static constexpr int audioCueTypeId = CueTypeIds::audio;

    AudioCue();

    /** A player that still holds the cue unloads it and releases it first. */
    ~AudioCue() override;

    //==============================================================================
    const juce::File& getFile() const noexcept     { return file; }

    /** Unloads the cue from a player that holds it, stores the file, lets the engine of the
        model root (when there is one) assign a player so that the duration and channel count
        can be read from the file, then releases the player again. */
    void setFile (DataModule* dataModule, const juce::File& newFile);

    /** Seconds from the start of the file where playback starts. */
    double getInPoint() const noexcept              { return inPoint; }

    /** Clamped to 0 and to the out point (an out point of 0 means the file's end and sets no
        limit); handed to an attached player as its start time. */
    void setInPoint (double seconds);

    /** The out point in seconds. With an attached player, a stored 0 becomes the file's length
        (and is stored) and a larger value is answered as the length; without one the stored
        value, where 0 means the end of the file. */
    double getOutPoint();

    /** Stored; with an attached player whose file is shorter, the file's length is stored
        instead. Handed to the player as its end time. */
    void setOutPoint (double seconds);

    /** The playing length in ms, (out point − in point) × 1000 truncated; stored as the cue's
        duration. With an attached player an out point beyond the file is set to its length
        first. */
    juce::int64 getDuration() override;

    bool hasDuration() override                     { return true; }
    bool isDurationEditable() override              { return false; }
    std::unique_ptr<Cue> clone() const override;

    bool getStopOthers() const noexcept             { return stopOthers; }
    void setStopOthers (bool shouldStopOthers);
    bool isLooping() const noexcept                 { return looping; }
    void setLooping (bool shouldLoop);

    /** The levels the cue plays with. */
    AudioCueLevelMatrix& getLevelMatrix() noexcept  { return *levels; }

    /** The file's channel count as an attached player last reported it; 0 before that. */
    int getNumChannels();

    /** Why the cue's file could not be played when a player last opened it (a message for the
        user); empty when it could, or before a player tried. */
    const juce::String& getFileError() const noexcept   { return fileError; }

    /** Set by the player that opens the cue's file. */
    void setFileError (const juce::String& error)        { fileError = error; }

    //==============================================================================
    /** The player the engine gave the cue, or null. It may since have been given to another
        cue: isLoadedInPlayer tells whether it still holds this one. */
    AudioCuePlayer* getPlayer() const noexcept;

    /** Under the message-manager lock: when the player differs from the current one, stops
        listening to the old one, keeps a weak reference to the new one, attaches itself to it
        (which loads the file) and listens to it. Null detaches. The engine calls it when it
        assigns or releases a player. */
    void setPlayer (AudioCuePlayer* newPlayer);

    /** The cue's player holds this cue and has its file loaded. */
    bool isLoadedInPlayer() const;
    bool isPlaying() const                          { return isLoadedInPlayer(); }

    bool isPaused() const;

    /** The player holds this cue and is playing, paused or stopping. */
    bool isPlayerActive() const;

    /** The player's play progress while it holds this cue; 0 otherwise. */
    float getProgress() override;

    /** Every change message of the player is answered by a change message of the cue. */
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    //==============================================================================
    // The controls of the audio-cue editor.

    /** With a player that holds the cue: loads the file when it is not loaded, then plays.
        Without one the cue fires in its list without moving the next cue. */
    void play();
    void pause();
    void stopPlayer();

    /** Seconds from the start of the file; 0 without a player that holds the cue. */
    void setPlayPosition (double seconds);
    double getPlayPosition() const;

    //==============================================================================
    /** "AudioFileName", "AudioFileDuration", "AudioInPoint", "AudioOutPoint", "StopOthers",
        "Looping" and the child "AudioCueLevels". */
    void save (juce::ValueTree& tree) const override;

    /** Missing file, duration and points read as empty and 0, flags as off; an out point of 0
        becomes the in point plus the duration. */
    void load (const juce::ValueTree& tree, bool newUid) override;

    /** The player stops and goes back to 0 s, then the run ends. */
    void stop() override;

    /** One step of playback with the engine of the model root: playStep. */
    bool tickAction (CueListManager* manager, DataModule* dataModule) override;

    /** Without a player the engine assigns one (none free: done at once); a player that is not
        playing plays the cue unless its playback already finished in this run. Done once the
        player is not playing. */
    bool playStep (AudioCueEngine* engine);

    /** "Audio Cue". */
    void updateDefaultName() override;

private:
    /** The player when it still holds this cue, else null. */
    AudioCuePlayer* getAttachedPlayer() const;

    juce::File file;
    juce::String fileError;
    juce::int64 duration = 0;
    double inPoint = 0.0;
    double outPoint = 0.0;
    int channelCount = 0;
    bool stopOthers = false;
    bool looping = false;
    juce::WeakReference<AudioCuePlayer> player;
    AudioCueLevelMatrix::Ptr levels;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioCue)
};
