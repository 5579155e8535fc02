// Pictures of plug-in windows: which requests are taken, the 1.5 s capture of real windows on the
// virtual display (scaled to at most 400 pixels), what keeps an old picture (a hidden or closed
// window, a window beyond the screen, a folder that cannot be written), and the upload on
// "UploadThread" to an image service inside the process.
#include <gtest/gtest.h>

#include "services/SettingsKeys.h"
#include "model/DataModule.h"
#include "model/PluginContainer.h"
#include "model/PluginDatabaseController.h"
#include "model/PluginImageServiceAddress.h"
#include "model/ProcessorManager.h"
#include "model/ProcessorManagerTestHelpers.h"
#include "model/ScriptedImageService.h"
#include "rig/MessagePump.h"
#include "rig/TestAppContext.h"
#include "rig/TestPlugins.h"
#include "rig/VirtualDisplay.h"
#include "ui/plugins/PluginHeaderWindow.h"
#include "ui/plugins/PluginThumbnailGenerator.h"
#include "ui/plugins/PluginUIWindow.h"
#include "ui/plugins/PluginWindowManager.h"

#include <memory>
#include <unistd.h>

using velunor::test::TestAppContext;
using velunor::test::VirtualDisplay;

namespace
{
    juce::PluginDescription thumbnailTestType (const juce::String& name)
    {
        juce::PluginDescription type;
        type.pluginFormatName = "VST3";
        type.manufacturerName = "Thumb Maker";
        type.name = type.descriptiveName = name;
        type.category = "Fx";
        type.version = "1.2";
        return type;
    }

    /** A plain desktop window of one colour and a size. */
    struct ThumbnailTestWindow final : public juce::Component
    {
        ThumbnailTestWindow (juce::Colour c, juce::Rectangle<int> bounds) : colour (c)
        {
            setOpaque (true);
            setBounds (bounds);
            addToDesktop (0);
            setVisible (true);
        }

        void paint (juce::Graphics& g) override   { g.fillAll (colour); }

        const juce::Colour colour;
    };

    /** Waits for the generator's next capture; returns whether it wrote a picture. */
    struct ThumbnailCaptures
    {
        explicit ThumbnailCaptures (PluginThumbnailGenerator& g)
        {
            g.onCaptured = [this] (const juce::File& file, bool written) { files.add (file); writes.add (written); };
        }

        bool waitForOne()
        {
            // A hang guard only: under AddressSanitizer on a loaded machine DPF's editor window
            // takes up to 17 s to open, and the picture comes 1.5 s after it.
            const auto before = files.size();
            EXPECT_TRUE (velunor::test::pumpUntil ([this, before] { return files.size() > before; }, 30000));
            return writes.getLast();
        }

        juce::Array<juce::File> files;
        juce::Array<bool> writes;
    };

    juce::Image thumbnailTestRead (const juce::File& file)
    {
        return juce::ImageFileFormat::loadFrom (file);
    }

    /** A stand-in old picture: a small JPEG whose bytes the test compares. */
    juce::MemoryBlock thumbnailTestOldPicture (const juce::File& file)
    {
        juce::Image image (juce::Image::RGB, 20, 10, true);
        juce::MemoryOutputStream out;
        juce::JPEGImageFormat().writeImageToStream (image, out);
        file.replaceWithData (out.getData(), out.getDataSize());
        return out.getMemoryBlock();
    }

    juce::MemoryBlock thumbnailTestBytes (const juce::File& file)
    {
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        return bytes;
    }
}

