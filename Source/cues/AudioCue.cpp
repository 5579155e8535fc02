/*
 * Plays one audio file through a player that the engine assigns to the cue. The link to that
 * player is weak and the player may move on to another cue, so the playback methods go through
 * getAttachedPlayer and do nothing, or answer 0 or false, when the player no longer holds this
 * cue. The cue tick enters at tickAction, playStep gets a player and starts it, and the player's
 * changes come back through changeListenerCallback. In point, out point, duration and channel
 * count stay in the cue, so they remain usable without a player.
 */
#include "cues/AudioCue.h"

#include "engine/AudioCueEngine.h"
#include "engine/AudioCuePlayer.h"
#include "cues/CueList.h"
#include "model/DataModule.h"

#include <cmath>

AudioCue::AudioCue()
    : CueAction (audioCueTypeId),
      levels (new AudioCueLevelMatrix())
{
    // The class is final, so this virtual call from the constructor reaches the override below.
    updateDefaultName();
}

AudioCue::~AudioCue()
{
    // Unloading comes first, while the cue's file and levels still exist for the player to let go
    // of.
    if (auto* attached = getAttachedPlayer())
        attached->unloadCue (true);

    // Uses the raw link, not getAttachedPlayer: the cue stays registered as a listener even after
    // the player has gone to another cue, and would otherwise leave a dangling pointer there.
    if (auto* p = player.get())
        p->removeChangeListener (this);
}

//==============================================================================
AudioCuePlayer* AudioCue::getPlayer() const noexcept
{
    return player.get();
}

AudioCuePlayer* AudioCue::getAttachedPlayer() const
{
    // The weak reference turns null when the player is deleted; the getCue comparison covers a
    // player that lives on but now serves another cue.
    auto* p = player.get();
    return p != nullptr && p->getCue() == this ? p : nullptr;
}

void AudioCue::setPlayer (AudioCuePlayer* newPlayer)
{
    const juce::MessageManagerLock lock;
    auto* current = player.get();

    // Setting the same player again must not attach the cue a second time.
    if (current == newPlayer)
        return;

    if (current != nullptr)
        current->removeChangeListener (this);

    // The link is stored before setCue runs, so code called from there already finds the new
    // player through getPlayer.
    player = newPlayer;

    if (newPlayer != nullptr)
    {
        newPlayer->setCue (this);
        newPlayer->addChangeListener (this);
    }
}

bool AudioCue::isLoadedInPlayer() const
{
    auto* p = getAttachedPlayer();
    return p != nullptr && p->isLoaded();
}

bool AudioCue::isPaused() const
{
    auto* p = getAttachedPlayer();
    return p != nullptr && p->isPaused();
}

bool AudioCue::isPlayerActive() const
{
    auto* p = getAttachedPlayer();
    return p != nullptr && p->isPlaying();
}

std::unique_ptr<Cue> AudioCue::clone() const
{
    auto copy = std::make_unique<AudioCue>();
    copyTo (*copy);
    return copy;
}

float AudioCue::getProgress()
{
    auto* p = getAttachedPlayer();
    return p != nullptr ? (float) p->getPlayProgress() : 0.0f;
}

void AudioCue::changeListenerCallback (juce::ChangeBroadcaster*)
{
    sendChangeMessage();
}

//==============================================================================
void AudioCue::setFile (DataModule* dataModule, const juce::File& newFile)
{
    // The old file has to leave the player before the path changes under it.
    if (auto* attached = getAttachedPlayer())
        attached->unloadCue (true);

    file = newFile;
    fileError.clear();
    setName (file.getFileNameWithoutExtension());

    if (auto* engine = dataModule != nullptr ? dataModule->getAudioCueEngine() : nullptr)
        engine->assignPlayer (*this);

    // Called for their side effects: with a player attached they store the length and channel
    // count of the new file, which the cue keeps once the player is unloaded below. An out point
    // of 0 becomes the file's length here.
    getDuration();
    getNumChannels();
    sendChangeMessage();

    // Looked up again because assignPlayer may have changed the link since the top of the method.
    if (auto* attached = getAttachedPlayer())
    {
        const auto length = attached->getLengthInSeconds();

        if (length > 0.0)
            outPoint = juce::jmin (length, outPoint);

        attached->unloadCue (true);
    }
}

void AudioCue::setInPoint (double seconds)
{
    // NaN or infinity would spread into the duration and the saved tree, so the old point stays.
    if (! std::isfinite (seconds))
        return;

    auto value = juce::jmax (0.0, seconds);
    // May store the file's length as a side effect. With a 10 s file and a stored out point of 0,
    // the limit becomes 10, and a request for 12 ends up as 10.
    const auto limit = getOutPoint();

    if (limit > 0.0)
        value = juce::jmin (value, limit);

    inPoint = value;

    if (auto* attached = getAttachedPlayer())
        attached->setStartTime (inPoint);
}

double AudioCue::getOutPoint()
{
    if (auto* attached = getAttachedPlayer())
    {
        const auto length = attached->getLengthInSeconds();

        // A player without a readable file knows no length: the stored point stands.
        if (length > 0.0)
        {
            // Exactly 0 is the marker for "end of file". The marker is replaced for good, whereas
            // a point beyond the end is only answered as the length and stays stored: with a 10 s
            // file, 12 reads as 10 but remains 12.
            if (outPoint == 0.0)
                outPoint = length;
            else if (outPoint > length)
                return length;
        }
    }

    return outPoint;
}

