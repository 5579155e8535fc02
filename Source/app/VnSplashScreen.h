#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The start-up splash: the splash picture with a version label and a credit label. It puts
    itself on the desktop when built; the application object lets it delete itself after a
    delay or a click, and it goes at shutdown at the latest (juce::DeletedAtShutdown). */
class VnSplashScreen final : public juce::SplashScreen
{
public:
    VnSplashScreen();
    ~VnSplashScreen() override;

    void resized() override;

    /** The embedded splash picture (700 × 467 pixels). */
    static juce::Image createSplashImage();

private:
    juce::Label versionLabel { "versionLabel", "label text" };
    juce::Label copyLabel { "copyLabel", "marvessa" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VnSplashScreen)
};
