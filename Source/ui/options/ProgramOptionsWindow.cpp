#include "ui/options/ProgramOptionsWindow.h"

#include "app/ApplicationGlobals.h"
#include "app/services/SettingsKeys.h"

namespace
{
    struct ProgramOptionRow
    {
        const juce::Identifier& key;
        const char* text;
        bool defaultValue;
    };

    constexpr int programOptionRowHeight = 24;
}

ProgramOptionsWindow::ProgramOptionsWindow (std::function<void()> onOk, DataModule&)
    : buttons (std::move (onOk))
{
    using namespace SettingsKeys;
    const ProgramOptionRow rows[] {
        { openProjectOnStartup,       "Open the last project at start-up",                 false },
        { minimizeOnStartUp,          "Minimise the window at start-up",                   false },
        { allowMultipleInstances,     "Allow more than one instance",                      false },
        { warnOnClose,                "Confirm before quitting",                           false },
        { showSaveDialogOnClose,      "Ask to save a changed project before closing it",   true },
        { enableToolTips,             "Show tooltips",                                     true },
        { pluginSnapshotConfirm,      "Ask before updating a plug-in snapshot",            false },
        { pluginReplacementConfirm,   "Ask before replacing a plug-in",                    true },
        { silentProjectLoad,          "Load projects without messages",                    false },
        { resetAudioOnProjectLoad,    "Reset the audio device after a project load",       true },
        { loadAudioDeviceSettings,    "Take the audio device settings from the project",   false },
        { openPluginWindowWhenAdding, "Open a plug-in's window when it is added",          true },
        { pluginWindowsOnTop,         "Plug-in windows stay on top",                       false },
        { showSnapshotNamesInChain,   "Show snapshot names in chains",                     false },
        { forceSnapshots,             "Load plug-in snapshots between plug-in types",      true },
        { useAllTaps,                 "Apply the tapped tempo after all taps",             false },
        { createPluginImages,         "Create plug-in images for the plug-in menu",        false },
    };

    for (const auto& row : rows)
    {
        auto button = std::make_unique<juce::ToggleButton> (row.text);
        button->setComponentID (row.key.toString());
        button->setToggleState (appProperties != nullptr ? appProperties->getBoolValue (row.key, row.defaultValue) : row.defaultValue,
                                juce::dontSendNotification);

        const juce::Identifier key = row.key;
        auto* raw = button.get();
        button->onClick = [key, raw]
        {
            if (appProperties != nullptr)
                appProperties->setValue (key.toString(), raw->getToggleState());
        };

        addAndMakeVisible (*button);
        switches.push_back ({ row.key, std::move (button) });
    }

    addAndMakeVisible (buttons);
    setSize (420, (int) switches.size() * programOptionRowHeight + 60);
}

ProgramOptionsWindow::~ProgramOptionsWindow() = default;

juce::ToggleButton* ProgramOptionsWindow::findSwitch (const juce::Identifier& key) const
{
    for (auto& s : switches)
        if (s.key == key)
            return s.button.get();

    return nullptr;
}

void ProgramOptionsWindow::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff3b3b3b));
}

void ProgramOptionsWindow::resized()
{
    auto area = getLocalBounds().reduced (10);
    buttons.setBounds (area.removeFromBottom (26).removeFromRight (200));
    area.removeFromBottom (8);

    for (auto& s : switches)
        s.button->setBounds (area.removeFromTop (programOptionRowHeight));
}
