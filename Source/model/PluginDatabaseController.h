#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

/** The client of the plug-in image service: finds the known plug-in types that have no picture
    in the "Thumbnails" folder, asks the service for pictures of them and stores the ones it
    offers.

    This is its first form, so that the catalogue can own it and offer its commands: starting a
    check does nothing yet and the client is never busy. The checker and downloader threads
    arrive with the image service work; the destructor will stop them.

    Constructed, started and destroyed on the message thread; isBusy may be asked from any
    thread.
*/
class PluginDatabaseController final
{
public:
    PluginDatabaseController();

    /** Stops the checker and downloader threads. */
    ~PluginDatabaseController();

    /** Starts looking for the types of the list that have no picture on disk; a check that is
        already running is not started again. */
    void startThumbnailCheck (const juce::KnownPluginList& knownPlugins);

    /** True while a check or a download is under way. */
    bool isBusy() const noexcept;

private:
    void stopThreads();

    std::atomic<bool> checking { false };
    std::atomic<bool> downloading { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginDatabaseController)
};
