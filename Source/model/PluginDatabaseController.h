#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "model/PluginImageInfo.h"
#include "model/PluginImageTransport.h"

#include <atomic>
#include <memory>
#include <vector>

/** The client of the plug-in image service.

    The plug-in menus show a small picture of each plug-in's window: a JPEG file per plug-in type
    in the folder "Thumbnails/" of the application-data folder (getThumbnailFile). The client
    - checks which known types have no picture on disk (thread "ThumbnailChecker"),
    - asks the service for pictures of those types, 50 types per request, and stores the ones
      it offers that pass every check below (thread "ThumbnailDownloader"),
    - uploads one locally captured picture with the plug-in's particulars (uploadThumbnail).

    The service is reached by HTTPS POST at "/api/plugin-types/request-images" and
    "/api/plugin-types/upload-image" on the host of PluginImageServiceAddress (settings
    "PluginImageServiceHost" and "PluginImagePictureHost"). No redirect is followed.

    An offered picture is stored only when
    - its "filename" (the part after the last "/" or "\") is not empty, does not start with "."
      and holds no "..", and is, case-sensitively, the file name of one of this download's
      requests; each requested file is fetched at most once per download;
    - its "url" is an https address on the service host or the picture host exactly;
    - the fetch answers 2xx with a body of 1 to 100000 bytes;
    - the body is a JPEG, PNG or GIF picture at least 10 and at most 2048 pixels high, at most
      2048 pixels wide, read from its header before it is decoded, and it decodes.
    The picture is written unchanged to the requested file, through a temporary file that
    replaces it, so the menus never read half a picture.

    Both threads are stopped when the controller is deleted: a request in flight is cancelled.
    Their results reach the message thread through juce::MessageManager::callAsync and are
    dropped when the controller is gone by then.

    Constructed, started and deleted on the message thread; isBusy may be asked from any
    thread, and the static functions from any thread.
*/
class PluginDatabaseController final
{
public:
    static constexpr int batchSize = 50;
    static constexpr size_t maxPictureBytes = 100000;
    static constexpr int minPictureHeight = 10;
    static constexpr int maxPictureDimension = 2048;
    static constexpr size_t maxAnswerBytes = 1024 * 1024;
    static constexpr size_t maxUploadBytes = 1024 * 1024;
    static constexpr int connectionTimeoutMs = 15000;

    /** The client over JUCE's web transport, or over the one given (tests), asking the image
        service the settings store names (PluginImageServiceAddress; the default hosts without
        a store). The store must outlive the controller. */
    explicit PluginDatabaseController (std::shared_ptr<PluginImageTransport> transport = PluginImageTransport::createDefault(),
                                       const juce::PropertySet* settings = nullptr);

    /** Stops the checker thread, then the download thread, cancelling a request in flight. */
    ~PluginDatabaseController();

    /** Starts looking for the types of the list that have no picture on disk, and then asks for
        pictures of them. Ignored while a check runs or its result is on its way. */
    void startThumbnailCheck (const juce::KnownPluginList& knownPlugins);

    /** True while a check or a download is under way, or its end is on its way to the message
        thread. */
    bool isBusy() const noexcept;

    //==============================================================================
    /** The picture file of a plug-in type: makeThumbnailFile of its manufacturer name and its
        descriptive name (its name when the descriptive name is empty). */
    static juce::File getThumbnailFile (const juce::PluginDescription& description);

    /** The application-data file "Thumbnails/" + hex of the 32-bit hash of the manufacturer
        name + "-" + hex of the 64-bit hash of the plug-in name + ".jpg" (lower-case digits
        without leading zeros); the folder is created when missing. */
    static juce::File makeThumbnailFile (const juce::String& manufacturerName, const juce::String& pluginName);

    /** The name alone of the plug-in type's picture file in "Thumbnails/", as getThumbnailFile
        names it; creates no folder. */
    static juce::String getThumbnailFileName (const juce::PluginDescription& description);

    /** Sends the picture with its particulars to the service as a multipart form and waits for
        the answer, which is ignored; nothing is sent when the picture file is missing, empty or
        larger than maxUploadBytes, or the service host the settings store names is not well
        formed. Failures are silent. Runs on the caller's thread (the thumbnail generator's). */
    static void uploadThumbnail (const PluginImageInfo& info, const juce::PropertySet* settings);

    /** The same over the given transport; returns true when the service answered 2xx. */
    static bool uploadThumbnail (const PluginImageInfo& info, PluginImageTransport& transport,
                                 const juce::PropertySet* settings);

    /** The same, cancelled from another thread through the cancellation (the thumbnail
        generator's shutdown). */
    static bool uploadThumbnail (const PluginImageInfo& info, PluginImageTransport& transport,
                                 const juce::PropertySet* settings, PluginImageTransport::Cancellation& cancellation);

    /** The version text the service is told ("appVersion"). */
    static juce::String getApplicationVersion();

private:
    class ThumbnailCheckerThread;
    class ThumbnailDownloadThread;

    void onCheckFinished (std::vector<PluginImageInfo> requests);
    void onCheckAborted();
    void onDownloadFinished();

    /** Asks the thread to exit (which cancels its request in flight), waits up to 2000 ms for
        it to end, and stops it with 1000 ms when it still runs. */
    static void stopThread (juce::Thread& thread);

    std::shared_ptr<PluginImageTransport> transport;
    const juce::PropertySet* settings = nullptr;

    std::unique_ptr<ThumbnailCheckerThread> checkerThread;
    std::unique_ptr<ThumbnailDownloadThread> downloadThread;
    juce::CriticalSection lock;
    std::atomic<bool> checking { false };
    std::atomic<bool> downloading { false };

    JUCE_DECLARE_WEAK_REFERENCEABLE (PluginDatabaseController)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginDatabaseController)
};
