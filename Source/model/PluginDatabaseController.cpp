/*
 * Finds the known plug-ins that have no picture on disk, asks an image service for them in batches
 * and stores the JPEG or PNG files it offers; it can also upload one picture. A check runs on its
 * own thread and posts its list to the message thread, where onCheckFinished starts the download
 * thread, which posts its end in turn. The flags checking and downloading, changed under the lock,
 * keep each stage to one run at a time. Both workers reach the controller only through a weak
 * reference, and a finished thread object stays until the next run or the destructor joins it.
 */
#include "model/PluginDatabaseController.h"

#include "services/SettingsStore.h"
#include "model/PluginImageServiceAddress.h"

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>
#include <set>

namespace PluginDatabaseControllerRules
{
    static constexpr const char* requestImagesPath = "/api/plugin-types/request-images";
    static constexpr const char* uploadImagePath = "/api/plugin-types/upload-image";
    static constexpr const char* applicationName = "Velunor";

    /** The program's version, for code that runs without the application object (tools,
        tests); the application object tells the same text. */
    static constexpr const char* programVersion = "2026.3.0";

    // The outermost bracket counts as level 1, so the expected answer (object, "images" array,
    // element object) needs only three levels.
    static constexpr int maxAnswerNesting = 32;
    static constexpr size_t maxUploadAnswerBytes = 64 * 1024;

    // stopThread waits this long first and then up to lastThreadWaitMs more, so a stuck worker can
    // hold its caller for about three seconds.
    static constexpr int firstThreadWaitMs = 2000;
    static constexpr int lastThreadWaitMs = 1000;

    using Post = std::function<void (PluginDatabaseController&)>;

    // The thumbnail's file name and the request to the service both use this choice. Changing it
    // would give pictures already stored under the old name a different path, and they would be
    // fetched again.
    static juce::String pluginNameOf (const juce::PluginDescription& description)
    {
        return description.descriptiveName.isNotEmpty() ? description.descriptiveName : description.name;
    }

    /** The "plugins" field of one request for pictures. */
    static juce::String makePluginsJson (const std::vector<PluginImageInfo>& requests, size_t begin, size_t end)
    {
        juce::Array<juce::var> list;

        for (auto i = begin; i < end; ++i)
        {
            const auto& r = requests[i];
            // The var made from the object below holds a reference count on it, so it needs no
            // delete.
            auto* object = new juce::DynamicObject();
            object->setProperty ("manufacturerName", r.manufacturerName);
            object->setProperty ("vendor", r.manufacturerName);
            object->setProperty ("pluginName", r.pluginName);
            // This name is the key of the exchange: handleElement accepts an offered picture only
            // if its "filename" equals the file name of a request.
            object->setProperty ("fileName", r.pictureFile.getFileName());
            object->setProperty ("category", r.category);
            object->setProperty ("version", r.version);
            list.add (juce::var (object));
        }

        return juce::JSON::toString (juce::var (list), false);
    }

    /** True when the JSON text opens more than limit arrays or objects inside each other. JUCE's
        parser descends recursively, so a deeply nested answer would exhaust the stack. Strings
        are skipped the way the parser reads them (double or single quotes, backslash escapes). */
    static bool isNestedDeeperThan (const juce::String& text, int limit)
    {
        // Holds the character that opened the current string, or 0 outside one. In {"a":"[["} the
        // two brackets inside the string are skipped, so the depth stays at 1.
        juce::juce_wchar quote = 0;
        bool escaped = false;
        int depth = 0;

        for (auto c : text)
        {
            if (quote != 0)
            {
                if (escaped)            escaped = false;
                else if (c == '\\')     escaped = true;
                else if (c == quote)    quote = 0;
                continue;
            }

            if (c == '"' || c == '\'')
                quote = c;
            else if (c == '[' || c == '{')
            {
                // Exactly limit levels pass; with a limit of 32 the 33rd open bracket ends the
                // scan.
                if (++depth > limit)
                    return true;
            }
            else if (c == ']' || c == '}')
                --depth;
        }

        return false;
    }

