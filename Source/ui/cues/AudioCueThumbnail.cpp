/*
 * Draws a cue's waveform under three draggable markers and translates between seconds and pixels.
 * The reloadSource method opens the file, records its length and starts a timer; from then on the
 * ticks move the markers to the cue's play, in and out times. Dragging a marker or clicking the
 * waveform goes the other way and writes a time into the cue. Both directions depend on
 * totalLength and waveformArea, and while the length is 0 the mouse writes nothing.
 */
#include "ui/cues/AudioCueThumbnail.h"

#include "app/widgets/EmbeddedDrawable.h"
#include "cues/AudioCue.h"
#include "engine/AudioCueEngine.h"
#include "engine/AudioFileReader.h"
#include "model/DataModule.h"

#include <cmath>

namespace
{
    // One stored waveform point covers 512 samples, about 10.7 ms at 48 kHz; a smaller number
    // gives finer detail for more memory.
    constexpr int waveformSamplesPerPoint = 512;
    const juce::Colour waveformViewColour (0xff3b3b3b);

    /** The engine's cache, or (only without an engine) one of the view's own. */
    juce::AudioThumbnailCache& waveformCacheFor (DataModule& root, std::unique_ptr<juce::AudioThumbnailCache>& ownCache)
    {
        if (auto* engine = root.getAudioCueEngine())
            return engine->getThumbnailCache();

        // The constructor calls this while it initialises thumbnail, which keeps using the
        // returned cache. The ownCache member must therefore be constructed before thumbnail and
        // destroyed after it.
        ownCache = std::make_unique<juce::AudioThumbnailCache> (1);
        return *ownCache;
    }
}

//==============================================================================
AudioCueThumbnail::MarkerHead::MarkerHead (AudioCueThumbnail& ownerView, const char* imageResource, const juce::String& markerName)
    : juce::Component (markerName), owner (ownerView), image (createEmbeddedDrawable (imageResource))
{
}

void AudioCueThumbnail::MarkerHead::paint (juce::Graphics& g)
{
    // The white line at the middle marks the time, since placeMarker centres the component on it;
    // the black and grey neighbours keep it visible on light and dark ground.
    const auto middle = getWidth() / 2;
    const auto top = (float) headHeight;
    const auto bottom = (float) getHeight();

    g.setColour (juce::Colours::black);
    g.drawVerticalLine (middle - 1, top, bottom);
    g.setColour (juce::Colours::white);
    g.drawVerticalLine (middle, top, bottom);
    g.setColour (juce::Colour (0xff696969));
    g.drawVerticalLine (middle + 1, top, bottom);

    if (image != nullptr)
        image->drawWithin (g, { 0.0f, 0.0f, (float) headHeight, (float) headHeight }, juce::RectanglePlacement::centred, 1.0f);
}

void AudioCueThumbnail::MarkerHead::mouseDown (const juce::MouseEvent& e)
{
    dragger.startDraggingComponent (this, e);
}

void AudioCueThumbnail::MarkerHead::mouseDrag (const juce::MouseEvent& e)
{
    // Without a constrainer the head follows the mouse vertically too. Only its x is read by
    // markerMoved, and the next updateMarkers puts y back to 0.
    dragger.dragComponent (this, e, nullptr);
    owner.markerMoved (*this);
}

//==============================================================================
AudioCueThumbnail::AudioCueThumbnail (Cue* cueToShow, DataModule& root)
    : cue (cueToShow), dataModule (root),
      thumbnail (waveformSamplesPerPoint, noFormats, waveformCacheFor (root, ownCache)),
      startMarker (*this, "MarkerStart_svg", "startMarker"),
      endMarker (*this, "MarkerEnd_svg", "endMarker"),
      playMarker (*this, "MarkerPlay_svg", "playMarker")
{
    // An opaque component must cover its whole area, which the fillAll at the start of paint does.
    setOpaque (true);
    thumbnail.addChangeListener (this);

    for (auto* marker : { &startMarker, &endMarker, &playMarker })
    {
        marker->setComponentID ("audio-cue-" + marker->getName());
        addAndMakeVisible (*marker);
    }
}

AudioCueThumbnail::~AudioCueThumbnail()
{
    stopTimer();
    thumbnail.removeChangeListener (this);
}

void AudioCueThumbnail::reloadSource()
{
    auto* audio = dynamic_cast<AudioCue*> (cue.get());

    if (audio == nullptr)
    {
        stopTimer();
        return;
    }

    const auto file = audio->getFile();
    const auto exists = file.existsAsFile();

    // The same file stays: a marker drag (a change message per step) must not restart a scan.
    if (file != shownFile || exists != shownFileExisted)
    {
        // Both values are stored before the file is opened, so a file that fails to open is not
        // tried again on every change message. Comparing existence as well lets a file that
        // appears or vanishes at the same path be reloaded. The thumbnail takes ownership of the
        // released reader.
        shownFile = file;
        shownFileExisted = exists;

        // The file is opened and checked here; the waveform's thread reads only a file that
        // passed. The cache knows it by its path, as it knew a file source.
        if (auto opened = AudioFileReader::open (file); opened.reader != nullptr)
            thumbnail.setReader (opened.reader.release(), file.hashCode64());
        else
            thumbnail.setSource (nullptr);
    }

    totalLength = juce::jmax (0.0, thumbnail.getTotalLength());
    startTimer (markerIntervalMs);
    updateMarkers();
    repaint();
}