//==============================================================================
TEST (PluginThumbnailGenerator, PicturesAreScaledToAtMost400PixelsOnTheLongerSide)
{
    struct Case { int w, h, expectedW, expectedH; };
    const Case cases[] = {
        { 1200, 600, 400, 200 },
        { 300,  900, 133, 400 },
        { 400,  300, 400, 300 },
        { 400,  400, 400, 400 },
        { 401,  401, 400, 400 },
        { 1000, 3,   400, 1 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (PluginThumbnailGenerator::getThumbnailSize (c.w, c.h), juce::Point<int> (c.expectedW, c.expectedH)) << c.w << " x " << c.h;
}

TEST (PluginThumbnailGenerator, AnUnforcedRequestIsTakenOncePerRunAndOnlyWithoutAPicture)
{
    PluginThumbnailGenerator generator;
    juce::Component window;
    const auto fresh = thumbnailTestType ("Fresh");
    const auto pictured = thumbnailTestType ("Pictured");
    thumbnailTestOldPicture (PluginDatabaseController::getThumbnailFile (pictured));

    struct Case { const juce::PluginDescription* type; bool force; bool accepted; };
    const Case cases[] = {
        { &fresh,    false, true },
        { &fresh,    false, false },   // once per run
        { &fresh,    true,  true },
        { &pictured, false, false },   // it has a picture
        { &pictured, true,  true },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (generator.requestThumbnail (&window, *c.type, c.force), c.accepted) << c.type->name << (c.force ? " forced" : "");
        EXPECT_TRUE (generator.isCapturePending());
    }

    EXPECT_EQ (generator.getNumAcceptedRequests(), 3);
}

//==============================================================================
TEST (GuiPluginThumbnails, AnOpenedPluginWindowIsPhotographedAfterOneAndAHalfSeconds)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    TestAppContext::settings().setValue (SettingsKeys::createPluginImages, true);
    DataModule::Ptr model (new DataModule (TestAppContext::make()));
    PluginWindowManager windows (model.get(), *model->getContext().settings);
    windows.addViewSet (false);
    windows.recallViewSet (0);
    ThumbnailCaptures captures (windows.getThumbnailGenerator());

    struct Plugin { const char* shot; juce::File file; };
    const Plugin plugins[] = {
        { "plugin-thumbnail-fixture", velunor::test::TestPlugins::testGain() },
        { "plugin-thumbnail-dpf",     velunor::test::TestPlugins::dpfThreeBandEq() },
    };

    for (const auto& p : plugins)
    {
        const auto type = velunor::test::scanPluginType (*model->getPluginTypeManager(), p.file);
        const auto picture = PluginDatabaseController::getThumbnailFile (type);
        ASSERT_FALSE (picture.exists());

        // Adding the plug-in opens its window (after 500 ms) and asks for its picture. The window
        // opens where the plug-in keeps it, inside the screen (without a main window it would be
        // centred on (0, 0), where no picture can be taken).
        auto plugin = model->getProcessorManager()->createPlugin (type, 0, nullptr, false);
        ASSERT_NE (plugin, nullptr);
        plugin->setWindowBounds ({ 40, 40 }, { 400, 300 });

        ASSERT_TRUE (captures.waitForOne()) << p.shot;
        ASSERT_NE (windows.getWindow (plugin->getProcessorId()), nullptr);
        EXPECT_EQ (captures.files.getLast(), picture);
        const auto image = thumbnailTestRead (picture);
        ASSERT_TRUE (image.isValid()) << p.shot;
        EXPECT_LE (juce::jmax (image.getWidth(), image.getHeight()), 400);
        const auto editorSize = windows.getWindow (plugin->getProcessorId())->getEditorWindowSize();
        EXPECT_EQ (juce::Point<int> (image.getWidth(), image.getHeight()), PluginThumbnailGenerator::getThumbnailSize (editorSize.x, editorSize.y));

        // Looked at as PNG.
        auto shot = VirtualDisplay::getShotsFolder().getChildFile (juce::String (p.shot) + ".png");
        shot.deleteFile();
        juce::FileOutputStream out (shot);
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));

        // The picture exists now: opening the window again asks for nothing; a forced request
        // photographs it all the same.
        windows.hideWindow (plugin->getProcessorId());
        const auto accepted = windows.getNumThumbnailRequests();
        windows.showWindow (plugin->getProcessorId(), false);
        windows.updateThumbnail (plugin->getProcessorId());
        EXPECT_EQ (windows.getNumThumbnailRequests(), accepted + 1);
        EXPECT_TRUE (captures.waitForOne());
        windows.hideAllWindows();
    }
}

TEST (GuiPluginThumbnails, OnlyTheLastRequestWithinTheDelayIsPhotographedAndScaled)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    PluginThumbnailGenerator generator;
    ThumbnailCaptures captures (generator);

    // Two windows within 1.5 s: the second one, as the second plug-in's picture.
    const auto wide = thumbnailTestType ("Wide"), square = thumbnailTestType ("Square");
    ThumbnailTestWindow wideWindow (juce::Colours::orange, { 0, 0, 1200, 600 });
    ThumbnailTestWindow squareWindow (juce::Colours::teal, { 100, 620, 400, 150 });
    ASSERT_TRUE (velunor::test::pumpUntil ([&] { return wideWindow.isShowing() && squareWindow.isShowing(); }));
    velunor::test::pumpFor (100);

    ASSERT_TRUE (generator.requestThumbnail (&squareWindow, square, false));
    ASSERT_TRUE (generator.requestThumbnail (&wideWindow, wide, false));
    ASSERT_TRUE (captures.waitForOne());
    EXPECT_FALSE (PluginDatabaseController::getThumbnailFile (square).exists());
    auto image = thumbnailTestRead (PluginDatabaseController::getThumbnailFile (wide));
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getBounds(), juce::Rectangle<int> (0, 0, 400, 200));
    EXPECT_NEAR (image.getPixelAt (200, 100).getHue(), juce::Colours::orange.getHue(), 0.05f);

    // When the second plug-in has a picture already, its request is refused and the first
    // window is photographed as the first plug-in's picture (400 x 150 unscaled).
    const auto narrow = thumbnailTestType ("Narrow"), wideAgain = thumbnailTestType ("Wide Again");
    thumbnailTestOldPicture (PluginDatabaseController::getThumbnailFile (wideAgain));
    ASSERT_TRUE (generator.requestThumbnail (&squareWindow, narrow, false));
    EXPECT_FALSE (generator.requestThumbnail (&wideWindow, wideAgain, false));
    ASSERT_TRUE (captures.waitForOne());
    image = thumbnailTestRead (PluginDatabaseController::getThumbnailFile (narrow));
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getBounds(), juce::Rectangle<int> (0, 0, 400, 150));
}