    /** The part of an offered file name after its last "/" or "\". */
    static juce::String lastPathPart (const juce::String& name)
    {
        // Without a separator both searches give -1, so the cut starts at 0 and keeps the whole
        // name. "a/b\c.jpg" gives "c.jpg", and a name ending in a separator gives an empty text,
        // which handleElement refuses.
        const auto cut = juce::jmax (name.lastIndexOfChar ('/'), name.lastIndexOfChar ('\\'));
        return name.substring (cut + 1);
    }

    struct PictureSize
    {
        int width = 0, height = 0;
    };

    static int bigEndian16 (const juce::uint8* p) noexcept { return (p[0] << 8) | p[1]; }

    // Computed in 64 bits because a first byte of 0x80 or more would reach the sign bit of an int:
    // ff ff ff ff gives 4294967295 here, not -1.
    static juce::int64 bigEndian32 (const juce::uint8* p) noexcept
    {
        return ((juce::int64) p[0] << 24) | ((juce::int64) p[1] << 16) | ((juce::int64) p[2] << 8) | p[3];
    }

    /** The size a JPEG declares in its first frame header. */
    static std::optional<PictureSize> readJpegSize (const juce::uint8* data, size_t size)
    {
        // A JPEG starts with the marker ff d8. The size test comes first, so data shorter than
        // four bytes, or none at all, is not read.
        if (size < 4 || data[0] != 0xff || data[1] != 0xd8)
            return {};

        size_t pos = 2;

        while (pos + 1 < size)
        {
            if (data[pos] != 0xff)
                return {};

            // A marker may be preceded by any number of ff fill bytes; the first other byte is the
            // marker code.
            while (pos < size && data[pos] == 0xff)
                ++pos;

            if (pos >= size)
                return {};

            const auto marker = data[pos++];

            if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7))
                continue;                                       // markers without a segment

            if (marker == 0xd9 || marker == 0xda || pos + 2 > size)
                return {};                                      // image data before any frame header

            // The segment length counts its own two bytes but not the marker. A value below 2 is
            // therefore malformed, and adding the length to pos lands on the next marker.
            const auto length = (size_t) bigEndian16 (data + pos);

            if (length < 2 || pos + length > size)
                return {};

            // The codes c0 to cf are frame headers except c4 (Huffman tables), c8 (reserved) and
            // cc (arithmetic coding conditioning), whose contents would be misread as a size.
            const bool isFrameHeader = marker >= 0xc0 && marker <= 0xcf
                                        && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;

            if (isFrameHeader)
            {
                // Seven bytes cover what is read next: length (2), sample precision (1), height
                // (2) and width (2).
                if (length < 7)
                    return {};

                // JPEG stores the height before the width, hence the swapped offsets. A segment
                // starting 00 11 08 04 38 07 80 gives height 0x0438 = 1080 and width 0x0780 =
                // 1920.
                return PictureSize { bigEndian16 (data + pos + 5), bigEndian16 (data + pos + 3) };
            }

