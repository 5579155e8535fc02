#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "model/PluginImageInfo.h"
#include "model/PluginImageTransport.h"

#include <memory>

/** Photographs open plug-in windows as the plug-ins' pictures for the plug-in chooser.

    1500 ms after the last accepted request it takes a picture of the native window that holds
    the requested window, scales it down to at most 400 pixels on its longer side and writes it
    as the plug-in's JPEG picture (PluginDatabaseController::getThumbnailFile) through
    StoredFileWriter: the old picture is replaced only by a complete new one, and a window that
    is hidden or closed by then, a failed picture or a failed write keep the old picture.

    A window that another window covers in part (a dialog, a menu, a tooltip, another program's
    window: a picture would show it, or black where the window system keeps nothing) is not
    photographed: the capture waits for it to stand free, every coveredRetryMs for at most
    maxCoveredRetries tries, lets it paint itself again once free, and keeps the old picture if
    it never stands free (WindowStacking).

    An unforced request is accepted once per run and plug-in, and only while the plug-in has no
    picture; a forced one always. With "UploadPluginThumnails" on, a new picture is then sent to
    the image service on the thread "UploadThread"; while an upload runs, the next picture is not
    uploaded. Deleting the generator cancels an upload in flight and waits no longer than the
    transfer's own time-out, so a stalled service never holds up shutdown.

    requestThumbnail and the capture run on the message thread.
*/
class PluginThumbnailGenerator final : private juce::Timer,
                                       private juce::Thread
{
public:
    static constexpr int captureDelayMs = 1500;
    static constexpr int maxPictureSide = 400;
    static constexpr int coveredRetryMs = 500;
    static constexpr int maxCoveredRetries = 20;

    /** The settings store is read at each capture (null: uploads stay off); the transport is
        the image service's (JUCE's web transport when null). */
    explicit PluginThumbnailGenerator (const juce::PropertySet* settings = nullptr,
                                       std::shared_ptr<PluginImageTransport> transport = nullptr);
    ~PluginThumbnailGenerator() override;

    /** Accepts or refuses a request for a picture of the window as the plug-in's; returns
        whether it was accepted. An accepted request replaces the one waiting. */
    bool requestThumbnail (juce::Component* window, const juce::PluginDescription& plugin, bool force);

    /** A picture's size once scaled for a thumbnail (longer side at most 400, proportions kept). */
    static juce::Point<int> getThumbnailSize (int width, int height);

    /** Whether a capture is waiting for its time. */
    bool isCapturePending() const noexcept       { return isTimerRunning(); }

    /** Sends the picture with its particulars to the image service on "UploadThread"; false
        (and nothing sent) while an earlier upload still runs. Called after each new picture when
        "UploadPluginThumnails" is on. */
    bool startUpload (const PluginImageInfo& info);

    /** Whether "UploadThread" is sending a picture. */
    bool isUploading() const                     { return isThreadRunning(); }

    int getNumAcceptedRequests() const noexcept  { return requestedTags.size(); }

    /** Called on the message thread after each capture: the picture file and whether a new
        picture was written (not while a covered window is waited for). */
    std::function<void (const juce::File&, bool written)> onCaptured;

private:
    void timerCallback() override;
    void run() override;

    /** Writes the window's picture; false when there is nothing to write or the write failed. */
    bool capture (juce::Component& window, const juce::File& output) const;

    const juce::PropertySet* settings = nullptr;
    std::shared_ptr<PluginImageTransport> transport;
    PluginImageTransport::Cancellation uploadCancellation;

    juce::StringArray requestedTags;
    juce::File pictureFile;
    juce::String descriptiveName, manufacturerName, category, version;
    juce::Component::SafePointer<juce::Component> window;
    int coveredRetries = 0;
    bool wasCovered = false;

    PluginImageInfo uploadInfo;   // written before the thread starts, read by it alone

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginThumbnailGenerator)
};