TEST (GuiPluginThumbnails, AHiddenClosedOrOffScreenWindowOrAFolderThatCannotBeWrittenKeepsTheOldPicture)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    PluginThumbnailGenerator generator;
    ThumbnailCaptures captures (generator);
    const auto type = thumbnailTestType ("Kept");
    const auto file = PluginDatabaseController::getThumbnailFile (type);
    const auto old = thumbnailTestOldPicture (file);

    auto window = std::make_unique<ThumbnailTestWindow> (juce::Colours::red, juce::Rectangle<int> (10, 10, 300, 200));
    ASSERT_TRUE (velunor::test::pumpUntil ([&] { return window->isShowing(); }));

    // Hidden when the timer fires.
    ASSERT_TRUE (generator.requestThumbnail (window.get(), type, true));
    window->setVisible (false);
    EXPECT_FALSE (captures.waitForOne());
    EXPECT_EQ (thumbnailTestBytes (file), old);

    // Reaching beyond the screen (X11 would refuse to read it).
    window->setBounds (1100, 10, 300, 200);
    window->setVisible (true);
    ASSERT_TRUE (velunor::test::pumpUntil ([&] { return window->isShowing(); }));
    ASSERT_TRUE (generator.requestThumbnail (window.get(), type, true));
    EXPECT_FALSE (captures.waitForOne());
    EXPECT_EQ (thumbnailTestBytes (file), old);

    // A folder that cannot be written (root writes into any folder: not then).
    window->setBounds (10, 10, 300, 200);

    if (geteuid() != 0)
    {
        const auto folder = file.getParentDirectory();
        ASSERT_TRUE (folder.setReadOnly (true));
        ASSERT_TRUE (generator.requestThumbnail (window.get(), type, true));
        const auto written = captures.waitForOne();
        folder.setReadOnly (false);
        EXPECT_FALSE (written);
        EXPECT_EQ (thumbnailTestBytes (file), old);
    }

    // Closed before the timer: no capture at all.
    const auto capturesBefore = captures.files.size();
    ASSERT_TRUE (generator.requestThumbnail (window.get(), type, true));
    window = nullptr;
    EXPECT_TRUE (velunor::test::pumpUntil ([&] { return ! generator.isCapturePending(); }, 6000));
    ASSERT_TRUE (velunor::test::pumpPostedMessages());
    EXPECT_EQ (captures.files.size(), capturesBefore);
    EXPECT_EQ (thumbnailTestBytes (file), old);

    // And a window that shows is photographed over the old picture.
    ThumbnailTestWindow shown (juce::Colours::blue, { 10, 10, 300, 200 });
    ASSERT_TRUE (velunor::test::pumpUntil ([&] { return shown.isShowing(); }));
    ASSERT_TRUE (generator.requestThumbnail (&shown, type, true));
    EXPECT_TRUE (captures.waitForOne());
    EXPECT_EQ (thumbnailTestRead (file).getBounds(), juce::Rectangle<int> (0, 0, 300, 200));
}