            pos += length;
        }

        return {};
    }

    /** The size a PNG declares in its header chunk. */
    static std::optional<PictureSize> readPngSize (const juce::uint8* data, size_t size)
    {
        static constexpr juce::uint8 signature[] = { 0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a };

        // 24 bytes reach to the end of the height: signature (8), chunk length (4), the type
        // "IHDR" at 12, width at 16 and height at 20.
        if (size < 24 || std::memcmp (data, signature, sizeof (signature)) != 0
             || std::memcmp (data + 12, "IHDR", 4) != 0)
            return {};

        const auto width = bigEndian32 (data + 16), height = bigEndian32 (data + 20);

        // Without this test a width of 0x80000000 would turn negative in the cast to int.
        if (width > std::numeric_limits<int>::max() || height > std::numeric_limits<int>::max())
            return {};

        return PictureSize { (int) width, (int) height };
    }

    /** True for a JPEG or PNG whose declared size is within the limits and that decodes. The
        size is read from the header first: decoding allocates whatever the header declares. */
    static bool isAcceptablePicture (const juce::MemoryBlock& body)
    {
        const auto* data = static_cast<const juce::uint8*> (body.getData());
        auto size = readJpegSize (data, body.getSize());

        if (! size.has_value())
            size = readPngSize (data, body.getSize());

        // The minimum applies to the height alone; a width of one pixel is enough. Data that is
        // neither JPEG nor PNG has no size by now and is refused here, before any decoding.
        if (! size.has_value()
             || size->width < 1 || size->width > PluginDatabaseController::maxPictureDimension
             || size->height < PluginDatabaseController::minPictureHeight
             || size->height > PluginDatabaseController::maxPictureDimension)
            return false;

        // The decoded image serves only as proof that the data can be read and is then dropped.
        // The caller stores the received bytes, so a PNG ends up unchanged under a name ending in
        // ".jpg".
        const auto image = juce::ImageFileFormat::loadFrom (body.getData(), body.getSize());
        return image.isValid() && image.getHeight() >= PluginDatabaseController::minPictureHeight;
    }

    /** Writes through a temporary file beside the target that then replaces it. */
    static bool writeReplacing (const juce::File& target, const juce::MemoryBlock& data)
    {
        if (! target.getParentDirectory().createDirectory())
            return false;

        // The target is touched only by the final replacement, so a failed write leaves an earlier
        // picture as it was. The temporary file is deleted when this object goes out of scope.
        juce::TemporaryFile temporary (target);
        return temporary.getFile().replaceWithData (data.getData(), data.getSize())
            && temporary.overwriteTargetFileWithTemporary();
    }

    /** Posts a call of the controller to the message thread; it is dropped when the controller
        has been deleted by the time it arrives. */
    static void post (const juce::WeakReference<PluginDatabaseController>& owner, Post call)
    {
        // The weak reference is copied into the call and tested when the call runs, not when it is
        // posted, so a worker may post while the controller is being taken down.
        juce::MessageManager::callAsync ([owner, call = std::move (call)]
        {
            if (auto* controller = owner.get())
                call (*controller);
        });
    }
}

//==============================================================================
class PluginDatabaseController::ThumbnailCheckerThread final : public juce::Thread
{
public:
    ThumbnailCheckerThread (juce::WeakReference<PluginDatabaseController> ownerToTell,
                            juce::Array<juce::PluginDescription> typesToCheck)
        : juce::Thread ("ThumbnailChecker"),
          owner (std::move (ownerToTell)),
          types (std::move (typesToCheck))
    {
    }

    // Every way out of this loop posts one closing call. The flag checking stays true until such a
    // call arrives, and startThumbnailCheck refuses to start while it is set.
    void run() override
    {
        using namespace PluginDatabaseControllerRules;
        std::vector<PluginImageInfo> requests;

        for (const auto& type : types)
        {
            if (threadShouldExit())
            {
                post (owner, [] (PluginDatabaseController& c) { c.onCheckAborted(); });
                return;
            }

            auto file = getThumbnailFile (type);

            // Only the existence of the file counts, so a stored picture is never asked for again,
            // whatever its content.
            if (! file.existsAsFile())
                requests.push_back ({ type.manufacturerName, pluginNameOf (type), type.category, type.version, file });
        }

        post (owner, [requests] (PluginDatabaseController& c) { c.onCheckFinished (requests); });
    }

private:
    const juce::WeakReference<PluginDatabaseController> owner;
    const juce::Array<juce::PluginDescription> types;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ThumbnailCheckerThread)
};

