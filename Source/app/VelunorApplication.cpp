#include "app/VelunorApplication.h"

#include "app/ApplicationGlobals.h"
#include "engine/AudioCore.h"

#include <iostream>

class VelunorApplication::StatusWindow final : public juce::DocumentWindow
{
public:
    StatusWindow (const juce::String& status)
        : DocumentWindow ("Velunor 2", juce::Colours::darkgrey, DocumentWindow::allButtons)
    {
        auto* label = new juce::Label ("status", status);
        label->setJustificationType (juce::Justification::centred);
        label->setComponentID ("status-label");
        setContentOwned (label, false);
        setUsingNativeTitleBar (true);
        setResizable (true, false);
        centreWithSize (640, 240);
        setVisible (true);
    }

    void closeButtonPressed() override
    {
        juce::JUCEApplication::getInstance()->systemRequestedQuit();
    }
};

VelunorApplication::VelunorApplication() = default;
VelunorApplication::~VelunorApplication() = default;

bool VelunorApplication::hasDisplay()
{
   #if JUCE_LINUX || JUCE_BSD
    // Without DISPLAY, JUCE would quietly try ":0", which may belong to someone else.
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        return false;
   #endif

    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}

void VelunorApplication::initialise (const juce::String&)
{
    if (! hasDisplay())
    {
        std::cerr << "Velunor 2: no display found (is DISPLAY set?); the program needs a desktop to run." << std::endl;
        setApplicationReturnValue (1);
        quit();
        return;
    }

    settings = openSettingsFile();
    appProperties = settings.get();
    dataModule = new DataModule();

    juce::String status;
    if (auto* device = dataModule->getAudioCore()->getCurrentAudioDevice())
        status << "Audio: " << device->getTypeName() << " / " << device->getName() << ", "
               << juce::String (device->getCurrentSampleRate(), 0) << " Hz, "
               << device->getCurrentBufferSizeSamples() << " samples";
    else
        status << "No audio device could be opened";

    window = std::make_unique<StatusWindow> (status);
}

void VelunorApplication::shutdown()
{
    window.reset();
    dataModule = nullptr;
    appProperties = nullptr;
    settings.reset();
}
