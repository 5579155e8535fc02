#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

/** The "General" page of the program options: start-up and project loading, plug-in windows,
    the tempo tap and the plug-in menu images, one column of toggles, labels and the tap-count
    slider laid out by a FlexBox.

    Each toggle writes its setting when clicked and then saves the settings file; the tap-count
    slider ("MaxTapCount", 1 to 100) writes on every change and leaves the saving to the store.
    The two rows "Load audio device settings with project" and "Plugin windows stay on top" are
    set from their keys but hidden. "Don't show any warnings..." is enabled only while "Open last
    project on startup" is on, "Contribute with images..." only while "Create plugin images" is
    on; both keep showing their stored value while greyed out.

    Opening the page writes "RestAudioOnProjectLoad" when it reads true (its default): the toggle
    is set with notification, as it always was. Message thread only.
*/
class GenericProgramOptions final : public juce::Component,
                                    private juce::Button::Listener,
                                    private juce::Slider::Listener
{
public:
    explicit GenericProgramOptions (juce::PropertiesFile& settings);
    ~GenericProgramOptions() override;

    /** Sets every control from the settings file. */
    void updateFromSettings();

    /** The toggle with that component name (see the .cpp's table), or null. */
    juce::ToggleButton* findToggle (const juce::String& name) const;
    juce::Slider& getTapCountSlider() noexcept   { return tapCountSlider; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    struct Row;

    // The toggles, in layout order.
    enum RowIndex
    {
        openLastProjectRow = 0,
        abortLastProjectRow,
        minimizeRow,
        resetAudioRow,
        forceSnapshotsRow,
        snapshotsInChainRow,
        loadAudioSettingsRow,
        openPluginWindowsRow,
        pluginWindowsOnTopRow,
        useAllTapsRow,
        createThumbnailsRow,
        shareThumbnailsRow,
        numRows
    };

    static const Row& getRow (int index);

    void buttonClicked (juce::Button*) override;
    void sliderValueChanged (juce::Slider*) override;
    void updateDependentRows();

    juce::PropertiesFile& settings;
    juce::Label sectionGeneric, sectionPluginWindows, tapLabel, tapHint, thumbnailsLabel;
    std::vector<std::unique_ptr<juce::ToggleButton>> toggles;   // in the order of the table
    juce::Slider tapCountSlider { juce::Slider::IncDecButtons, juce::Slider::TextBoxLeft };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GenericProgramOptions)
};
