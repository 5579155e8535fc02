#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "model/ScopedListener.h"
#include "ui/plugins/PluginManagerTable.h"

class PluginTypeManager;

/** The content of the "Plugin Manager" dialog: the catalogue's active, disabled and failed
    plug-ins in three tabs, each titled with its row count.

    Scans run in the scanner program ("PluginScannerX64" beside the program's executable), one
    format at a time; nothing of a plug-in is loaded into this process. While the scanner runs the
    manager re-reads the plug-in list file every 10 seconds, shows the file being examined and
    keeps Close and the catalogue's edits disabled (the scanner writes that file). A scanner that
    ends before the scan is complete (exit code other than 100) is started again, unless the user
    cancelled; one that cannot be started, or that ends several times in a row without writing the
    list file, is reported and the scan stops. Closing the manager ends a running scanner.

    The known list is written into the plug-in list file after every change made outside a scan;
    "FailedPluginList" is emptied only by "Clear list". Message thread only. */
class PluginManagerComp final : public juce::Component,
                                public juce::Button::Listener,
                                public juce::Timer,
                                public juce::ChangeListener,
                                public juce::FileDragAndDropTarget
{
public:
    explicit PluginManagerComp (PluginTypeManager& catalogue);
    ~PluginManagerComp() override;

    /** Starts (or goes on with) the scan of the format at that index of the own format manager. */
    void startScan (int formatIndex);

    /** Re-reads the plug-in list file and rebuilds the tables. */
    void reloadList();

    /** Rebuilds the tables and titles the tabs with their row counts. */
    void updateTabs();

    /** Writes the known list into the plug-in list file, and empties "FailedPluginList" when
        asked ("Clear list"); not during a scan. */
    void saveLists (bool emptyFailedList = false);

    bool isScanning() const;

    /** Restarts of the scanner in a row that may bring no progress before the scan stops. */
    static constexpr int maxFruitlessRestarts = 3;

    juce::TabbedComponent& getTabs() noexcept          { return tabs; }
    PluginManagerTable& getTable (int kind) noexcept   { return *tables[(size_t) kind]; }
    juce::TextButton& getScanButton() noexcept         { return scanButton; }
    juce::TextButton& getCloseButton() noexcept        { return closeButton; }
    juce::TextButton& getOptionsButton() noexcept      { return optionsButton; }
    juce::String getProgressText() const               { return progress.getText(); }
    juce::AudioPluginFormatManager& getFormatManager() noexcept   { return formatManager; }

    void buttonClicked (juce::Button*) override;
    void timerCallback() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    bool isInterestedInFileDrag (const juce::StringArray&) override   { return true; }
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void showScanMenu();
    void showOptionsMenu();
    void endScan();
    void stopScanWithMessage (const juce::String& message);
    void setScanningState (bool scanning);
    void updateProgress();
    juce::Time getListFileTime() const;

    PluginTypeManager& catalogue;
    bool cancelled = false;
    std::unique_ptr<juce::ChildProcess> scanner;
    int reloadCountdown = 0;
    int formatIndex = 0;
    int fruitlessRestarts = 0;
    juce::Time listFileTimeAtStart;
    std::array<std::unique_ptr<PluginManagerTable>, 3> tables;
    juce::TabbedComponent tabs { juce::TabbedButtonBar::TabsAtTop };
    juce::AudioPluginFormatManager formatManager;
    juce::TextButton closeButton { "Close" }, scanButton { "Look for new Plugins" }, optionsButton { "Options" };
    juce::Label progress;
    ScopedListener<juce::ChangeBroadcaster, juce::ChangeListener> catalogueEvents;   // last: goes first

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginManagerComp)
};
