#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "services/ChildProgram.h"
#include "services/ScopedListener.h"
#include "ui/plugins/PluginManagerTable.h"

#include <optional>

class PluginTypeManager;
class PluginScanProgressComp;

/** The content of the "Plugin Manager" dialog: the catalogue's active, disabled and failed
    plug-ins in three tabs, each titled with its row count.

    Scans run in the scanner program ("PluginScannerX64" beside the program's executable), one
    format at a time; nothing of a plug-in is loaded into this process. While the scanner runs the
    manager re-reads the plug-in list file every 10 seconds, shows the file being examined and
    keeps Close and the catalogue's edits disabled (the scanner writes that file). A scan chosen in
    the scan menu first asks for the folders to scan ("Folders to scan" dialog, stored for the
    scanner as "lastPluginScanPath_<format>"); while it runs a progress dialog shows the file
    being examined and offers Cancel, and when it ends a results dialog lists what it found. The
    dialogs open in front of the manager, centred on it, and take the keyboard; where there is
    no display they are left out (the scan itself runs the same). A scanner that
    ends before the scan is complete (exit code other than 100) is started again, unless the user
    cancelled; one that cannot be started, or that ends several times in a row without writing the
    list file, is reported and the scan stops. Closing the manager ends a running scanner.

    The known list is written into the plug-in list file (through the catalogue's editListFile)
    after every change made outside a scan; a scan lasts until the manager has seen the scanner
    end and reloaded the list, so the scanner's last results are never written over.
    "FailedPluginList" is emptied only by "Clear list". Dropped files and single re-scans are
    examined by the catalogue off the message thread (PluginTypeManager::addTypes). Message
    thread only. */
class PluginManagerComp final : public juce::Component,
                                public juce::Button::Listener,
                                public juce::Timer,
                                public juce::ChangeListener,
                                public juce::FileDragAndDropTarget
{
public:
    explicit PluginManagerComp (PluginTypeManager& catalogue);
    ~PluginManagerComp() override;

    /** Asks for the folders to scan for the format at that index of the own format manager and
        scans them when the user says "Scan" (without a display: scans the stored folders). */
    void chooseFoldersAndScan (int formatIndex);

    /** Starts the scan of the format at that index of the own format manager (or goes on with a
        running one): the scan that the scan menu and the folders dialog start. */
    void startScan (int formatIndex);

    /** Ends a running scan as the user's Cancel does. */
    void cancelScan();

    /** The folders the scanner searches for a format: those stored in the plug-in list file, or
        the format's default folders (for VST2 on Linux with the "lxvst" folders beside them,
        unless VST_PATH names the folders). */
    static juce::FileSearchPath getFoldersToScan (juce::AudioPluginFormat& format);

    /** Stores the folders the scanner searches for a format. */
    void setFoldersToScan (juce::AudioPluginFormat& format, const juce::FileSearchPath& folders);

    /** The manager's dialogs while they are open (nullptr otherwise). */
    juce::DialogWindow* getFoldersDialog() const noexcept    { return foldersWindow.getComponent(); }
    juce::DialogWindow* getProgressDialog() const noexcept   { return progressWindow.getComponent(); }
    juce::DialogWindow* getResultsDialog() const noexcept    { return resultsWindow.getComponent(); }

    /** The last scan's results as the results dialog shows them, one item a line: the headline,
        the counts, then each plug-in that the scan added to the catalogue (empty lines after a
        scan that stopped with a message). */
    juce::String getLastScanSummary() const   { return lastScanHeadline + "\n" + lastScanDetails; }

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
    /** The catalogue's entries as they were when a scan started, to tell what it added. */
    struct CatalogueContent
    {
        juce::StringArray types, typeNames, failed, crashed;
    };

    static CatalogueContent readCatalogueContent (const juce::KnownPluginList& known);
    void launchScanner();
    void showScanMenu();
    void openProgressDialog();
    void closeProgressDialog();
    void showResults (const juce::String& headline);
    juce::DialogWindow* openDialog (const juce::String& title, std::unique_ptr<juce::Component> content,
                                    juce::Component& focusTarget, std::function<void (int)> onClose);
    void showOptionsMenu();
    void endScan();
    void stopScanWithMessage (const juce::String& message);
    void setScanningState (bool scanning);
    void updateProgress();
    juce::Time getListFileTime() const;

    PluginTypeManager& catalogue;
    bool cancelled = false;
    std::unique_ptr<ChildProgram> scanner;
    mutable std::optional<int> scannerExitCode;   // once the scanner has been seen to end
    int reloadCountdown = 0;
    int formatIndex = 0;
    int fruitlessRestarts = 0;
    juce::Time listFileTimeAtStart;
    CatalogueContent contentAtStart;
    juce::String lastScanHeadline, lastScanDetails;
    juce::Component::SafePointer<juce::DialogWindow> foldersWindow, progressWindow, resultsWindow;
    juce::Component::SafePointer<PluginScanProgressComp> progressView;
    int progressDialogNumber = 0;
    std::array<std::unique_ptr<PluginManagerTable>, 3> tables;
    juce::TabbedComponent tabs { juce::TabbedButtonBar::TabsAtTop };
    juce::AudioPluginFormatManager formatManager;
    juce::TextButton closeButton { "Close" }, scanButton { "Look for new Plugins" }, optionsButton { "Options" };
    juce::Label progress;
    ScopedListener<juce::ChangeBroadcaster, juce::ChangeListener> catalogueEvents;   // last: goes first

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginManagerComp)
};