int AudioCueThumbnail::timeToX (double seconds) const
{
    if (totalLength <= 0.0)
        return 0;

    // With a width of 600 and a length of 10 s, 2.5 s gives 150. The result is relative to the
    // waveform's left edge, which callers add.
    return juce::roundToInt ((double) waveformArea.getWidth() / totalLength * seconds);
}

// Reverses timeToX: x 150 of 600 in a 10 s file gives 2.5 s. Positions outside the view give times
// outside the file, so callers clamp the result.
double AudioCueThumbnail::xToTime (int x) const
{
    const auto span = waveformArea.getX() + waveformArea.getWidth();
    return span > 0 ? (double) x / (double) span * totalLength : 0.0;
}

void AudioCueThumbnail::placeMarker (MarkerHead& marker, double seconds)
{
    marker.setBounds (waveformArea.getX() + timeToX (seconds) - headHeight / 2, 0, headHeight, getHeight());
}

void AudioCueThumbnail::updateMarkers()
{
    auto* audio = dynamic_cast<AudioCue*> (cue.get());

    if (audio == nullptr)
        return;

    placeMarker (playMarker, audio->getPlayPosition());
    placeMarker (startMarker, audio->getInPoint());
    placeMarker (endMarker, audio->getOutPoint());
}

// Raises the end to the in point and to shortestOutPoint, whichever is greater, so a marker
// dragged past the start stops there. NaN and infinity are dropped, leaving the old point.
void AudioCueThumbnail::storeOutPoint (AudioCue& audioCue, double seconds)
{
    if (! std::isfinite (seconds))
        return;

    audioCue.setOutPoint (juce::jmax (seconds, audioCue.getInPoint(), shortestOutPoint));
}

void AudioCueThumbnail::markerMoved (MarkerHead& marker)
{
    auto* audio = dynamic_cast<AudioCue*> (cue.get());

    // Without a known length a position on the view means no time.
    if (audio == nullptr || totalLength <= 0.0)
        return;

    // The time belongs to the head's middle, not its left edge; dragging beyond either end gives 0
    // or the full length.
    const auto seconds = juce::jlimit (0.0, totalLength, xToTime (marker.getX() + headHeight / 2));

    if (&marker == &playMarker)
        audio->setPlayPosition (seconds);
    else if (&marker == &startMarker)
        audio->setInPoint (seconds);
    else
        storeOutPoint (*audio, seconds);

    // Tells the cue's listeners about the new time, so that the editor's time labels follow the
    // drag.
    audio->sendChangeMessage();
    repaint();
}

// Clicks on the bare waveform move the play position; those on a marker go to the marker, a child
// component. The next timer tick moves the play marker.
void AudioCueThumbnail::mouseDown (const juce::MouseEvent& e)
{
    auto* audio = dynamic_cast<AudioCue*> (cue.get());

    if (audio != nullptr && totalLength > 0.0)
        audio->setPlayPosition (juce::jlimit (0.0, totalLength, xToTime (e.x)));
}

void AudioCueThumbnail::resized()
{
    // The area must be set before updateMarkers, because timeToX scales by its width.
    waveformArea = { 0, headHeight, getWidth(), juce::jmax (0, getHeight() - headHeight) };
    updateMarkers();
}

void AudioCueThumbnail::paint (juce::Graphics& g)
{
    g.fillAll (waveformViewColour.darker (0.5f));
    g.setColour (waveformViewColour.brighter (0.4f));
    g.fillRect (0, 0, getWidth(), headHeight);
    g.setColour (juce::Colour (0xff808080));
    g.drawRect (getLocalBounds(), 1);

    g.setColour (waveformViewColour);

    // Draws a line at the start of each second: a 10 s file gets ten, at 0 to 9 s.
    for (int second = 0; (double) second < totalLength; ++second)
        g.drawVerticalLine (timeToX (second), 0.0f, (float) getHeight());

    auto* audio = dynamic_cast<AudioCue*> (cue.get());

    if (audio == nullptr)
        return;

    if (totalLength > 0.0)
    {
        g.setColour (juce::Colour (55, 155, 192));
        thumbnail.drawChannels (g, waveformArea, 0.0, totalLength, 1.0f);
    }

    // The parts outside the in and out points are darkened. With 2 s and 8 s in a 10 s file on a
    // width of 600, these are 0 to 120 and 480 to 600. The limits keep both edges within the view.
    const auto inX = juce::jmax (0, waveformArea.getX() + timeToX (audio->getInPoint()));
    const auto outX = juce::jmax (0, waveformArea.getX() + timeToX (audio->getOutPoint()));
    const auto dimmedTo = juce::jmin (inX, waveformArea.getWidth());
    const auto dimmedFrom = juce::jmin (outX, waveformArea.getWidth());

    g.setColour (juce::Colours::black.withAlpha (0.7f));
    g.fillRect (0, 0, dimmedTo, getHeight());
    g.fillRect (dimmedFrom, 0, getWidth() - dimmedFrom, getHeight());
}

void AudioCueThumbnail::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // The thumbnail reports here as its scan adds data, so the waveform fills in step by step.
    repaint();
}

void AudioCueThumbnail::timerCallback()
{
    // Playback moves the play position without a call to this view, so it is polled here; moving
    // the marker components avoids an explicit repaint of the whole view.
    updateMarkers();
}
