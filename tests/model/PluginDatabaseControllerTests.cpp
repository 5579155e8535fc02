// The plug-in image client: picture file names, the check for types without a picture, the
// requests for pictures in batches of 50, the rules an offered picture must pass (file name,
// address, size, picture), redirects, the multipart upload, the service host setting, and
// stopping the threads while they work.
//
// The table tests run twice: against a scripted service inside the process (no network) and,
// in PluginImageServiceHttps, against a real HTTPS server on 127.0.0.1 through JUCE's web
// transport. The client trusts that server's throw-away certificate authority only inside a
// child test process with a private mount namespace, in which the system's certificate folder
// holds that one authority (PluginImageServiceTls starts it).
#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include "model/LoopbackHttpsServer.h"
#include "model/PluginDatabaseController.h"
#include "model/PluginImageServiceAddress.h"
#include "model/ScriptedImageService.h"
#include "ui/plugins/PluginThumbnailGenerator.h"
#include "rig/CapturingLogger.h"
#include "rig/MessagePump.h"
#include "rig/TestAppContext.h"
#include "rig/TestEnvironment.h"

#include <atomic>
#include <string>
#include <thread>

using velunor::test::CapturingLogger;
using velunor::test::ImageServiceBackend;
using velunor::test::LoopbackHttpsServer;
using velunor::test::RouteAnswer;
using velunor::test::ScriptedImageService;
using velunor::test::TestCertificates;
using velunor::test::TestAppContext;
using velunor::test::TestEnvironment;

namespace
{
    // The routes are set and counted by these same paths, so a client that posted elsewhere would
    // show up as a request count of 0.
    constexpr const char* requestImagesPath = "/api/plugin-types/request-images";
    constexpr const char* uploadImagePath = "/api/plugin-types/upload-image";
    // Links the two halves of the HTTPS tests: PluginImageServiceTls sets this variable for its
    // child process, and insidePrivateTrustStore reads it there. Without it the
    // PluginImageServiceHttps tests skip themselves.
    constexpr const char* certificatesVariable = "VELUNOR_TEST_IMAGE_SERVICE_CERTS";
    constexpr int networkTimeoutMs = 30000;

    //==============================================================================
    juce::MemoryBlock makeJpeg (int width, int height)
    {
        // The size and the drawing are fixed by the arguments alone, so two calls with the same
        // arguments describe the same picture. Several tests use this when they take the data from
        // one call and the length from another.
        juce::Image image (juce::Image::RGB, width, height, true);
        juce::Graphics g (image);
        g.setGradientFill (juce::ColourGradient (juce::Colours::orange, 0, 0, juce::Colours::navy, (float) width, (float) height, false));
        g.fillAll();

        juce::MemoryOutputStream out;
        juce::JPEGImageFormat format;
        format.writeImageToStream (image, out);
        return out.getMemoryBlock();
    }

    juce::MemoryBlock makePng (int width, int height)
    {
        juce::Image image (juce::Image::ARGB, width, height, true);
        // The temporary Graphics ends with this statement, so the drawing is finished before the
        // image is encoded below.
        juce::Graphics (image).fillAll (juce::Colours::green);

        juce::MemoryOutputStream out;
        juce::PNGImageFormat().writeImageToStream (image, out);
        return out.getMemoryBlock();
    }

    /** The JPEG grown to exactly totalSize bytes with comment segments after its start marker. */
    juce::MemoryBlock padJpeg (const juce::MemoryBlock& jpeg, size_t totalSize)
    {
        // The subtraction is unsigned, so totalSize must not be smaller than the JPEG. The
        // difference must be 0 or at least 4, because the smallest comment segment is a two-byte
        // marker and a two-byte length.
        auto remaining = totalSize - jpeg.getSize();
        juce::MemoryBlock padding;

        while (remaining > 0)
        {
            // The length field of a JPEG segment has 16 bits, so one segment cannot fill every
            // gap. 60000 stays below that limit, and the loop adds as many segments as the gap
            // needs.
            auto segment = juce::jmin (remaining, (size_t) 60000);

            // A rest of 1 to 3 bytes could not hold another segment's four header bytes, so this
            // segment gives up 4 bytes to the next one. With 60002 bytes to fill, 60000 would
            // leave 2; 59996 leaves 6, which is a header and 2 bytes of filler.
            if (remaining - segment > 0 && remaining - segment < 4)
                segment -= 4;

            // The length counts its own two bytes but not the marker before it. A segment of 60000
            // bytes therefore declares 59998, written high byte first as 0xea 0x5e, and carries
            // 59996 bytes of filler.
            const auto length = segment - 2;
            const juce::uint8 header[] = { 0xff, 0xfe, (juce::uint8) (length >> 8), (juce::uint8) (length & 0xff) };
            padding.append (header, sizeof (header));
            juce::MemoryBlock filler (segment - 4, true);
            padding.append (filler.getData(), filler.getSize());
            remaining -= segment;
        }

        juce::MemoryBlock result;
        // The two bytes of the start marker must stay in front, so the padding goes in right
        // behind them and the rest of the JPEG follows unchanged. The picture still decodes as
        // before; only the file is longer.
        result.append (jpeg.getData(), 2);
        result.append (padding.getData(), padding.getSize());
        result.append (static_cast<const char*> (jpeg.getData()) + 2, jpeg.getSize() - 2);
        return result;
    }

    /** The JPEG with the size in its frame header replaced (the picture data stay as they are). */
    juce::MemoryBlock withDeclaredSize (juce::MemoryBlock jpeg, int width, int height)
    {
        // The block is a by-value parameter, so the caller's JPEG is not changed.
        auto* bytes = static_cast<juce::uint8*> (jpeg.getData());

        // The search starts behind the two-byte start marker. The bound keeps the highest index
        // used below, i + 8, inside the block.
        for (size_t i = 2; i + 9 < jpeg.getSize(); ++i)
        {
            // 0xff 0xc0 starts a baseline frame header. After it come two bytes of length and one
            // of precision, which puts the height at offsets 5 and 6 and the width at 7 and 8,
            // high byte first. 60000 becomes 0xea 0x60. Without such a header the JPEG comes back
            // as it was.
            if (bytes[i] == 0xff && bytes[i + 1] == 0xc0)
            {
                bytes[i + 5] = (juce::uint8) (height >> 8);
                bytes[i + 6] = (juce::uint8) (height & 0xff);
                bytes[i + 7] = (juce::uint8) (width >> 8);
                bytes[i + 8] = (juce::uint8) (width & 0xff);
                break;
            }
        }

        return jpeg;
    }