//==============================================================================
class PluginDatabaseController::ThumbnailDownloadThread final : public juce::Thread,
                                                                private juce::Thread::Listener
{
public:
    // The application version is read here, on the thread that creates this object, so the worker
    // does not have to reach for the application object.
    ThumbnailDownloadThread (juce::WeakReference<PluginDatabaseController> ownerToTell,
                             std::shared_ptr<PluginImageTransport> transportToUse,
                             PluginImageServiceAddress serviceAddress,
                             std::vector<PluginImageInfo> imageRequests)
        : juce::Thread ("ThumbnailDownloader"),
          owner (std::move (ownerToTell)),
          transport (std::move (transportToUse)),
          address (std::move (serviceAddress)),
          appVersion (getApplicationVersion()),
          requests (std::move (imageRequests))
    {
        // Registers the object as listener to its own thread, so that a signal to exit reaches
        // exitSignalSent even while run is blocked in a request.
        addListener (this);
    }

    ~ThumbnailDownloadThread() override
    {
        removeListener (this);
    }

    void run() override
    {
        // An unusable address is logged once; the loop below then does not run at all, but the
        // closing post still clears the downloading flag.
        if (! address.isValid())
            juce::Logger::writeToLog ("PluginDatabaseController: the image service host \""
                                      + address.getServiceHost() + "\" is not a host name; no pictures asked for");

        for (size_t begin = 0; begin < requests.size() && address.isValid(); begin += (size_t) batchSize)
        {
            // Leaves the loop rather than the method, because onDownloadFinished must still be
            // posted.
            if (threadShouldExit())
                break;

            // The end is exclusive and capped for a short last batch: were batchSize 10, 23
            // requests would go out as 0 to 10, 10 to 20 and 20 to 23. A batch that fails is given
            // up without stopping the ones after it.
            handleBatch (begin, juce::jmin (begin + (size_t) batchSize, requests.size()));
        }

        PluginDatabaseControllerRules::post (owner, [] (PluginDatabaseController& c) { c.onDownloadFinished(); });
    }

private:
    /** Asking the thread to exit cancels its request in flight; later requests fail at once. */
    void exitSignalSent() override
    {
        // Called on the thread that asks for the exit, not on the download thread, which may be
        // waiting in send at that moment.
        cancellation.cancel();
    }

    // Sends one batch and works through the offered pictures one after the other. The checks on
    // the answer build on each other: complete, valid UTF-8, limited nesting, and only then
    // parsed. An answer that fails one is dropped as a whole.
    void handleBatch (size_t begin, size_t end)
    {
        using namespace PluginDatabaseControllerRules;

        const auto url = address.getEndpoint (requestImagesPath)
                             .withParameter ("appVersion", appVersion)
                             .withParameter ("appName", applicationName)
                             .withParameter ("plugins", makePluginsJson (requests, begin, end));

        if (threadShouldExit())
            return;

        const auto response = transport->send (url, true, connectionTimeoutMs, maxAnswerBytes, cancellation);

        // A truncated answer is JSON cut off at the size limit, so none of it is used.
        if (! response.isSuccess() || response.truncated || response.body.isEmpty())
            return;

        const auto* text = static_cast<const char*> (response.body.getData());

        if (! juce::CharPointer_UTF8::isValidString (text, (int) response.body.getSize()))
            return;

        const auto answerText = juce::String::fromUTF8 (text, (int) response.body.getSize());

        if (isNestedDeeperThan (answerText, maxAnswerNesting))
            return;

        juce::var answer;

        if (! juce::JSON::parse (answerText, answer).wasOk() || ! answer.isObject())
            return;

        // If "images" is missing this is a void value, getArray gives null and the batch ends
        // without pictures.
        const auto images = answer.getProperty ("images", {});

        if (const auto* elements = images.getArray())
        {
            for (const auto& element : *elements)
            {
                if (threadShouldExit())
                    return;

                handleElement (element);
            }
        }
    }

    // Fetches one offered picture. The service can only choose among the files asked for: its
    // "filename" is compared with the requests, and the path written to comes from the matching
    // request, never from the answer.
    void handleElement (const juce::var& element)
    {
        using namespace PluginDatabaseControllerRules;

        if (! element.isObject())
            return;

        const auto url = element.getProperty ("url", {});
        const auto offeredName = element.getProperty ("filename", {});

        // toString would turn numbers and other values into text as well, so the type is tested
        // first.
        if (! url.isString() || ! offeredName.isString())
            return;

        const auto urlText = url.toString();
        const auto fileName = lastPathPart (offeredName.toString());

        if (urlText.isEmpty() || fileName.isEmpty() || fileName.startsWithChar ('.') || fileName.contains (".."))
            return;

        // Searches all requests, not just those of the current batch. When two plug-in types share
        // a manufacturer and name they share the file too, and the first request stands for both.
        const auto request = std::find_if (requests.begin(), requests.end(),
                                           [&] (const PluginImageInfo& r) { return r.pictureFile.getFileName() == fileName; });

        if (request == requests.end() || fetched.count (fileName) > 0 || ! address.isAllowedPictureUrl (urlText))
            return;

        // Recorded before the transfer, so a picture that fails is not tried again in this run
        // even if it is offered twice. Its file is still missing, so a later check lists it again.
        fetched.insert (fileName);

        // The address is used as the service wrote it; parsing would split off its query
        // parameters and escape them anew.
        const auto response = transport->send (juce::URL::createWithoutParsing (urlText), false,
                                               connectionTimeoutMs, maxPictureBytes, cancellation);

        // The exit test comes after the transfer, so nothing is written once the thread was told
        // to stop. The picture test is last because it decodes the image.
        if (! response.isSuccess() || response.truncated || response.body.isEmpty()
             || threadShouldExit() || ! isAcceptablePicture (response.body))
            return;

        if (! writeReplacing (request->pictureFile, response.body))
            juce::Logger::writeToLog ("PluginDatabaseController: could not write " + request->pictureFile.getFullPathName());
    }

    const juce::WeakReference<PluginDatabaseController> owner;
    const std::shared_ptr<PluginImageTransport> transport;
    // A copy taken at the start: changes to the settings during a download do not affect it.
    const PluginImageServiceAddress address;
    const juce::String appVersion;
    const std::vector<PluginImageInfo> requests;
    // File names already tried in this run; only the download thread uses it, so it needs no lock.
    std::set<juce::String> fetched;
    // One object serves all requests of the thread, so a single cancel ends the current one and
    // those that would follow.
    PluginImageTransport::Cancellation cancellation;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ThumbnailDownloadThread)
};