void AudioCue::setOutPoint (double seconds)
{
    if (! std::isfinite (seconds))
        return;

    auto value = juce::jmax (0.0, seconds);

    if (auto* attached = getAttachedPlayer())
    {
        const auto length = attached->getLengthInSeconds();

        if (length > 0.0 && length < value)
            value = length;
    }

    outPoint = value;

    // The player gets the point in seconds; a stored 0 (the end of the file) as the length.
    if (auto* attached = getAttachedPlayer())
        attached->setEndTime (getOutPoint());
}

juce::int64 AudioCue::getDuration()
{
    if (auto* attached = getAttachedPlayer())
    {
        const auto length = attached->getLengthInSeconds();

        if (length > 0.0 && outPoint > length)
            outPoint = length;
    }

    // In point 1.5 and out point 4.0 give 2500 ms. The result is kept because save is const and
    // writes this stored value instead of working it out again.
    duration = (juce::int64) ((getOutPoint() - inPoint) * 1000.0);
    return duration;
}

void AudioCue::setStopOthers (bool shouldStopOthers)
{
    stopOthers = shouldStopOthers;
    sendChangeMessage();
}

void AudioCue::setLooping (bool shouldLoop)
{
    looping = shouldLoop;

    if (auto* attached = getAttachedPlayer())
        attached->setLooping (looping);

    sendChangeMessage();
}

int AudioCue::getNumChannels()
{
    // Without an attached player the last count read still stands.
    if (auto* attached = getAttachedPlayer())
        channelCount = attached->getNumChannels();

    return channelCount;
}

//==============================================================================
void AudioCue::updateDefaultName()
{
    setDefaultName ("Audio Cue");
}

void AudioCue::play()
{
    if (auto* attached = getAttachedPlayer())
    {
        if (! attached->isLoaded())
            attached->loadCue();

        attached->play();
        return;
    }

    if (auto* list = getCueList())
        list->fireCue (this, false);
}

void AudioCue::pause()
{
    if (auto* attached = getAttachedPlayer())
        attached->pause();
}

void AudioCue::stopPlayer()
{
    if (auto* attached = getAttachedPlayer())
        attached->stop();
}

void AudioCue::setPlayPosition (double seconds)
{
    if (auto* attached = getAttachedPlayer())
        attached->setPosition (seconds);
}

double AudioCue::getPlayPosition() const
{
    auto* attached = getAttachedPlayer();
    return attached != nullptr ? attached->getCurrentPosition() : 0.0;
}

void AudioCue::stop()
{
    if (auto* attached = getAttachedPlayer())
    {
        // Stops before rewinding, so the jump to 0 is not made on a running player; the base class
        // ends the run last.
        attached->stop();
        attached->setPosition (0.0);
    }

    CueAction::stop();
}

bool AudioCue::tickAction (CueListManager*, DataModule* dataModule)
{
    return playStep (dataModule != nullptr ? dataModule->getAudioCueEngine() : nullptr);
}

bool AudioCue::playStep (AudioCueEngine* engine)
{
    if (getAttachedPlayer() == nullptr && engine != nullptr)
        engine->assignPlayer (*this);

    // Asked again, since assignPlayer links the player through setPlayer. If none was free, the
    // step reports done so that the run does not wait for one.
    auto* attached = getAttachedPlayer();

    if (attached == nullptr)
        return true;

    // The isActionDone test keeps a cue that has finished in this run from starting over on a
    // later tick.
    if (! attached->isPlaying() && ! isActionDone() && engine != nullptr)
        engine->playCue (*this);

    // Read after playCue, so a player that did not start ends the action in this same step.
    return ! attached->isPlaying();
}

void AudioCue::save (juce::ValueTree& tree) const
{
    CueAction::save (tree);
    tree.setProperty (CueIds::audioFileName, file.getFullPathName(), nullptr);
    tree.setProperty (CueIds::audioFileDuration, duration, nullptr);
    tree.setProperty (CueIds::audioInPoint, inPoint, nullptr);
    tree.setProperty (CueIds::audioOutPoint, outPoint, nullptr);
    tree.setProperty (CueIds::stopOthers, stopOthers, nullptr);
    tree.setProperty (CueIds::looping, looping, nullptr);

    juce::ValueTree levelTree (CueIds::audioCueLevels);
    levels->save (levelTree);
    tree.appendChild (levelTree, nullptr);
}

void AudioCue::load (const juce::ValueTree& tree, bool newUid)
{
    CueAction::load (tree, newUid);

    // Points that are missing, negative or not finite all read as 0.
    const auto readSeconds = [&tree] (const juce::Identifier& key)
    {
        const auto value = (double) tree.getProperty (key, 0.0);
        return std::isfinite (value) ? juce::jmax (0.0, value) : 0.0;
    };

    const auto path = tree.getProperty (CueIds::audioFileName, juce::String()).toString();
    duration = juce::jmax ((juce::int64) 0, (juce::int64) tree.getProperty (CueIds::audioFileDuration, 0));
    inPoint = readSeconds (CueIds::audioInPoint);
    outPoint = readSeconds (CueIds::audioOutPoint);

    // Rebuilds the end from the stored duration: in point 2.0 and 3000 ms give 5.0. If both are 0
    // the result is still 0, the end-of-file marker.
    if (outPoint == 0.0)
        outPoint = inPoint + (double) duration / 1000.0;

    stopOthers = tree.getProperty (CueIds::stopOthers, false);
    looping = tree.getProperty (CueIds::looping, false);

    // A path that is not absolute names no file (juce::File would assert on it).
    file = juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
    fileError.clear();
    // Without the child this passes an invalid tree, whose properties all read as missing, so the
    // levels keep their current values.
    levels->load (tree.getChildWithName (CueIds::audioCueLevels));
}