// A window that another covers in part is photographed only once it stands free: a picture then
// would show the other window (the chooser's recent column showed a black one).
TEST (GuiPluginThumbnails, ACoveredWindowIsPhotographedOnlyOnceItStandsFree)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    PluginThumbnailGenerator generator;
    ThumbnailCaptures captures (generator);
    const auto type = thumbnailTestType ("Covered");
    const auto file = PluginDatabaseController::getThumbnailFile (type);
    file.deleteFile();

    ThumbnailTestWindow window (juce::Colours::green, { 10, 10, 300, 200 });
    ASSERT_TRUE (velunor::test::pumpUntil ([&] { return window.isShowing(); }));
    auto cover = std::make_unique<ThumbnailTestWindow> (juce::Colours::magenta, juce::Rectangle<int> (200, 120, 200, 150));
    ASSERT_TRUE (velunor::test::pumpUntil ([&] { return cover->isShowing(); }));

    // Past its time, still covered: nothing taken, and it keeps waiting.
    ASSERT_TRUE (generator.requestThumbnail (&window, type, true));
    velunor::test::pumpFor (PluginThumbnailGenerator::captureDelayMs + 3 * PluginThumbnailGenerator::coveredRetryMs);
    EXPECT_TRUE (captures.files.isEmpty());
    EXPECT_TRUE (generator.isCapturePending());
    EXPECT_FALSE (file.withFileExtension ("jpg").exists());

    // Free: the picture is the window's own colour all over, none of the other's.
    cover = nullptr;
    EXPECT_TRUE (captures.waitForOne());
    const auto picture = thumbnailTestRead (file.withFileExtension ("jpg"));
    ASSERT_TRUE (picture.isValid());

    for (auto point : { juce::Point<int> (5, 5), juce::Point<int> (290, 190), juce::Point<int> (250, 150) })
    {
        const auto pixel = picture.getPixelAt (point.x, point.y);
        EXPECT_GT (pixel.getGreen(), 100) << point.toString();
        EXPECT_LT (pixel.getRed(), 60) << point.toString();
    }
}

TEST (GuiPluginThumbnails, AnUploadGoesOutOnlyWhenAllowedOneAtATimeAndAStalledOneEndsWithTheGenerator)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    velunor::test::ScriptedImageService service;
    auto& settings = TestAppContext::settings();
    settings.setValue (PluginImageServiceAddress::serviceHostKey, service.getServiceHost());
    const juce::String uploadRoute ("POST /api/plugin-types/upload-image");
    service.setRoute (uploadRoute, { 200, {}, {}, false });

    ThumbnailTestWindow window (juce::Colours::green, { 20, 20, 320, 240 });
    ASSERT_TRUE (velunor::test::pumpUntil ([&] { return window.isShowing(); }));
    const auto type = thumbnailTestType ("Uploaded");

    auto generator = std::make_unique<PluginThumbnailGenerator> (&settings, service.getTransport());
    ThumbnailCaptures captures (*generator);

    // Off (the default): nothing leaves the machine.
    ASSERT_TRUE (generator->requestThumbnail (&window, type, true));
    ASSERT_TRUE (captures.waitForOne());
    EXPECT_FALSE (generator->isUploading());
    EXPECT_TRUE (service.getRequests().empty());

    // On: one upload with the plug-in's particulars.
    settings.setValue (SettingsKeys::uploadPluginImages, true);
    ASSERT_TRUE (generator->requestThumbnail (&window, type, true));
    ASSERT_TRUE (captures.waitForOne());
    ASSERT_TRUE (velunor::test::pumpUntil ([&] { return service.countRequests ("POST", "/api/plugin-types/upload-image") == 1 && ! generator->isUploading(); }));
    const auto sent = service.getRequests().front();
    EXPECT_EQ (sent.formValues[sent.formNames.indexOf ("pluginName")], "Uploaded");
    EXPECT_EQ (sent.formValues[sent.formNames.indexOf ("manufacturerName")], "Thumb Maker");

    // A refused upload changes nothing here.
    service.setRoute (uploadRoute, { 500, {}, {}, false });
    ASSERT_TRUE (generator->requestThumbnail (&window, type, true));
    ASSERT_TRUE (captures.waitForOne());
    ASSERT_TRUE (velunor::test::pumpUntil ([&] { return service.getRequests().size() == 2 && ! generator->isUploading(); }));
    EXPECT_TRUE (PluginDatabaseController::getThumbnailFile (type).existsAsFile());
    EXPECT_EQ (thumbnailTestRead (PluginDatabaseController::getThumbnailFile (type)).getBounds(), window.getLocalBounds());

    // While an upload hangs, the next picture is written but not sent.
    service.setRoute (uploadRoute, { 200, {}, {}, false });
    service.holdRoute (uploadRoute);
    ASSERT_TRUE (generator->requestThumbnail (&window, type, true));
    ASSERT_TRUE (captures.waitForOne());
    ASSERT_TRUE (velunor::test::pumpUntil ([&] { return service.getNumWaiting() == 1; }));
    ASSERT_TRUE (generator->requestThumbnail (&window, type, true));
    EXPECT_TRUE (captures.waitForOne()) << "written all the same";
    EXPECT_EQ (service.getRequests().size(), 3u);

    // Deleting the generator cancels the hanging upload rather than waiting for it.
    generator = nullptr;
    EXPECT_EQ (service.getNumCancelledWhileWaiting(), 1);
    EXPECT_EQ (service.getRequests().size(), 3u);
}