//==============================================================================
PluginDatabaseController::PluginDatabaseController (std::shared_ptr<PluginImageTransport> transportToUse,
                                                    const juce::PropertySet* settingsToRead)
    : transport (std::move (transportToUse)),
      settings (settingsToRead)
{
    // The download thread calls the transport without testing for null. The settings are read anew
    // at the start of each download, so the set passed in must still exist then.
    jassert (transport != nullptr);
}

// Both threads must have ended before their objects are deleted. Calls they have already posted
// find the weak reference empty and do nothing.
PluginDatabaseController::~PluginDatabaseController()
{
    if (checkerThread != nullptr)
    {
        stopThread (*checkerThread);
        checkerThread.reset();
    }

    if (downloadThread != nullptr)
    {
        stopThread (*downloadThread);
        downloadThread.reset();
    }
}

void PluginDatabaseController::startThumbnailCheck (const juce::KnownPluginList& knownPlugins)
{
    const juce::ScopedLock sl (lock);

    // Only a running check blocks a new one. A check may start during a download, but
    // onCheckFinished then discards its result.
    if (checking)
        return;

    // With checking false the last check has posted its result, but its thread may still be on the
    // way out of run, so it is joined before the object is deleted.
    if (checkerThread != nullptr)
    {
        stopThread (*checkerThread);
        checkerThread.reset();
    }

    checking = true;
    // The thread works on its own list of types, so knownPlugins may change while the check runs.
    checkerThread = std::make_unique<ThumbnailCheckerThread> (this, knownPlugins.getTypes());
    checkerThread->startThread();
}

// Reads the flags without the lock, which onCheckFinished can hold for as long as stopThread
// waits.
bool PluginDatabaseController::isBusy() const noexcept
{
    return checking.load() || downloading.load();
}

// Arrives on the message thread through post and turns the result of a check into a download.
void PluginDatabaseController::onCheckFinished (std::vector<PluginImageInfo> requests)
{
    const juce::ScopedLock sl (lock);
    checking = false;

    // A list that arrives during a download is dropped, not queued; files still missing turn up
    // again in the next check.
    if (requests.empty() || downloading)
        return;

    if (downloadThread != nullptr)
    {
        stopThread (*downloadThread);
        downloadThread.reset();
    }

    downloading = true;
    // The address is built here, on the message thread, so the worker never reads the settings.
    downloadThread = std::make_unique<ThumbnailDownloadThread> (this, transport,
                                                                PluginImageServiceAddress::fromSettings (settings),
                                                                std::move (requests));
    downloadThread->startThread();
}

void PluginDatabaseController::onCheckAborted()
{
    const juce::ScopedLock sl (lock);
    checking = false;
}

// Only clears the flag. The thread posts this call from inside run and may not have ended yet, so
// its object is left for the next onCheckFinished or the destructor.
void PluginDatabaseController::onDownloadFinished()
{
    const juce::ScopedLock sl (lock);
    downloading = false;
}

