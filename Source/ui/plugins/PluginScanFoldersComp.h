#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The content of the plug-in manager's "Folders to scan" dialog: the folders in which the
    scanner looks for plug-in files of one format, edited in a list, with "Scan" (it has the keyboard: Return) and
    "Cancel" (Escape, or the title bar's close button). "Scan" hands the folders to its callback
    and closes the dialog; the manager stores them for the scanner and starts the scan.

    Message thread only. */
class PluginScanFoldersComp final : public juce::Component
{
public:
    PluginScanFoldersComp (const juce::String& formatName, const juce::FileSearchPath& folders,
                           std::function<void (const juce::FileSearchPath&)> onScan);

    juce::FileSearchPath getFolders() const                      { return folderList.getPath(); }
    juce::FileSearchPathListComponent& getFolderList() noexcept  { return folderList; }
    juce::TextButton& getScanButton() noexcept                   { return scanButton; }
    juce::TextButton& getCancelButton() noexcept                 { return cancelButton; }

    /** The component that takes the keyboard when the dialog opens. */
    juce::Component& getFocusTarget() noexcept                   { return scanButton; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void closeDialog();

    juce::Label heading;
    juce::FileSearchPathListComponent folderList;
    juce::TextButton scanButton { "Scan" }, cancelButton { "Cancel" };
    std::function<void (const juce::FileSearchPath&)> onScan;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginScanFoldersComp)
};
