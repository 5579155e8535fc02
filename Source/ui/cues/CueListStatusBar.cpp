#include "ui/cues/CueListStatusBar.h"

#include "BinaryData.h"
#include "app/CommandTable.h"
#include "cues/CueList.h"
#include "cues/CueListManager.h"
#include "ui/cues/CueListSettingsWindow.h"
#include "ui/cues/CueListUi.h"

namespace
{
    struct StatusBarColours
    {
        juce::uint32 button;
        std::optional<juce::uint32> buttonOn;
        juce::uint32 textOff, textOn;
    };

    void setUpStatusBarButton (juce::TextButton& button, const juce::String& text, const juce::String& tooltip,
                               const StatusBarColours& colours)
    {
        button.setComponentID (button.getName());
        button.setButtonText (juce::translate (text));

        if (tooltip.isNotEmpty())
            button.setTooltip (juce::translate (tooltip));

        button.setColour (juce::TextButton::buttonColourId, juce::Colour (colours.button));

        if (colours.buttonOn.has_value())
            button.setColour (juce::TextButton::buttonOnColourId, juce::Colour (*colours.buttonOn));

        button.setColour (juce::TextButton::textColourOffId, juce::Colour (colours.textOff));
        button.setColour (juce::TextButton::textColourOnId, juce::Colour (colours.textOn));
    }
}

CueListStatusBar::CueListStatusBar (CueListUi& cueTree, CueListManager* manager, DataModule* root,
                                    juce::ApplicationCommandManager& commandManager)
    : tree (cueTree), cueListManager (manager), dataModule (root)
{
    setUpStatusBarButton (goButton, "Go Next", {}, { 0xff6cd048, std::nullopt, 0xff050505, 0xff0c0c0c });
    addAndMakeVisible (goButton);

    settingsButton.setName ("settingsButton");
    settingsButton.setComponentID ("settingsButton");
    addAndMakeVisible (settingsButton);

    setUpStatusBarButton (armButton, "Armed", {}, { 0xffda8c8c, 0xffff445a, 0xff080808, 0xff0f0f0f });
    addAndMakeVisible (armButton);

    setUpStatusBarButton (showModeButton, "Edit Mode", {}, { 0xfffde5a9, 0xffff445a, 0xff0f0f0f, 0xff080808 });
    addAndMakeVisible (showModeButton);

    setUpStatusBarButton (stopAllButton, "Stop All", "Stops all audio cues", { 0xffeb3266, std::nullopt, 0xff050505, 0xff0c0c0c });
    addAndMakeVisible (stopAllButton);

    for (auto* button : std::initializer_list<juce::Button*> { &goButton, &settingsButton, &armButton, &showModeButton, &stopAllButton })
        button->addListener (this);

    // "Stop All" is the program's panic command, so it does what Shift+Escape does.
    stopAllButton.setCommandToTrigger (&commandManager, CommandIDs::stopAllCues, false);

    if (auto wheel = juce::Drawable::createFromImageData (BinaryData::OptionsWheel_svg, BinaryData::OptionsWheel_svgSize))
        settingsButton.setImages (wheel.get(), nullptr, nullptr);

    if (cueListManager != nullptr)
        managerEvents.emplace (*cueListManager, static_cast<juce::ChangeListener&> (*this),
                               &juce::ChangeBroadcaster::addChangeListener, &juce::ChangeBroadcaster::removeChangeListener);

    setSize (600, 32);
    changeListenerCallback (nullptr);
}

CueListStatusBar::~CueListStatusBar()
{
    for (auto* button : std::initializer_list<juce::Button*> { &goButton, &settingsButton, &armButton, &showModeButton, &stopAllButton })
        button->removeListener (this);
}

void CueListStatusBar::changeListenerCallback (juce::ChangeBroadcaster*)
{
    auto* list = tree.getCueList();
    armButton.setToggleState (list != nullptr && cueListManager != nullptr && cueListManager->isSelectedCueList (list),
                              juce::dontSendNotification);

    const auto showMode = tree.isShowMode();
    showModeButton.setToggleState (showMode, juce::dontSendNotification);
    showModeButton.setButtonText (juce::translate (showMode ? "Show Mode" : "Edit Mode"));
}

void CueListStatusBar::buttonClicked (juce::Button* button)
{
    auto* list = tree.getCueList();

    if (button == &goButton)
    {
        tree.go();
    }
    else if (button == &armButton)
    {
        if (list != nullptr && cueListManager != nullptr)
            cueListManager->setSelectedCueList (list, ! cueListManager->isSelectedCueList (list));
    }
    else if (button == &showModeButton)
    {
        if (list != nullptr)
            list->setShowMode (! list->getShowMode());
    }
    else if (button == &settingsButton)
    {
        if (list != nullptr && dataModule != nullptr)
            juce::CallOutBox::launchAsynchronously (std::make_unique<CueListSettingsWindow> (*list, *dataModule),
                                                    settingsButton.getScreenBounds(), nullptr);
    }
    // "Stop All" runs its command.
}

void CueListStatusBar::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff505050));
}

void CueListStatusBar::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();

    goButton.setBounds (2, 0, 166, h);
    stopAllButton.setBounds (174, 0, 72, h);
    showModeButton.setBounds (w - 194, 0, 84, h);
    armButton.setBounds (w - 108, 0, 74, h);
    settingsButton.setBounds (w - 32, 0, 32, h);
}
