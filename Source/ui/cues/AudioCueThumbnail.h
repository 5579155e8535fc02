#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

class AudioCue;
class Cue;
class DataModule;

/** The waveform of an audio cue's file on the cue's source page: one grid line per second, the
    parts before the in point and after the out point dimmed, and three markers to drag: the start
    (in point), the end (out point) and the play position. A click on the waveform moves the play
    position. A 50 ms timer puts the markers on the cue's present values, so the play marker
    follows playback and a marker dragged beyond its limit, up or down, returns there.

    The end marker stores an out point between the in point and the file's length, never 0 (which
    the cue reads as "the file's end"). A file that cannot be read shows an empty waveform of
    length 0, and its markers store nothing. The file is opened through AudioFileReader, which
    checks it before the waveform's thread reads it. The waveform data is kept in the audio-cue
    engine's thumbnail cache, shared by all audio cues, so reopening a page does not scan the file
    again.

    Message thread only. */
class AudioCueThumbnail final : public juce::Component,
                                private juce::ChangeListener,
                                private juce::Timer
{
public:
    static constexpr int headHeight = 20;
    static constexpr int markerIntervalMs = 50;

    /** A marker head: a shield image over a line down the waveform, dragged with the mouse. */
    class MarkerHead final : public juce::Component
    {
    public:
        MarkerHead (AudioCueThumbnail& ownerView, const char* imageResource, const juce::String& markerName);

        void paint (juce::Graphics&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;

    private:
        AudioCueThumbnail& owner;
        std::unique_ptr<juce::Drawable> image;
        juce::ComponentDragger dragger;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MarkerHead)
    };

    AudioCueThumbnail (Cue* cueToShow, DataModule& root);
    ~AudioCueThumbnail() override;

    /** For an audio cue: shows the cue's file (unless it shows it already), starts the marker
        timer and reads the file's length. For any other cue, or once the cue is gone, stops the
        timer. */
    void reloadSource();

    /** Places the three markers at the cue's play position, in point and out point. */
    void updateMarkers();

    /** Seconds to pixels within the waveform area; 0 while the length is unknown. */
    int timeToX (double seconds) const;

    /** Pixels to seconds within the waveform area. */
    double xToTime (int x) const;

    /** Called by a marker while it is dragged: stores its time into the cue. */
    void markerMoved (MarkerHead& marker);

    /** Stores an out point of at least the in point, and never 0 (the cue would read it as the
        file's end): at least a millisecond. The cue lowers it to the file's length. */
    static void storeOutPoint (AudioCue& audioCue, double seconds);
    static constexpr double shortestOutPoint = 0.001;

    double getTotalLength() const noexcept             { return totalLength; }
    juce::Rectangle<int> getWaveformArea() const noexcept   { return waveformArea; }
    juce::AudioThumbnail& getThumbnail() noexcept      { return thumbnail; }
    MarkerHead& getStartMarker() noexcept              { return startMarker; }
    MarkerHead& getEndMarker() noexcept                { return endMarker; }
    MarkerHead& getPlayMarker() noexcept               { return playMarker; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void timerCallback() override;

    /** A marker's bounds centred on x within the waveform area, the view's full height. */
    void placeMarker (MarkerHead& marker, double seconds);

    juce::WeakReference<Cue> cue;
    DataModule& dataModule;
    juce::AudioFormatManager noFormats;   // the waveform is only ever given readers (AudioFileReader)
    std::unique_ptr<juce::AudioThumbnailCache> ownCache;   // only without an audio-cue engine
    juce::AudioThumbnail thumbnail;
    juce::File shownFile;
    bool shownFileExisted = false;
    MarkerHead startMarker, endMarker, playMarker;
    juce::Rectangle<int> waveformArea;
    double totalLength = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioCueThumbnail)
};
