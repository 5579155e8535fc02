#include "ui/plugins/PluginThumbnailGenerator.h"

#include "services/SettingsKeys.h"
#include "app/widgets/WindowStacking.h"
#include "model/PluginDatabaseController.h"
#include "storage/StoredFileWriter.h"

PluginThumbnailGenerator::PluginThumbnailGenerator (const juce::PropertySet* settingsToRead,
                                                    std::shared_ptr<PluginImageTransport> transportToUse)
    : juce::Thread ("UploadThread"),
      settings (settingsToRead),
      transport (transportToUse != nullptr ? std::move (transportToUse) : PluginImageTransport::createDefault())
{
}

PluginThumbnailGenerator::~PluginThumbnailGenerator()
{
    stopTimer();

    // The upload in flight returns at once when cancelled; the wait is bounded all the same.
    signalThreadShouldExit();
    uploadCancellation.cancel();
    stopThread (PluginDatabaseController::connectionTimeoutMs);
}

//==============================================================================
bool PluginThumbnailGenerator::requestThumbnail (juce::Component* windowToCapture, const juce::PluginDescription& plugin, bool force)
{
    const auto file = PluginDatabaseController::getThumbnailFile (plugin);
    const auto tag = plugin.manufacturerName + plugin.descriptiveName;

    if (! force && (requestedTags.contains (tag) || file.exists()))
        return false;

    requestedTags.add (tag);
    pictureFile = file;
    window = windowToCapture;
    descriptiveName = plugin.descriptiveName;
    manufacturerName = plugin.manufacturerName;
    category = plugin.category;
    version = plugin.version;
    coveredRetries = 0;
    wasCovered = false;
    startTimer (captureDelayMs);
    return true;
}

juce::Point<int> PluginThumbnailGenerator::getThumbnailSize (int width, int height)
{
    if (width <= maxPictureSide && height <= maxPictureSide)
        return { width, height };

    const auto ratio = (float) width / (float) juce::jmax (1, height);

    if (width >= height)
        return { maxPictureSide, juce::jmax (1, (int) ((float) maxPictureSide / ratio)) };

    return { juce::jmax (1, (int) (ratio * (float) maxPictureSide)), maxPictureSide };
}

//==============================================================================
void PluginThumbnailGenerator::timerCallback()
{
    stopTimer();

    auto* target = window.getComponent();

    if (target == nullptr)
        return;

    // A covered window is waited for: its picture would show what stands over it. Once free it
    // is painted again and photographed a moment later (what was under the other window is
    // gone from the screen until then).
    if (target->isShowing() && coveredRetries < maxCoveredRetries)
    {
        if (WindowStacking::isCovered (*target))
        {
            ++coveredRetries;
            wasCovered = true;
            startTimer (coveredRetryMs);
            return;
        }

        if (std::exchange (wasCovered, false))
        {
            target->getTopLevelComponent()->repaint();
            startTimer (coveredRetryMs);
            return;
        }
    }

    const auto output = pictureFile.withFileExtension ("jpg");
    const auto written = target->isShowing() && ! WindowStacking::isCovered (*target) && capture (*target, output);

    // A busy thread keeps its picture; this one is not sent.
    if (written && settings != nullptr && settings->getBoolValue (SettingsKeys::uploadPluginImages, false))
        startUpload ({ manufacturerName, descriptiveName, category, version, output });

    if (onCaptured != nullptr)
        onCaptured (output, written);
}

bool PluginThumbnailGenerator::capture (juce::Component& target, const juce::File& output) const
{
    auto* handle = target.getWindowHandle();

    if (handle == nullptr)
        return false;

    // X11 cannot read a window that reaches beyond the screen: such a window gives no picture.
    const auto screen = juce::Desktop::getInstance().getDisplays().getTotalBounds (false);

    if (! screen.contains (target.getTopLevelComponent()->getScreenBounds()))
        return false;

    auto picture = juce::createSnapshotOfNativeWindow (handle);

    if (! picture.isValid())
        return false;

    const auto size = getThumbnailSize (picture.getWidth(), picture.getHeight());

    if (size != juce::Point<int> (picture.getWidth(), picture.getHeight()))
        picture = picture.rescaled (size.x, size.y, juce::Graphics::mediumResamplingQuality);

    // The old picture goes only when the new one is complete on disk.
    const auto result = StoredFileWriter::write (output, [&picture] (juce::OutputStream& stream)
    {
        juce::JPEGImageFormat jpeg;
        return jpeg.writeImageToStream (picture, stream);
    });

    if (result.failed())
        juce::Logger::writeToLog ("The plug-in picture " + output.getFullPathName() + " was not written: " + result.getErrorMessage());

    return result.wasOk();
}

bool PluginThumbnailGenerator::startUpload (const PluginImageInfo& info)
{
    if (isThreadRunning())
        return false;

    uploadInfo = info;
    startThread();
    return true;
}

void PluginThumbnailGenerator::run()
{
    const auto info = uploadInfo;

    if (info.pictureFile.existsAsFile() && ! threadShouldExit())
        PluginDatabaseController::uploadThumbnail (info, *transport, settings, uploadCancellation);
}