void PluginDatabaseController::stopThread (juce::Thread& thread)
{
    // For the download thread this also triggers exitSignalSent, which cancels a request in flight
    // and so keeps the wait below short.
    thread.signalThreadShouldExit();

    if (! thread.waitForThreadToExit (PluginDatabaseControllerRules::firstThreadWaitMs))
    {
        juce::Logger::writeToLog ("PluginDatabaseController: " + thread.getThreadName() + " did not end in time");
        // The last resort: juce::Thread::stopThread ends the thread by force when this wait runs
        // out too, and whatever the thread held at that point is not released.
        thread.stopThread (PluginDatabaseControllerRules::lastThreadWaitMs);
    }
}

//==============================================================================
juce::File PluginDatabaseController::getThumbnailFile (const juce::PluginDescription& description)
{
    return makeThumbnailFile (description.manufacturerName, PluginDatabaseControllerRules::pluginNameOf (description));
}

namespace PluginDatabaseControllerRules
{
    // Hashing keeps characters that a file system forbids out of the name. Manufacturer "A" and
    // plug-in "B" give "41-42.jpg", and an empty manufacturer gives "0" in front of the dash. The
    // name identifies the stored file and matches the service's answers, so another hash or format
    // would orphan every picture already stored.
    static juce::String thumbnailFileName (const juce::String& manufacturerName, const juce::String& pluginName)
    {
        return juce::String::toHexString (manufacturerName.hashCode()) + "-" + juce::String::toHexString (pluginName.hashCode64()) + ".jpg";
    }
}

juce::File PluginDatabaseController::makeThumbnailFile (const juce::String& manufacturerName, const juce::String& pluginName)
{
    return getAppDataFile ("Thumbnails/" + PluginDatabaseControllerRules::thumbnailFileName (manufacturerName, pluginName));
}

juce::String PluginDatabaseController::getThumbnailFileName (const juce::PluginDescription& description)
{
    return PluginDatabaseControllerRules::thumbnailFileName (description.manufacturerName, PluginDatabaseControllerRules::pluginNameOf (description));
}

juce::String PluginDatabaseController::getApplicationVersion()
{
    if (auto* application = juce::JUCEApplicationBase::getInstance())
        return application->getApplicationVersion();

    return PluginDatabaseControllerRules::programVersion;
}

// Blocks until the request has ended and drops the result; a caller that needs to know the outcome
// uses an overload that returns bool.
void PluginDatabaseController::uploadThumbnail (const PluginImageInfo& info, const juce::PropertySet* settings)
{
    const auto transport = PluginImageTransport::createDefault();
    uploadThumbnail (info, *transport, settings);
}

bool PluginDatabaseController::uploadThumbnail (const PluginImageInfo& info, PluginImageTransport& transportToUse,
                                                const juce::PropertySet* settings)
{
    // Nobody else can reach this object, so the request ends only by itself or by its timeout.
    PluginImageTransport::Cancellation notCancelled;
    return uploadThumbnail (info, transportToUse, settings, notCancelled);
}

bool PluginDatabaseController::uploadThumbnail (const PluginImageInfo& info, PluginImageTransport& transportToUse,
                                                const juce::PropertySet* settings, PluginImageTransport::Cancellation& cancellation)
{
    using namespace PluginDatabaseControllerRules;

    const auto& file = info.pictureFile;

    // Missing, empty and oversized files are turned away before the address is read or anything is
    // sent.
    if (! file.existsAsFile() || file.getSize() <= 0 || file.getSize() > (juce::int64) maxUploadBytes)
        return false;

    const auto address = PluginImageServiceAddress::fromSettings (settings);

    if (! address.isValid())
        return false;

    const auto url = address.getEndpoint (uploadImagePath)
                         .withParameter ("appVersion", getApplicationVersion())
                         .withParameter ("appName", applicationName)
                         .withParameter ("manufacturerName", info.manufacturerName)
                         .withParameter ("vendor", info.manufacturerName)
                         .withParameter ("pluginName", info.pluginName)
                         .withParameter ("category", info.category)
                         .withParameter ("version", info.version)
                         .withParameter ("fileName", file.getFileName())
                         .withFileToUpload ("image", file, "image/jpeg");

    // Only the success of the request counts; the answer's body is not looked at, which is why a
    // small size limit is enough.
    return transportToUse.send (url, true, connectionTimeoutMs, maxUploadAnswerBytes, cancellation).isSuccess();
}
