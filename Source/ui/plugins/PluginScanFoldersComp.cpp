/*
 * Lets the user edit the search folders for one plug-in format and hands the result to a callback.
 * Both buttons close the dialog with the same result, 0, so the callback is what tells a scan from
 * a cancel.
 */
#include "ui/plugins/PluginScanFoldersComp.h"

PluginScanFoldersComp::PluginScanFoldersComp (const juce::String& formatName, const juce::FileSearchPath& folders,
                                              std::function<void (const juce::FileSearchPath&)> scanCallback)
    : onScan (std::move (scanCallback))
{
    setComponentID ("plugin-scan-folders");

    heading.setText ("Folders to scan for " + formatName + " plug-ins (sub-folders are scanned too):",
                     juce::dontSendNotification);
    heading.setColour (juce::Label::textColourId, juce::Colours::white);
    addAndMakeVisible (heading);

    folderList.setPath (folders);
    folderList.setColour (juce::FileSearchPathListComponent::backgroundColourId, juce::Colour (0xff212125));
    addAndMakeVisible (folderList);

    scanButton.setComponentID ("scan-folders-scan-button");
    scanButton.setWantsKeyboardFocus (true);
    scanButton.onClick = [this]
    {
        // Folders and callback are copied to locals first, because closing may delete this
        // component and its members; after closeDialog only the locals are used.
        const auto chosen = getFolders();
        auto callback = onScan;
        closeDialog();   // may delete this component

        if (callback)
            callback (chosen);
    };
    addAndMakeVisible (scanButton);

    cancelButton.setComponentID ("scan-folders-cancel-button");
    cancelButton.onClick = [this] { closeDialog(); };
    addAndMakeVisible (cancelButton);

    setSize (560, 320);
}

void PluginScanFoldersComp::closeDialog()
{
    if (auto* dialog = findParentComponentOfClass<juce::DialogWindow>())
    {
        dialog->exitModalState (0);
        dialog->setVisible (false);
    }
}

void PluginScanFoldersComp::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff3b3b3b));
}

void PluginScanFoldersComp::resized()
{
    // At 560 by 320 the inset leaves 544 by 304, so the list is 304 - 28 - 36 - 8 = 232 high.
    // Cancel is cut from the right first, which puts Scan to its left.
    auto area = getLocalBounds().reduced (8);
    heading.setBounds (area.removeFromTop (28));
    auto buttons = area.removeFromBottom (36);
    cancelButton.setBounds (buttons.removeFromRight (96));
    buttons.removeFromRight (8);
    scanButton.setBounds (buttons.removeFromRight (96));
    area.removeFromBottom (8);
    folderList.setBounds (area);
}
