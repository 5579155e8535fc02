/*
 * Shows three auto-save values from the settings store and writes each one back when its control
 * changes. The constructor loads the controls without notification, so opening the page writes
 * nothing. After that, each listener callback stores the new value first and then tells the
 * project manager's auto-save about it. Both the store and the project manager may be missing, and
 * each callback checks for that.
 */
#include "ui/options/AutoSaveOptions.h"

#include "services/SettingsKeys.h"
#include "model/DataModule.h"
#include "project/AutoSave.h"
#include "project/ProjectManager.h"

AutoSaveOptions::AutoSaveOptions (DataModule& model)
    : dataModule (model)
{
    enableButton.setButtonText (TRANS ("Enable Auto Save"));
    enableButton.setName ("autoSaveButton");
    enableButton.setComponentID ("autoSaveButton");
    enableButton.setBounds (3, 0, 158, 24);
    enableButton.addListener (this);
    addAndMakeVisible (enableButton);

    for (auto* label : { &intervalLabel, &copiesLabel })
    {
        label->setFont (juce::Font (15.0f, juce::Font::plain));
        label->setJustificationType (juce::Justification::centredLeft);
        label->setEditable (false, false, false);
        addAndMakeVisible (label);
    }

    intervalLabel.setName ("lblInterval");
    intervalLabel.setText (TRANS ("Save interval (Minutes)"), juce::dontSendNotification);
    copiesLabel.setName ("lblCopies");
    copiesLabel.setText (TRANS ("Number of copies"), juce::dontSendNotification);

    intervalSlider.setName ("sliderInterval");
    intervalSlider.setComponentID ("sliderInterval");
    // Whole minutes only. The slider limits what it shows to this range, so a stored 90 would
    // appear as 60, while the stored value stays until the user moves the slider.
    intervalSlider.setRange (1.0, 60.0, 1.0);
    intervalSlider.setBounds (8, 50, 150, 24);
    copyCountSlider.setName ("sliderCopyCount");
    copyCountSlider.setComponentID ("sliderCopyCount");
    copyCountSlider.setRange (1.0, 10.0, 1.0);
    copyCountSlider.setBounds (8, 106, 150, 24);

    for (auto* slider : { &intervalSlider, &copyCountSlider })
    {
        slider->setTextBoxStyle (juce::Slider::TextBoxLeft, false, 80, 20);
        slider->addListener (this);
        addAndMakeVisible (slider);
    }

    const auto* settings = dataModule.getSettings();
    enableButton.setToggleState (settings != nullptr && settings->getBoolValue (SettingsKeys::autoSaveEnable, false),
                                 juce::dontSendNotification);
    // The fallback is used twice: when there is no store, and when the store has no such key.
    intervalSlider.setValue (settings != nullptr ? settings->getIntValue (SettingsKeys::autoSaveInterval, AutoSave::defaultIntervalMinutes)
                                                 : AutoSave::defaultIntervalMinutes,
                             juce::dontSendNotification);
    copyCountSlider.setValue (settings != nullptr ? settings->getIntValue (SettingsKeys::autoSaveCount, AutoSave::defaultCount)
                                                  : AutoSave::defaultCount,
                              juce::dontSendNotification);

    setSize (600, 400);
}

AutoSaveOptions::~AutoSaveOptions()
{
    // The controls are members and outlive this body, so the page unhooks itself while it is still
    // whole.
    enableButton.removeListener (this);
    intervalSlider.removeListener (this);
    copyCountSlider.removeListener (this);
}

// Without a store the callback ends early, so the running auto-save is not switched either.
// Without a project manager the choice is still stored.
void AutoSaveOptions::buttonClicked (juce::Button*)
{
    auto* settings = dataModule.getSettings();
    auto* projects = dataModule.getProjectManager();

    if (settings == nullptr)
        return;

    settings->setValue (SettingsKeys::autoSaveEnable.toString(), enableButton.getToggleState());

    if (projects != nullptr)
        projects->getAutoSave().setEnabled (enableButton.getToggleState());
}

void AutoSaveOptions::sliderValueChanged (juce::Slider* slider)
{
    auto* settings = dataModule.getSettings();
    auto* projects = dataModule.getProjectManager();

    if (settings == nullptr)
        return;

    // One callback serves both sliders. Whatever is not the interval slider counts as the copy
    // count, so a third slider would need its own case here.
    const auto& key = slider == &intervalSlider ? SettingsKeys::autoSaveInterval : SettingsKeys::autoSaveCount;
    settings->setValue (key.toString(), (int) slider->getValue());

    // restart() is given no value, so the setting has to be in the store before this call.
    if (projects != nullptr)
        projects->getAutoSave().restart();
}

void AutoSaveOptions::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff3b3b3b));
}

void AutoSaveOptions::resized()
{
    // Only the labels depend on the page width. They sit in the gaps between the fixed controls:
    // this one covers 26 to 50, right above the interval slider at 50.
    intervalLabel.setBounds (2, 26, getWidth() - 2, 24);
    copiesLabel.setBounds (2, 80, getWidth() - 2, 24);
}