    // The byte count leaves out the terminating zero, so a body made here holds exactly the
    // characters of the text.
    juce::MemoryBlock textBlock (const juce::String& text)
    {
        return juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8());
    }

    // Sets only the status and the body. The tests for redirects and stalled requests fill in a
    // RouteAnswer themselves.
    RouteAnswer answerWith (const juce::MemoryBlock& body, int status = 200)
    {
        RouteAnswer answer;
        answer.status = status;
        answer.body = body;
        return answer;
    }

    //==============================================================================
    juce::PluginDescription makeType (int index)
    {
        // Each index gives a distinct file and uniqueId, so the list does not treat two of these
        // types as duplicates and fillList adds exactly count entries.
        juce::PluginDescription d;
        d.pluginFormatName = "VST3";
        d.manufacturerName = "Maker " + juce::String (index % 7);
        d.name = "Plug " + juce::String (index);
        // Every third type has no descriptive name, so one list covers both sources of the plug-in
        // name: the descriptive name, and the plain name when that is empty. Type 3 is just "Plug
        // 3", type 4 is "Plug 4 Stereo".
        d.descriptiveName = index % 3 == 0 ? juce::String() : "Plug " + juce::String (index) + " Stereo";
        d.category = index % 2 == 0 ? "Fx" : "Instrument";
        d.version = "1." + juce::String (index);
        d.fileOrIdentifier = "/plugins/plug" + juce::String (index) + ".vst3";
        d.uniqueId = index + 1;
        return d;
    }

    // The order inside the list is KnownPluginList's own affair, so tests that care about order
    // read it back with getTypes() and do not count on the index given to makeType.
    void fillList (juce::KnownPluginList& list, int first, int count)
    {
        for (int i = first; i < first + count; ++i)
            list.addType (makeType (i));
    }

    /** Points the client at the backend; pictures only from the service host. */
    void useService (const ImageServiceBackend& backend)
    {
        // Both settings are written on every call. The settings object is shared, so a picture
        // host set for one table row would otherwise still be allowed in the next row.
        TestAppContext::settings().setValue (PluginImageServiceAddress::serviceHostKey, backend.getServiceHost());
        TestAppContext::settings().setValue (PluginImageServiceAddress::pictureHostKey, juce::String());
    }

    // Starts a check and pumps messages until the client is idle again, including any downloads
    // that follow the check. This relies on isBusy() being true as soon as startThumbnailCheck
    // returns when there is work; otherwise the wait would end before anything had happened.
    // Callers assert the result, which tells whether the client became idle within the time.
    bool runCheck (PluginDatabaseController& controller, const juce::KnownPluginList& list, int timeoutMs)
    {
        controller.startThumbnailCheck (list);
        return velunor::test::pumpUntil ([&] { return ! controller.isBusy(); }, timeoutMs);
    }

    // The elements are pasted in as raw JSON, so a test can offer malformed ones; an empty text
    // gives an empty array. The extra "note" member makes every such answer also check that
    // unknown members do no harm.
    juce::String imagesAnswer (const juce::String& elements)
    {
        return "{ \"note\": \"ignored\", \"images\": [ " + elements + " ] }";
    }

    juce::String replaceAll (juce::String text, const juce::StringPairArray& values)
    {
        // The braces belong to the keys, so "{A}" does not match inside "{A_UPPER}", nor "{other}"
        // inside "{otherPort}". That makes the order of the replacements irrelevant.
        for (auto& key : values.getAllKeys())
            text = text.replace (key, values[key]);
        return text;
    }

    //==============================================================================
    // The tables that run against both kinds of service.

    /** 120 types without pictures give three requests of 50, 50 and 20 types in list order. */
    void expectBatchesOf50 (ImageServiceBackend& backend, int timeoutMs)
    {
        // The ASSERT macros used in these shared table functions leave only the function itself,
        // so the tests call them as their last step.
        useService (backend);
        // The answer offers no pictures, so the recorded requests are the POSTs alone and can be
        // counted directly.
        backend.setRoute (juce::String ("POST ") + requestImagesPath, answerWith (textBlock (imagesAnswer ({}))));

        juce::KnownPluginList list;
        fillList (list, 0, 120);
        const auto types = list.getTypes();

        PluginDatabaseController controller (backend.getTransport(), &TestAppContext::settings());
        ASSERT_TRUE (runCheck (controller, list, timeoutMs));

        const auto requests = backend.getRequests();
        // This must stop the function on failure, because the loop below indexes expectedSizes
        // with the request number.
        ASSERT_EQ (requests.size(), 3u);

        const int expectedSizes[] = { 50, 50, 20 };
        // Runs on across the requests: the first must hold types 0 to 49, the second 50 to 99 and
        // the third 100 to 119. A type skipped, repeated or moved at a batch border shifts every
        // later comparison.
        int typeIndex = 0;

        for (size_t i = 0; i < requests.size(); ++i)
        {
            const auto& r = requests[i];
            SCOPED_TRACE ("request " + std::to_string (i));
            EXPECT_EQ (r.method, "POST");
            EXPECT_EQ (r.path, requestImagesPath);
            EXPECT_EQ (r.authority, backend.getServiceHost());
            // Both the names and their order are compared, and the values below are read by
            // position.
            EXPECT_EQ (r.formNames, juce::StringArray ({ "appVersion", "appName", "plugins" }));
            ASSERT_EQ (r.formValues.size(), 3);
            EXPECT_EQ (r.formValues[0], PluginDatabaseController::getApplicationVersion());
            EXPECT_EQ (r.formValues[1], "Velunor");
            EXPECT_TRUE (r.formValues[2].containsChar ('\n')) << "the plugins text is not written on one line";

            const auto plugins = juce::JSON::parse (r.formValues[2]);
            ASSERT_TRUE (plugins.isArray());
            // A wrong size ends the function here, which keeps typeIndex inside the 120 types.
            ASSERT_EQ (plugins.size(), expectedSizes[i]);

            for (auto& object : *plugins.getArray())
            {
                const auto& type = types.getReference (typeIndex++);
                // The same choice decides the name of the picture file, so the text shown to the
                // service and the file name it must answer with belong to one another.
                const auto pluginName = type.descriptiveName.isNotEmpty() ? type.descriptiveName : type.name;
                EXPECT_EQ (object["manufacturerName"].toString(), type.manufacturerName);
                // The manufacturer is sent under two keys, and both must carry the same value.
                EXPECT_EQ (object["vendor"].toString(), type.manufacturerName);
                EXPECT_EQ (object["pluginName"].toString(), pluginName);
                EXPECT_EQ (object["fileName"].toString(), PluginDatabaseController::getThumbnailFile (type).getFileName());
                EXPECT_EQ (object["category"].toString(), type.category);
                EXPECT_EQ (object["version"].toString(), type.version);
            }

            // The parsed object keeps its members in the order in which they were read, so this
            // compares the order in the text that was sent, not only the set of keys.
            const auto& first = plugins[0].getDynamicObject()->getProperties();
            juce::StringArray memberOrder;
            for (auto& property : first)
                memberOrder.add (property.name.toString());
            EXPECT_EQ (memberOrder, juce::StringArray ({ "manufacturerName", "vendor", "pluginName", "fileName", "category", "version" }));
        }

        EXPECT_EQ (typeIndex, 120);
    }

    /** One element of "images" at a time: which are stored, and which are fetched at all. */
    void expectElementRules (ImageServiceBackend& backend, int timeoutMs)
    {
        juce::KnownPluginList list;
        list.addType (makeType (4));
        const auto pictureFile = PluginDatabaseController::getThumbnailFile (makeType (4));
        const auto fileName = pictureFile.getFileName();
        // Makes sure the row with the name in other case really offers a different name. If the
        // two were equal, that row would offer the requested file and its expectation would be
        // wrong.
        ASSERT_NE (fileName.toUpperCase(), fileName);

        juce::StringPairArray values;
        values.set ("{A}", fileName);
        values.set ("{A_UPPER}", fileName.toUpperCase());
        values.set ("{service}", backend.getServiceHost());
        values.set ("{other}", backend.getOtherHost());
        values.set ("{host}", backend.getHostName());
        values.set ("{port}", juce::String (backend.getPort()));
        // No server has to listen there: the row that uses this port expects the address to be
        // refused before any fetch.
        values.set ("{otherPort}", juce::String (backend.getPort() + 1));

        // stored and fetches are checked apart, so a row can tell an element refused before the
        // network was used from one whose picture was fetched and then thrown away.
        struct Case
        {
            const char* name;
            const char* elements;       // the content of the "images" array
            bool pictureHostIsOther;    // the other host name is the configured picture host
            bool stored;
            int fetches;
        };

        // Each row changes one thing against the first, accepted row. In the row with folders, the
        // JSON text x\\{A} decodes to a single backslash, so both kinds of slash must count as
        // separators and only the last part remains as the name. In the row with a user name,
        // everything before the @ is user information and the real host is the other one. The two
        // rows with two elements check that a refusal affects only its own element and that a
        // stored file is not fetched again.
        const Case cases[] = {
            { "an offered picture of a requested file",
              R"({ "url": "https://{service}/pictures/good.jpg", "filename": "{A}", "size": 1 })", false, true, 1 },
            { "folders in the offered name are dropped",
              R"({ "url": "https://{service}/pictures/good.jpg", "filename": "../thumbs/x\\{A}" })", false, true, 1 },
            { "a file that was not requested",
              R"({ "url": "https://{service}/pictures/good.jpg", "filename": "123-abc.jpg" })", false, false, 0 },
            { "a requested name in other case",
              R"({ "url": "https://{service}/pictures/good.jpg", "filename": "{A_UPPER}" })", false, false, 0 },
            { "a name starting with a dot",
              R"({ "url": "https://{service}/pictures/good.jpg", "filename": ".{A}" })", false, false, 0 },
            { "two dots alone",
              R"({ "url": "https://{service}/pictures/good.jpg", "filename": "pictures/.." })", false, false, 0 },
            { "an empty name",
              R"({ "url": "https://{service}/pictures/good.jpg", "filename": "" })", false, false, 0 },
            { "plain http",
              R"({ "url": "http://{service}/pictures/good.jpg", "filename": "{A}" })", false, false, 0 },
            { "the scheme in capitals",
              R"({ "url": "HTTPS://{service}/pictures/good.jpg", "filename": "{A}" })", false, false, 0 },
            { "another host",
              R"({ "url": "https://{other}/pictures/good.jpg", "filename": "{A}" })", false, false, 0 },
            { "the configured picture host",
              R"({ "url": "https://{other}/pictures/good.jpg", "filename": "{A}" })", true, true, 1 },
            { "the service host on another port",
              R"({ "url": "https://{host}:{otherPort}/pictures/good.jpg", "filename": "{A}" })", false, false, 0 },
            { "the service host as user name before another host",
              R"({ "url": "https://{service}@{other}/pictures/good.jpg", "filename": "{A}" })", false, false, 0 },
            { "the service host as the start of a longer host name",
              R"({ "url": "https://{host}.example.test:{port}/pictures/good.jpg", "filename": "{A}" })", false, false, 0 },
            { "an element that is not an object",
              R"("https://{service}/pictures/good.jpg")", false, false, 0 },
            { "a url that is not a text",
              R"({ "url": 5, "filename": "{A}" })", false, false, 0 },
            { "no url",
              R"({ "filename": "{A}" })", false, false, 0 },
            { "a refused element does not stop the next one",
              R"({ "url": "http://{service}/pictures/good.jpg", "filename": "{A}" }, { "url": "https://{service}/pictures/good.jpg", "filename": "{A}" })", false, true, 1 },
            { "a file offered twice is fetched once",
              R"({ "url": "https://{service}/pictures/good.jpg", "filename": "{A}" }, { "url": "https://{service}/pictures/good.jpg", "filename": "{A}" })", false, true, 1 },
        };

        const auto picture = makeJpeg (40, 30);
        // One controller serves all rows, so the table also shows that nothing from an earlier
        // answer carries over into a later check.
        PluginDatabaseController controller (backend.getTransport(), &TestAppContext::settings());

        for (auto& c : cases)
        {
            SCOPED_TRACE (c.name);
            // A type whose picture exists is not asked for. Without this, a row after a stored
            // picture would send no POST and miss the expected count of 1.
            pictureFile.deleteFile();
            backend.clearRequests();
            backend.clearRoutes();
            useService (backend);

            // This must come after useService, which empties the picture host for every row.
            if (c.pictureHostIsOther)
                TestAppContext::settings().setValue (PluginImageServiceAddress::pictureHostKey, backend.getOtherHost());

            backend.setRoute (juce::String ("POST ") + requestImagesPath,
                              answerWith (textBlock (imagesAnswer (replaceAll (c.elements, values)))));
            // The picture is served in every row, including those expected to refuse it, so a
            // count of 0 means that the client did not ask.
            backend.setRoute ("GET /pictures/good.jpg", answerWith (picture));

            ASSERT_TRUE (runCheck (controller, list, timeoutMs));
            // Every row must reach the service once. This rules out that a picture is missing
            // merely because no check took place.
            EXPECT_EQ (backend.countRequests ("POST", requestImagesPath), 1);
            EXPECT_EQ (backend.countRequests ("GET", "/pictures/good.jpg"), c.fetches);
            EXPECT_EQ (pictureFile.existsAsFile(), c.stored);

            if (c.stored)
            {
                juce::MemoryBlock written;
                pictureFile.loadFileAsData (written);
                // The file must hold the very bytes that were served: the client may decode the
                // picture to examine it but must not write it encoded anew.
                EXPECT_EQ (written, picture);
            }
        }

        // Counts everything in the folder, so a file written under a wrong name in any row is
        // found here. The count of 1 needs a last row that stores its picture, because each row
        // deletes the file first; a new refused row belongs further up in the table.
        EXPECT_EQ (pictureFile.getParentDirectory().findChildFiles (juce::File::findFilesAndDirectories, false).size(), 1)
            << "only the requested picture was ever written into the folder";
    }

    /** What the picture fetch must bring for the picture to be stored. */
    void expectPictureLimits (ImageServiceBackend& backend, int timeoutMs)
    {
        juce::KnownPluginList list;
        list.addType (makeType (8));
        const auto pictureFile = PluginDatabaseController::getThumbnailFile (makeType (8));

        struct Case
        {
            const char* name;
            juce::MemoryBlock body;
            int status;
            bool stored;
        };

        // The limits are tested on both sides: 100000 bytes and 10 pixels of height still pass,
        // 100001 bytes and 9 pixels do not. The JPEG with the changed header is a small file that
        // claims 3.6 billion pixels, so it passes the byte limit and must be refused for its
        // declared size. The PNG is accepted although the file name ends in .jpg.
        const Case cases[] = {
            { "a body of exactly 100000 bytes", padJpeg (makeJpeg (40, 30), 100000), 200, true },
            { "a body of 100001 bytes", padJpeg (makeJpeg (40, 30), 100001), 200, false },
            { "an empty body", {}, 200, false },
            { "a picture 9 pixels high", makeJpeg (40, 9), 200, false },
            { "a picture 10 pixels high", makeJpeg (40, 10), 200, true },
            { "a JPEG that declares 60000 by 60000 pixels", withDeclaredSize (makeJpeg (40, 30), 60000, 60000), 200, false },
            { "a PNG picture", makePng (40, 30), 200, true },
            { "a body that is no picture", textBlock ("no picture here"), 200, false },
            { "a picture with an error status", makeJpeg (40, 30), 404, false },
        };

        PluginDatabaseController controller (backend.getTransport(), &TestAppContext::settings());

        for (auto& c : cases)
        {
            SCOPED_TRACE (c.name);
            pictureFile.deleteFile();
            backend.clearRequests();
            useService (backend);

            const auto element = "{ \"url\": \"https://" + backend.getServiceHost() + "/pictures/p.jpg\", \"filename\": \""
                                 + pictureFile.getFileName() + "\" }";
            // Both routes are set again in every row, so clearing the requests is enough between
            // rows.
            backend.setRoute (juce::String ("POST ") + requestImagesPath, answerWith (textBlock (imagesAnswer (element))));
            backend.setRoute ("GET /pictures/p.jpg", answerWith (c.body, c.status));

            ASSERT_TRUE (runCheck (controller, list, timeoutMs));
            // The fetch happens in every row, also in the refused ones. The address and name are
            // fine here, and the decision rests on the status and content that come back.
            EXPECT_EQ (backend.countRequests ("GET", "/pictures/p.jpg"), 1);
            ASSERT_EQ (pictureFile.existsAsFile(), c.stored);

            if (c.stored)
            {
                juce::MemoryBlock written;
                pictureFile.loadFileAsData (written);
                // For the padded JPEG this also shows that the comment segments were kept and no
                // byte was cut off.
                EXPECT_EQ (written, c.body);
            }
        }
    }

    /** A picture address that redirects is not followed, whether to another host or the same. */
    void expectRedirectsRefused (ImageServiceBackend& backend, int timeoutMs)
    {
        juce::KnownPluginList list;
        list.addType (makeType (5));
        const auto pictureFile = PluginDatabaseController::getThumbnailFile (makeType (5));

        struct Case
        {
            const char* name;
            juce::String target;
        };

        // The second target would be allowed if it were offered directly. It shows that the
        // redirect itself is refused, not just the host it leads to.
        const Case cases[] = {
            { "to another host", "https://" + backend.getOtherHost() + "/pictures/good.jpg" },
            { "to the service host", "https://" + backend.getServiceHost() + "/pictures/good.jpg" },
        };

        PluginDatabaseController controller (backend.getTransport(), &TestAppContext::settings());

        for (auto& c : cases)
        {
            SCOPED_TRACE (c.name);
            pictureFile.deleteFile();
            backend.clearRequests();
            useService (backend);

            RouteAnswer redirect;
            redirect.status = 302;
            redirect.location = c.target;
            backend.setRoute ("GET /pictures/moved.jpg", redirect);
            // The target serves a usable picture, so a client that followed the redirect would
            // store it and fail both checks below.
            backend.setRoute ("GET /pictures/good.jpg", answerWith (makeJpeg (40, 30)));

            const auto element = "{ \"url\": \"https://" + backend.getServiceHost() + "/pictures/moved.jpg\", \"filename\": \""
                                 + pictureFile.getFileName() + "\" }";
            backend.setRoute (juce::String ("POST ") + requestImagesPath, answerWith (textBlock (imagesAnswer (element))));

            ASSERT_TRUE (runCheck (controller, list, timeoutMs));
            EXPECT_EQ (backend.countRequests ("GET", "/pictures/moved.jpg"), 1);
            EXPECT_EQ (backend.countRequests ("GET", "/pictures/good.jpg"), 0) << "the redirect was followed";
            EXPECT_FALSE (pictureFile.existsAsFile());
        }
    }

    //==============================================================================
    struct MultipartPart
    {
        juce::String headers;
        // A std::string with its own length, because the picture part contains zero bytes.
        std::string content;
    };

    std::vector<MultipartPart> splitMultipart (const juce::MemoryBlock& body, const juce::String& boundary)
    {
        // The first boundary stands at the very start of the body without a line break before it.
        // With one put in front, the same delimiter finds the first boundary and all later ones.
        const std::string text = "\r\n" + std::string (static_cast<const char*> (body.getData()), body.getSize());
        // The line break before a boundary belongs to the boundary. Having it in the delimiter
        // keeps it out of the part's content, which matters when the picture is compared byte for
        // byte.
        const std::string delimiter = "\r\n--" + boundary.toStdString();
        std::vector<MultipartPart> parts;

        auto pos = text.find (delimiter);

        while (pos != std::string::npos)
        {
            const auto start = pos + delimiter.size();
            const auto next = text.find (delimiter, start);

            // The closing boundary matches the delimiter too, so it ends the last part, and the
            // next turn finds nothing more and stops here. If the closing boundary is absent, the
            // last part is not returned and the caller's count comes out too low.
            if (next == std::string::npos)
                break;

            const auto part = text.substr (start, next - start);
            const auto headerEnd = part.find ("\r\n\r\n");

            // A part begins with the line break that ends the boundary line, then come the
            // headers, an empty line and the content. For "\r\nA: b\r\n\r\nxy" headerEnd is 6, so
            // the headers are the 4 characters from position 2, "A: b", and the content starts at
            // position 10, "xy". Text without this shape is left out of the result.
            if (part.rfind ("\r\n", 0) == 0 && headerEnd != std::string::npos)
                parts.push_back ({ juce::String (part.substr (2, headerEnd - 2)), part.substr (headerEnd + 4) });

            pos = next;
        }

        return parts;
    }

    juce::String dispositionValue (const juce::String& headers, const juce::String& key)
    {
        // Takes the text between the quotes after the first match, and gives an empty text when
        // the key is absent. Since name=" also occurs inside filename=", looking up "name" relies
        // on the name standing before the filename in the header.
        return headers.fromFirstOccurrenceOf (key + "=\"", false, false).upToFirstOccurrenceOf ("\"", false, false);
    }

    /** True when the test runs inside the child process with the private certificate store. */
    bool insidePrivateTrustStore (TestCertificates& certificates)
    {
        const auto folder = juce::SystemStats::getEnvironmentVariable (certificatesVariable, {});

        // The normal case when the whole test program runs: the variable is not set and the caller
        // skips the test.
        if (folder.isEmpty())
            return false;

        // Only the folder is passed on. The certificate files in it were made by the parent
        // process.
        certificates.folder = juce::File (folder);
        return true;
    }

    std::unique_ptr<LoopbackHttpsServer> startServer (const juce::File& certificate, const juce::File& key)
    {
        auto server = std::make_unique<LoopbackHttpsServer> (TestEnvironment::getScratchFolder().getChildFile ("server"),
                                                             certificate, key);
        juce::String error;

        // A failed start is recorded as a test failure here and returned as null. The ASSERT
        // macros cannot be used in a function that returns a value, so each caller has to check
        // the pointer itself before using the server.
        if (! server->start (error))
        {
            ADD_FAILURE() << error;
            return {};
        }

        return server;
    }
}

//==============================================================================
TEST (PluginDatabaseController, PictureFilesAreNamedByTheHashesOfManufacturerAndPluginName)
{
    auto withDescriptiveName = makeType (1);
    // Index 3 is a multiple of 3, so makeType leaves the descriptive name empty; the next line
    // guards this against changes in makeType.
    auto withoutDescriptiveName = makeType (3);
    ASSERT_TRUE (withoutDescriptiveName.descriptiveName.isEmpty());

    const auto file = PluginDatabaseController::getThumbnailFile (withDescriptiveName);
    EXPECT_EQ (file.getParentDirectory(), TestEnvironment::getAppDataFolder().getChildFile ("Thumbnails"));
    // Merely asking for the file name must have created the folder, since nothing has been written
    // into it so far.
    EXPECT_TRUE (file.getParentDirectory().isDirectory());
    EXPECT_EQ (file, PluginDatabaseController::makeThumbnailFile (withDescriptiveName.manufacturerName, withDescriptiveName.descriptiveName));
    EXPECT_EQ (PluginDatabaseController::getThumbnailFile (withoutDescriptiveName),
               PluginDatabaseController::makeThumbnailFile (withoutDescriptiveName.manufacturerName, withoutDescriptiveName.name));

    // Two groups of lower-case hexadecimal digits without leading zeros.
    for (auto& [maker, name] : std::vector<std::pair<juce::String, juce::String>> { { "Maker", "Plug" }, { "", "" }, { "Ä Söhne", "Ω" } })
    {
        const auto fileName = PluginDatabaseController::makeThumbnailFile (maker, name).getFileName();
        // Splitting at the hyphen shows that there is exactly one of them and that neither hash is
        // written as a negative number.
        const auto groups = juce::StringArray::fromTokens (fileName.upToLastOccurrenceOf (".jpg", false, false), "-", {});
        SCOPED_TRACE (fileName.toStdString());
        ASSERT_TRUE (fileName.endsWith (".jpg"));
        ASSERT_EQ (groups.size(), 2);

        for (auto& g : groups)
        {
            EXPECT_TRUE (g.isNotEmpty() && g.containsOnly ("0123456789abcdef"));
            // A hash of zero is the one case in which a group may start with "0".
            EXPECT_TRUE (g == "0" || ! g.startsWith ("0"));
        }
    }

    // Empty texts are valid input and both give the hash 0, so a type without names still has a
    // usable file name.
    EXPECT_EQ (PluginDatabaseController::makeThumbnailFile ("", "").getFileName(), "0-0.jpg");
}

TEST (PluginDatabaseController, CheckAsksOnlyForTypesWithoutAPicture)
{
    ScriptedImageService service;
    useService (service);
    service.setRoute (juce::String ("POST ") + requestImagesPath, answerWith (textBlock (imagesAnswer ({}))));

    juce::KnownPluginList list;
    fillList (list, 0, 6);
    const auto types = list.getTypes();

    // The text is no picture at all. The check goes by whether the file exists and does not look
    // at its content.
    for (int i : { 0, 2, 3 })
        PluginDatabaseController::getThumbnailFile (types[i]).replaceWithText ("picture");

    PluginDatabaseController controller (service.getTransport(), &TestAppContext::settings());
    ASSERT_TRUE (runCheck (controller, list, 5000));

    const auto requests = service.getRequests();
    ASSERT_EQ (requests.size(), 1u);
    const auto plugins = juce::JSON::parse (requests[0].formValues[2]);
    ASSERT_EQ (plugins.size(), 3);

    // The positions in the list that were left without a file above. They are expected in list
    // order.
    const int missing[] = { 1, 4, 5 };

    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (plugins[i]["fileName"].toString(), PluginDatabaseController::getThumbnailFile (types[missing[i]]).getFileName());

    // With every picture on disk nothing is sent and the client is idle again.
    for (auto& t : types)
        PluginDatabaseController::getThumbnailFile (t).replaceWithText ("picture");

    // The controller is used again, so this also covers a second check after a finished one.
    service.clearRequests();
    ASSERT_TRUE (runCheck (controller, list, 5000));
    EXPECT_TRUE (service.getRequests().empty());
}

TEST (PluginDatabaseController, RequestsGoOutInBatchesOf50)
{
    ScriptedImageService service;
    expectBatchesOf50 (service, 5000);
}

TEST (PluginDatabaseController, OfferedPicturesPassTheElementRules)
{
    ScriptedImageService service;
    expectElementRules (service, 5000);
}

TEST (PluginDatabaseController, OfferedPicturesPassTheSizeAndHeightLimits)
{
    ScriptedImageService service;
    expectPictureLimits (service, 5000);
}

TEST (PluginDatabaseController, PictureRedirectsAreNotFollowed)
{
    ScriptedImageService service;
    expectRedirectsRefused (service, 5000);
}

TEST (PluginDatabaseController, UnusableAnswersYieldNoPictures)
{
    ScriptedImageService service;
    useService (service);

    juce::KnownPluginList list;
    list.addType (makeType (2));
    const auto pictureFile = PluginDatabaseController::getThumbnailFile (makeType (2));
    // An element that would be accepted in a proper answer. In the rows that use it, only the form
    // or status of the answer can be the reason for refusing it.
    const auto goodElement = "{ \"url\": \"https://" + service.getServiceHost() + "/pictures/good.jpg\", \"filename\": \""
                             + pictureFile.getFileName() + "\" }";
    service.setRoute ("GET /pictures/good.jpg", answerWith (makeJpeg (40, 30)));

    // The length is given because the text must go in without its terminating zero: 2 invalid
    // bytes and 14 characters of JSON make 16.
    const juce::MemoryBlock invalidUtf8 ("\xff\xfe{\"images\": []}", 16);

    struct Case
    {
        const char* name;
        juce::MemoryBlock body;
        int status;
    };

    // The deeply nested rows guard against a parser that recurses once per bracket and runs out of
    // stack. The one with '"' is aimed at a depth count that ignores single quotes: it would take
    // that double quote as the start of a string, end it at the quote before images and start
    // another at the quote after it, so the 100000 brackets would seem to be inside a string. The
    // row above 1 MiB is valid JSON followed by spaces, so only its length speaks against it.
    const Case cases[] = {
        { "an empty answer", {}, 200 },
        { "an answer that is not JSON", textBlock ("<html>images</html>"), 200 },
        { "a JSON array", textBlock ("[" + goodElement + "]"), 200 },
        { "no images member", textBlock ("{ \"pictures\": [" + goodElement + "] }"), 200 },
        { "images that are no array", textBlock ("{ \"images\": " + goodElement + " }"), 200 },
        { "a good answer with an error status", textBlock (imagesAnswer (goodElement)), 500 },
        { "an answer nested 100000 deep", textBlock (juce::String::repeatedString ("[", 100000)), 200 },
        { "an answer nested deep inside a string and a single-quoted string",
          textBlock ("{ \"a\": \"[[[\", \"b\": '\"', \"images\": " + juce::String::repeatedString ("[", 100000) + " }"), 200 },
        { "an answer longer than 1 MiB", textBlock (imagesAnswer (goodElement) + juce::String::repeatedString (" ", 1024 * 1024)), 200 },
        { "an answer that is not UTF-8", invalidUtf8, 200 },
    };

    PluginDatabaseController controller (service.getTransport(), &TestAppContext::settings());

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        service.clearRequests();
        service.setRoute (juce::String ("POST ") + requestImagesPath, answerWith (c.body, c.status));

        // Every unusable answer must still bring the client back to idle within the time.
        ASSERT_TRUE (runCheck (controller, list, 5000));
        // No row stores a picture, so the type stays missing and each new check asks for it again.
        EXPECT_EQ (service.countRequests ("POST", requestImagesPath), 1);
        EXPECT_EQ (service.countRequests ("GET", "/pictures/good.jpg"), 0);
        EXPECT_FALSE (pictureFile.existsAsFile());
    }

    // The same client still stores a picture from a good answer afterwards.
    service.setRoute (juce::String ("POST ") + requestImagesPath, answerWith (textBlock (imagesAnswer (goodElement))));
    // Also proves the setup: the picture route and the element work, so the zeros above come from
    // the answers being refused.
    ASSERT_TRUE (runCheck (controller, list, 5000));
    EXPECT_TRUE (pictureFile.existsAsFile());
}

TEST (PluginDatabaseController, ASecondCheckWhileOneRunsIsIgnored)
{
    ScriptedImageService service;
    useService (service);
    service.setRoute (juce::String ("POST ") + requestImagesPath, answerWith (textBlock (imagesAnswer ({}))));

    juce::KnownPluginList first, second;
    // The two lists share no type, so the file names in the request tell which of the checks was
    // carried out.
    fillList (first, 0, 3);
    fillList (second, 10, 3);

    PluginDatabaseController controller (service.getTransport(), &TestAppContext::settings());
    controller.startThumbnailCheck (first);
    // No message has been pumped since the start, so the client must count as busy from the call
    // itself and not only once its thread reports something.
    EXPECT_TRUE (controller.isBusy());
    controller.startThumbnailCheck (second);
    ASSERT_TRUE (velunor::test::pumpUntil ([&] { return ! controller.isBusy(); }));

    const auto requests = service.getRequests();
    // Exactly one request also shows that the second list was not kept and sent later.
    ASSERT_EQ (requests.size(), 1u);
    const auto plugins = juce::JSON::parse (requests[0].formValues[2]);
    ASSERT_EQ (plugins.size(), 3);
    EXPECT_EQ (plugins[0]["fileName"].toString(), PluginDatabaseController::getThumbnailFile (first.getTypes()[0]).getFileName());
}

TEST (PluginDatabaseController, ACheckResultWhileADownloadRunsIsDropped)
{
    ScriptedImageService service;
    useService (service);
    const auto route = juce::String ("POST ") + requestImagesPath;
    service.setRoute (route, answerWith (textBlock (imagesAnswer ({}))));
    // Holding the answer keeps the download running for as long as the test needs, so the second
    // check cannot slip in after its end.
    service.holdRoute (route);

    juce::KnownPluginList list;
    fillList (list, 0, 2);

    PluginDatabaseController controller (service.getTransport(), &TestAppContext::settings());
    controller.startThumbnailCheck (list);
    // One waiting request means that the first check has ended and its download is under way. This
    // is a later stage than in the test above, where the check itself was still running.
    ASSERT_TRUE (velunor::test::pumpUntil ([&] { return service.getNumWaiting() == 1; }));

    // The download waits for its answer; a new check finds more types but its result is dropped.
    fillList (list, 20, 2);
    controller.startThumbnailCheck (list);
    // A dropped result leaves no trace to wait for, so a fixed time has to do.
    velunor::test::pumpFor (500);           // the new check's result arrives and is dropped
    EXPECT_TRUE (controller.isBusy());

    service.releaseHeld();
    ASSERT_TRUE (velunor::test::pumpUntil ([&] { return ! controller.isBusy(); }));
    ASSERT_EQ (service.getRequests().size(), 1u);
    // The list held 4 types by the time the answer was released, but the request still names only
    // the 2 that the first check had found.
    EXPECT_EQ (juce::JSON::parse (service.getRequests()[0].formValues[2]).size(), 2);

    // The user can start the check again, and then every type without a picture is asked for.
    service.clearRequests();
    ASSERT_TRUE (runCheck (controller, list, 5000));
    ASSERT_EQ (service.getRequests().size(), 1u);
    // The empty answer brought no pictures, so the 2 types of the first check are still missing
    // and are asked for together with the 2 added later.
    EXPECT_EQ (juce::JSON::parse (service.getRequests()[0].formValues[2]).size(), 4);
}

TEST (PluginDatabaseController, ServiceHostComesFromTheSettings)
{
    // There is no call to useService here, because the first check needs settings in which the
    // service host has not been set.
    ScriptedImageService service;
    service.setRoute (juce::String ("POST ") + requestImagesPath, answerWith (textBlock (imagesAnswer ({}))));

    juce::KnownPluginList list;
    list.addType (makeType (1));
    PluginDatabaseController controller (service.getTransport(), &TestAppContext::settings());

    // Without the setting the default host is asked.
    ASSERT_TRUE (runCheck (controller, list, 5000));
    ASSERT_EQ (service.getRequests().size(), 1u);
    // The scripted service takes requests for whatever host is asked, so the default address can
    // be checked without any network.
    EXPECT_EQ (service.getRequests()[0].authority, PluginImageServiceAddress::defaultServiceHost);

    // A setting that is not a host sends nothing, neither a request for pictures nor an upload.
    for (auto bad : { "evil.test/path?x=", "user@evil.test", "http://evil.test", "evil.test:99999", "" })
    {
        SCOPED_TRACE (bad);
        service.clearRequests();
        TestAppContext::settings().setValue (PluginImageServiceAddress::serviceHostKey, juce::String (bad));
        // The type still has no picture, so there is something to ask for; the check must end
        // without a request and must not hang.
        ASSERT_TRUE (runCheck (controller, list, 5000));

        const auto picture = PluginDatabaseController::makeThumbnailFile ("Maker", "Upload");
        // A real picture is written so that the host setting is the only reason for the upload to
        // fail.
        picture.replaceWithData (makeJpeg (40, 30).getData(), makeJpeg (40, 30).getSize());
        EXPECT_FALSE (PluginDatabaseController::uploadThumbnail ({ "Maker", "Upload", "Fx", "1.0", picture }, *service.getTransport(), &TestAppContext::settings()));
        EXPECT_TRUE (service.getRequests().empty());
    }

    // The refusal must also leave a message in the log, since the check itself just ends.
    EXPECT_TRUE (CapturingLogger::current().contains ("is not a host name"));
}

TEST (PluginDatabaseController, PictureAddressesMustNameAnAllowedHostExactly)
{
    // One host without a port and one with a port, so the table covers both the default port of
    // https and an explicit one.
    const PluginImageServiceAddress address ("images.example.com", "storage.example.net:8443");

    struct Case
    {
        const char* url;
        bool allowed;
    };

    // The port is part of the comparison: leaving it out equals 443, and nothing else matches a
    // host given without one. The rows with @, a backslash, ? and # are addresses that different
    // parsers split at different places, so they could disagree about the host; all of them are
    // refused. An address without a path passes, but one in which ? or # follows the host directly
    // does not.
    const Case cases[] = {
        { "https://images.example.com/p/a.jpg", true },
        { "https://images.example.com:443/p/a.jpg", true },
        { "https://images.example.com", true },
        { "https://storage.example.net:8443/bucket/a.jpg?sig=1", true },
        { "https://storage.example.net/bucket/a.jpg", false },             // the picture host's port is 8443
        { "https://images.example.com:8443/p/a.jpg", false },
        { "https://other.images.example.com/p/a.jpg", false },              // no suffix match
        { "https://images.example.com.evil.test/p/a.jpg", false },
        { "https://Images.example.com/p/a.jpg", false },                    // case-sensitive
        { "https://images.example.com@evil.test/p/a.jpg", false },
        { "https://evil.test\\@images.example.com/p/a.jpg", false },
        { "https://images.example.com?@evil.test/", false },
        { "https://images.example.com#@evil.test/", false },
        { "https://images.example.com/p/a b.jpg", false },
        { "https://[::1]/p/a.jpg", false },
        { "http://images.example.com/p/a.jpg", false },
        { "ftp://images.example.com/p/a.jpg", false },
        { "//images.example.com/p/a.jpg", false },
    };

    for (auto& c : cases)
        EXPECT_EQ (address.isAllowedPictureUrl (c.url), c.allowed) << c.url;

    // Without a picture host only the service host serves pictures.
    const PluginImageServiceAddress serviceOnly ("images.example.com", "");
    EXPECT_TRUE (serviceOnly.isAllowedPictureUrl ("https://images.example.com/p/a.jpg"));
    // The same address was allowed by the object above, so the difference comes from the picture
    // host alone.
    EXPECT_FALSE (serviceOnly.isAllowedPictureUrl ("https://storage.example.net:8443/bucket/a.jpg"));
}

TEST (PluginDatabaseController, UploadSendsNothingWithoutAUsablePictureFile)
{
    ScriptedImageService service;
    useService (service);
    service.setRoute (juce::String ("POST ") + uploadImagePath, answerWith (textBlock ("ok")));

    const auto folder = TestEnvironment::getScratchFolder();
    const auto missing = folder.getChildFile ("missing.jpg");
    const auto empty = folder.getChildFile ("empty.jpg");
    const auto huge = folder.getChildFile ("huge.jpg");
    const auto good = folder.getChildFile ("good.jpg");
    empty.create();
    // One byte over the limit. The temporary block lives until the end of the statement, so its
    // data stay valid during the write.
    huge.replaceWithData (juce::MemoryBlock (PluginDatabaseController::maxUploadBytes + 1, true).getData(), PluginDatabaseController::maxUploadBytes + 1);
    good.replaceWithData (makeJpeg (40, 30).getData(), makeJpeg (40, 30).getSize());

    struct Case
    {
        juce::File file;
        bool sent;
    };

    // The folder row passes an existing path that is no file. The good file comes last and shows
    // that route and settings work, so the refusals before it are due to the files.
    const Case cases[] = { { missing, false }, { folder, false }, { empty, false }, { huge, false }, { good, true } };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.file.getFileName());
        service.clearRequests();
        // uploadThumbnail is called directly and returns the outcome, so the requests can be
        // counted at once without pumping messages.
        EXPECT_EQ (PluginDatabaseController::uploadThumbnail ({ "Maker", "Plug", "Fx", "1.0", c.file }, *service.getTransport(), &TestAppContext::settings()), c.sent);
        EXPECT_EQ (service.countRequests ("POST", uploadImagePath), c.sent ? 1 : 0);
    }
}

//==============================================================================
TEST (PluginDatabaseControllerConcurrency, DeletingTheControllerCancelsTheRequestInFlight)
{
    ScriptedImageService service;
    useService (service);
    RouteAnswer stall;
    // The service gives no answer to such a request, so only a cancellation from the client can
    // end it.
    stall.stall = true;
    service.setRoute (juce::String ("POST ") + requestImagesPath, stall);

    juce::KnownPluginList list;
    fillList (list, 0, 3);

    auto controller = std::make_unique<PluginDatabaseController> (service.getTransport(), &TestAppContext::settings());
    std::atomic<bool> stopPolling { false };
    std::atomic<int> busyAnswers { 0 };
    // Calls isBusy() from another thread while this one starts the check. Both counters are atomic
    // because the two threads share them.
    std::thread poller ([&]
    {
        while (! stopPolling)
            if (controller->isBusy())
                ++busyAnswers;
    });

    controller->startThumbnailCheck (list);
    // The request must be in flight before the controller is deleted; otherwise the test would
    // cover only the end of the check.
    ASSERT_TRUE (velunor::test::pumpUntil ([&] { return service.getNumWaiting() == 1; }));
    EXPECT_TRUE (velunor::test::pumpUntil ([&] { return busyAnswers.load() > 0; })) << "another thread sees the client busy";

    stopPolling = true;
    // The thread uses the controller through the pointer, so it must have ended before reset()
    // deletes the object.
    poller.join();
    controller.reset();

    // The single waiting request ended by being cancelled, not by an answer, and none is left
    // behind after the destructor has returned.
    EXPECT_EQ (service.getNumCancelledWhileWaiting(), 1);
    EXPECT_EQ (service.getNumWaiting(), 0);
    // This text in the log would mean that a thread was not finished within its time limit.
    EXPECT_FALSE (CapturingLogger::current().contains ("did not end in time"));

    // The download's end notice is still on its way; it must find no controller.
    velunor::test::pumpFor (100);
}

TEST (PluginDatabaseControllerConcurrency, ChecksAndDownloadsEndCleanlyWhenFinishedOrInterrupted)
{
    ScriptedImageService service;
    useService (service);

    juce::KnownPluginList list;
    // 1000 types make 20 batches of 50, which gives the interruptions below a longer run to fall
    // into.
    fillList (list, 0, 1000);
    const auto firstType = list.getTypes()[0];
    const auto pictureFile = PluginDatabaseController::getThumbnailFile (firstType);
    const auto picture = makeJpeg (40, 30);
    const auto element = "{ \"url\": \"https://" + service.getServiceHost() + "/pictures/good.jpg\", \"filename\": \""
                         + pictureFile.getFileName() + "\" }";
    // Every batch gets the same answer, which offers the picture of one type only.
    service.setRoute (juce::String ("POST ") + requestImagesPath, answerWith (textBlock (imagesAnswer (element))));
    service.setRoute ("GET /pictures/good.jpg", answerWith (picture));

    // Deleted at once, during the check, during the download.
    for (int round = 0; round < 4; ++round)
    {
        PluginDatabaseController controller (service.getTransport(), &TestAppContext::settings());
        controller.startThumbnailCheck (list);
        // Pumps for 0, 2, 4 and 6 ms, after which the controller is destroyed at the end of the
        // loop body. Which stage is hit depends on the machine, so the test checks only that the
        // threads ended in time.
        velunor::test::pumpFor (round * 2);
    }

    EXPECT_FALSE (CapturingLogger::current().contains ("did not end in time"));

    // Run to the end: the picture written by the download thread is read here.
    pictureFile.deleteFile();
    // The file was removed first because one of the interrupted rounds may already have stored it,
    // and then this run would not have to fetch it.
    PluginDatabaseController controller (service.getTransport(), &TestAppContext::settings());
    ASSERT_TRUE (runCheck (controller, list, 30000));
    juce::MemoryBlock written;
    // The client is idle at this point, so the download thread must have finished writing the file
    // before the busy state ended.
    ASSERT_TRUE (pictureFile.loadFileAsData (written));
    EXPECT_EQ (written, picture);
}

//==============================================================================
// Against a real HTTPS server. These run only in the child process that PluginImageServiceTls
// starts, where the client trusts the test's certificate authority.

class PluginImageServiceHttps : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A skip in SetUp keeps the test body from running. In the normal process these tests are
        // therefore listed as skipped, and their real run is the one in the child process.
        if (! insidePrivateTrustStore (certificates))
            GTEST_SKIP() << "runs inside PluginImageServiceTls";
    }

    /** A loopback server with the certificate of the trusted authority. */
    std::unique_ptr<LoopbackHttpsServer> startTrustedServer()
    {
        // Null when the server did not start, with the failure already recorded.
        return startServer (certificates.getServerCertificate(), certificates.getServerKey());
    }

    // SetUp fills in the folder; it is not set when the test is skipped.
    TestCertificates certificates;
};

TEST_F (PluginImageServiceHttps, RequestsGoOutInBatchesOf50)
{
    auto server = startTrustedServer();
    ASSERT_NE (server, nullptr);
    // The same table as in the scripted test, but with the longer time limit, since every request
    // needs a real connection and a TLS handshake.
    expectBatchesOf50 (*server, networkTimeoutMs);
}

TEST_F (PluginImageServiceHttps, OfferedPicturesPassTheElementRules)
{
    auto server = startTrustedServer();
    ASSERT_NE (server, nullptr);
    expectElementRules (*server, networkTimeoutMs);
}

TEST_F (PluginImageServiceHttps, OfferedPicturesPassTheSizeAndHeightLimits)
{
    auto server = startTrustedServer();
    ASSERT_NE (server, nullptr);
    expectPictureLimits (*server, networkTimeoutMs);
}

TEST_F (PluginImageServiceHttps, PictureRedirectsAreNotFollowed)
{
    auto server = startTrustedServer();
    ASSERT_NE (server, nullptr);
    // Here JUCE's own web transport is in use, so this also shows that it does not follow the
    // redirect by itself before the client sees the answer.
    expectRedirectsRefused (*server, networkTimeoutMs);
}

TEST_F (PluginImageServiceHttps, UploadIsAMultipartPostOfTheFieldsAndTheJpeg)
{
    auto server = startTrustedServer();
    ASSERT_NE (server, nullptr);
    useService (*server);
    server->setRoute (juce::String ("POST ") + uploadImagePath, answerWith (textBlock ("thanks")));

    // The names contain &, =, | and double quotes, which would damage a form that was url-encoded
    // or quoted carelessly. The picture file is named by hashes, so none of these characters gets
    // into the file name.
    const PluginImageInfo info { "Maker & Sons", "Plug=1 \"Stereo\"", "Fx|Delay", "2.4.1",
                                 PluginDatabaseController::makeThumbnailFile ("Maker & Sons", "Plug=1 \"Stereo\"") };
    const auto picture = makeJpeg (120, 80);
    info.pictureFile.replaceWithData (picture.getData(), picture.getSize());

    EXPECT_TRUE (PluginDatabaseController::uploadThumbnail (info, *server->getTransport(), &TestAppContext::settings()));

    const auto requests = server->getRequests();
    ASSERT_EQ (requests.size(), 1u);
    const auto& r = requests[0];
    EXPECT_EQ (r.method, "POST");
    EXPECT_EQ (r.path, uploadImagePath);
    ASSERT_TRUE (r.contentType.startsWith ("multipart/form-data; boundary="));

    const auto parts = splitMultipart (r.body, r.contentType.fromFirstOccurrenceOf ("boundary=", false, false));
    // The eight text fields and the picture. This must stop the test on failure, as the parts are
    // read by index below.
    ASSERT_EQ (parts.size(), 9u);

    const std::pair<const char*, juce::String> fields[] = {
        { "appVersion", PluginDatabaseController::getApplicationVersion() },
        { "appName", "Velunor" },
        { "manufacturerName", info.manufacturerName },
        { "vendor", info.manufacturerName },
        { "pluginName", info.pluginName },
        { "category", info.category },
        { "version", info.version },
        { "fileName", info.pictureFile.getFileName() },
    };

    // Compares part by part, so the order of the fields is fixed too, not only their values.
    for (size_t i = 0; i < std::size (fields); ++i)
    {
        EXPECT_EQ (dispositionValue (parts[i].headers, "name"), fields[i].first);
        EXPECT_EQ (juce::String::fromUTF8 (parts[i].content.data(), (int) parts[i].content.size()), fields[i].second);
    }

    // The picture follows the text fields as the last part.
    const auto& image = parts[8];
    EXPECT_EQ (dispositionValue (image.headers, "name"), "image");
    EXPECT_EQ (dispositionValue (image.headers, "filename"), info.pictureFile.getFileName());
    EXPECT_TRUE (image.headers.contains ("Content-Type: image/jpeg"));
    // Compared as raw bytes, so a conversion of line ends or a cut at the first zero byte on the
    // way would be noticed.
    EXPECT_EQ (juce::MemoryBlock (image.content.data(), image.content.size()), picture);
}

TEST_F (PluginImageServiceHttps, TheThumbnailGeneratorUploadsOnItsOwnThread)
{
    auto server = startTrustedServer();
    ASSERT_NE (server, nullptr);
    useService (*server);
    server->setRoute (juce::String ("POST ") + uploadImagePath, answerWith (textBlock ("thanks")));

    const PluginImageInfo info { "Maker", "Captured", "Fx", "1.0", PluginDatabaseController::makeThumbnailFile ("Maker", "Captured") };
    const auto picture = makeJpeg (80, 60);
    info.pictureFile.replaceWithData (picture.getData(), picture.getSize());

    PluginThumbnailGenerator generator (&TestAppContext::settings(), server->getTransport());
    // The upload has only been started when this returns true; its end is seen through
    // isUploading(), and the requests may be read only after that.
    ASSERT_TRUE (generator.startUpload (info));
    ASSERT_TRUE (velunor::test::pumpUntil ([&] { return ! generator.isUploading(); }, networkTimeoutMs));

    const auto requests = server->getRequests();
    ASSERT_EQ (requests.size(), 1u);
    EXPECT_EQ (requests[0].path, uploadImagePath);
    EXPECT_TRUE (requests[0].contentType.startsWith ("multipart/form-data"));
}

TEST_F (PluginImageServiceHttps, AServerWithACertificateFromAnotherAuthorityIsRefused)
{
    // This certificate comes from an authority that is not in the private certificate folder,
    // although the server is otherwise the same.
    auto rogue = startServer (certificates.getRogueCertificate(), certificates.getRogueKey());
    ASSERT_NE (rogue, nullptr);
    useService (*rogue);
    // Both routes would answer properly, so a failure can come only from the connection.
    rogue->setRoute (juce::String ("POST ") + requestImagesPath, answerWith (textBlock (imagesAnswer ({}))));
    rogue->setRoute (juce::String ("POST ") + uploadImagePath, answerWith (textBlock ("thanks")));

    juce::KnownPluginList list;
    list.addType (makeType (1));
    PluginDatabaseController controller (rogue->getTransport(), &TestAppContext::settings());
    // A failed handshake must bring the client back to idle just as an unusable answer does.
    ASSERT_TRUE (runCheck (controller, list, networkTimeoutMs));

    const auto picture = PluginDatabaseController::makeThumbnailFile ("Maker", "Upload");
    picture.replaceWithData (makeJpeg (40, 30).getData(), makeJpeg (40, 30).getSize());
    EXPECT_FALSE (PluginDatabaseController::uploadThumbnail ({ "Maker", "Upload", "Fx", "1.0", picture }, *rogue->getTransport(), &TestAppContext::settings()));

    // The server records a request only once it has been read, so an empty list shows that no
    // plug-in data left the client before the certificate was refused.
    EXPECT_TRUE (rogue->getRequests().empty()) << "a request got through the TLS handshake";
}

TEST_F (PluginImageServiceHttps, DeletingTheControllerCancelsARequestInFlight)
{
    auto server = startTrustedServer();
    ASSERT_NE (server, nullptr);
    useService (*server);
    RouteAnswer stall;
    stall.stall = true;
    server->setRoute (juce::String ("POST ") + requestImagesPath, stall);

    juce::KnownPluginList list;
    list.addType (makeType (1));

    auto controller = std::make_unique<PluginDatabaseController> (server->getTransport(), &TestAppContext::settings());
    controller->startThumbnailCheck (list);
    // Waits until the server has the complete request, so the client is blocked waiting for an
    // answer when the controller is deleted.
    ASSERT_TRUE (velunor::test::pumpUntil ([&] { return server->countRequests ("POST", requestImagesPath) == 1; }, networkTimeoutMs));

    controller.reset();
    EXPECT_FALSE (CapturingLogger::current().contains ("did not end in time"));
    // JUCE logs this text when a thread does not stop in time and is ended by force, which could
    // leave locks held and memory unreleased.
    EXPECT_FALSE (CapturingLogger::current().contains ("killing thread"));
    // Lets messages that are still queued arrive while the controller no longer exists.
    velunor::test::pumpFor (100);
}

//==============================================================================
TEST (PluginImageServiceTls, RealTransportTrustsTheTestAuthorityOnlyInsideItsOwnProcess)
{
    TestCertificates certificates;
    juce::String error;
    ASSERT_TRUE (TestCertificates::create (TestEnvironment::getScratchFolder().getChildFile ("certificates"), certificates, error)) << error;

    // This process does not trust the test's authority: the real transport refuses the server.
    {
        // The inner block ends this server before the child process starts servers of its own.
        auto server = startServer (certificates.getServerCertificate(), certificates.getServerKey());
        ASSERT_NE (server, nullptr);
        useService (*server);
        server->setRoute (juce::String ("POST ") + uploadImagePath, answerWith (textBlock ("thanks")));

        const auto picture = PluginDatabaseController::makeThumbnailFile ("Maker", "Upload");
        picture.replaceWithData (makeJpeg (40, 30).getData(), makeJpeg (40, 30).getSize());
        // This is the counterpart of the tests in the child: the same server and certificate
        // succeed there, so what decides is the authority in the certificate folder.
        EXPECT_FALSE (PluginDatabaseController::uploadThumbnail ({ "Maker", "Upload", "Fx", "1.0", picture }, *server->getTransport(), &TestAppContext::settings()));
        EXPECT_TRUE (server->getRequests().empty());
    }

    // A child test process in its own user and mount namespace, whose certificate folder holds
    // the test's authority alone, runs the tests against the real server.
    {
        juce::ChildProcess probe;
        // Tries the same namespace options on a command that does nothing. Systems that forbid
        // them to ordinary users skip the rest here, after the refusal above has already been
        // checked.
        if (! probe.start (juce::StringArray { "unshare", "-Urm", "true" }, 0)
             || ! probe.waitForProcessToFinish (30000) || probe.getExitCode() != 0)
            GTEST_SKIP() << "user namespaces are not available here: the HTTPS tests against the loopback server cannot run";
    }

    // The empty tmpfs hides the system's certificates, then the authority is copied in as the only
    // one. If either the mount or the copy fails, the script ends with 90, so the tests cannot run
    // against the system's own certificates. After shift drops the certificate path, exec replaces
    // the shell with the remaining command, whose exit code is then the one seen here.
    const auto script = "mount -t tmpfs velunor-certs /etc/ssl/certs && cp \"$1\" /etc/ssl/certs/ca-certificates.crt || exit 90; "
                        "shift; exec \"$@\"";
    // The "sh" after the script becomes $0, the path of the authority $1, and everything from
    // "env" on is the command left after the shift. The child is this same test program, and the
    // filter keeps it to the HTTPS tests, so it does not start this test again.
    const juce::StringArray command {
        "unshare", "-Urm", "sh", "-c", script, "sh", certificates.getTrustedCa().getFullPathName(),
        "env", juce::String (certificatesVariable) + "=" + certificates.folder.getFullPathName(),
        juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName(),
        "--gtest_filter=PluginImageServiceHttps.*", "--gtest_color=no"
    };

    juce::ChildProcess child;
    ASSERT_TRUE (child.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr));
    // Reads until the child closes its output, and only then waits for its end. The other way
    // round, a child with much output could fill the pipe and block while this process waits for
    // it.
    const auto output = child.readAllProcessOutput();
    child.waitForProcessToFinish (60000);

    EXPECT_EQ (child.getExitCode(), 0u) << output;
    // An exit code of 0 is not enough, because a run in which every test was skipped also ends
    // with 0. The number must match the count of PluginImageServiceHttps tests, so it changes
    // whenever one is added or removed.
    EXPECT_TRUE (output.contains ("[  PASSED  ] 8 tests")) << output;
    EXPECT_FALSE (output.contains ("[  SKIPPED ]")) << output;
}
