/*
 * Runs plug-in scans in a child process and shows the catalogue in tabs of active, disabled and
 * failed plug-ins. A scan goes from the menu through the folder dialog to startScan, which notes
 * the catalogue's content and launches the scanner. From then on timerCallback drives it: it shows
 * progress, starts a scanner that ended early again, and finishes through endScan or
 * stopScanWithMessage. The scanner's results arrive through the plug-in list file, which
 * reloadList reads; saveLists writes nothing to it while the scanner object exists.
 */
#include "ui/plugins/PluginManagerComp.h"

#include "services/AppDataFiles.h"
#include "services/ModalPrompts.h"
#include "app/widgets/DialogLaunch.h"
#include "model/PluginScanner.h"
#include "model/PluginTypeManager.h"
#include "ui/plugins/PluginScanFoldersComp.h"
#include "ui/plugins/PluginScanProgressComp.h"
#include "ui/plugins/PluginScanResultsComp.h"

namespace PluginManagerCompScanner
{
    static const juce::Colour tabColour { 0xff212125 };

    /** A dialog needs a display to be shown on (a run without one shows none). */
    static bool canShowDialogs()
    {
        return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
    }

    static void closeDialog (juce::Component::SafePointer<juce::DialogWindow>& window)
    {
        // Deleting a modal window ends its modal state; its callback then finds nothing to do.
        if (auto* dialog = window.getComponent())
        {
            window = nullptr;
            delete dialog;
        }
    }
}

PluginManagerComp::PluginManagerComp (PluginTypeManager& typeManager)
    : catalogue (typeManager),
      catalogueEvents (typeManager.getKnownPluginList(), *this, &juce::ChangeBroadcaster::addChangeListener, &juce::ChangeBroadcaster::removeChangeListener)
{
    // The kind is the index of both the table and its tab, and updateTabs relies on the two being
    // equal.
    for (int kind = 0; kind < 3; ++kind)
        tables[(size_t) kind] = std::make_unique<PluginManagerTable> (catalogue, kind);

    // The last argument leaves the ownership of the tables with the tables array instead of giving
    // it to the tab component.
    tabs.addTab ("Active Plugins", PluginManagerCompScanner::tabColour, tables[0].get(), false);
    tabs.addTab ("Disabled Plugins", PluginManagerCompScanner::tabColour, tables[1].get(), false);
    tabs.addTab ("Failed Plugins", PluginManagerCompScanner::tabColour, tables[2].get(), false);
    addAndMakeVisible (tabs);

    formatManager.addDefaultFormats();

    setComponentID ("plugin-manager");
    closeButton.setName ("okbutton");
    scanButton.setName ("scanButton");
    optionsButton.setName ("optionsButton");
    closeButton.setComponentID ("plugin-manager-close-button");
    scanButton.setComponentID ("plugin-manager-scan-button");
    optionsButton.setComponentID ("plugin-manager-options-button");

    for (auto* button : { &closeButton, &scanButton, &optionsButton })
    {
        button->addListener (this);
        addAndMakeVisible (*button);
    }

    progress.setColour (juce::Label::textColourId, juce::Colours::white);
    progress.setMinimumHorizontalScale (1.0f);
    addAndMakeVisible (progress);

    setSize (900, 800);
    updateTabs();
}

PluginManagerComp::~PluginManagerComp()
{
    stopTimer();
    PluginManagerCompScanner::closeDialog (foldersWindow);
    PluginManagerCompScanner::closeDialog (progressWindow);
    PluginManagerCompScanner::closeDialog (resultsWindow);

    // A scanner left running would go on writing the plug-in list file; once killed it is
    // waited for, so that it does not stay behind as a zombie.
    if (isScanning())
    {
        scanner->kill();
        scanner->waitForProcessToFinish (5000);
    }
}

//==============================================================================
bool PluginManagerComp::isScanning() const
{
    // The process is asked until it has ended, and its exit code kept from then on.
    if (scanner == nullptr || scannerExitCode.has_value())
        return false;

    if (scanner->isRunning())
        return true;

    // The first call after the end stores the exit code that timerCallback reads. The scanner
    // object stays until the scan is wound up or restarted, so a scanner that is not null need not
    // be running; saveLists depends on that difference.
    scannerExitCode = (int) scanner->getExitCode();
    return false;
}

// Serves as a sign of progress: timerCallback compares it with the time noted at launch to see
// whether a scanner that ended early had written anything.
juce::Time PluginManagerComp::getListFileTime() const
{
    return PluginTypeManager::getAppDataFile ("PluginsX64.xml").getLastModificationTime();
}

juce::FileSearchPath PluginManagerComp::getFoldersToScan (juce::AudioPluginFormat& format)
{
    // Folders stored by setFoldersToScan win over the format's defaults. An empty stored list
    // reads like a missing one, so removing all folders brings the defaults back.
    if (auto file = PluginTypeManager::createKnownPluginsFile())
        if (const auto stored = file->getValue (PluginScanner::getSearchPathKey (format.getName())); stored.isNotEmpty())
            return juce::FileSearchPath (stored);

    auto folders = format.getDefaultLocationsToSearch();

   #if JUCE_LINUX || JUCE_BSD
    // Linux VST2 plug-ins are also installed into "lxvst" folders (Debian's Dragonfly reverbs go
    // to /usr/lib/lxvst), which JUCE's defaults leave out; a VST_PATH the user set is kept as it is.
    if (format.getName() == "VST" && juce::SystemStats::getEnvironmentVariable ("VST_PATH", {}).isEmpty())
        for (const auto* folder : { "/usr/lib/lxvst", "/usr/local/lib/lxvst", "~/.lxvst" })
            folders.add (juce::File (folder));
   #endif

    return folders;
}

void PluginManagerComp::setFoldersToScan (juce::AudioPluginFormat& format, const juce::FileSearchPath& folders)
{
    catalogue.editListFile ([&] (juce::PropertiesFile& file)
                            {
                                file.setValue (PluginScanner::getSearchPathKey (format.getName()), folders.toString());
                            });
}

void PluginManagerComp::chooseFoldersAndScan (int newFormatIndex)
{
    auto* format = formatManager.getFormat (newFormatIndex);

    if (format == nullptr || isScanning())
        return;

    // Without a display the folder question cannot be asked, so the scan starts at once and no
    // folders are stored.
    if (! PluginManagerCompScanner::canShowDialogs())
    {
        startScan (newFormatIndex);
        return;
    }

    PluginManagerCompScanner::closeDialog (resultsWindow);
    PluginManagerCompScanner::closeDialog (foldersWindow);

    // The callback runs after this method has returned, so it checks that the manager still exists
    // and looks the format up again by its index.
    juce::Component::SafePointer<PluginManagerComp> self (this);
    auto content = std::make_unique<PluginScanFoldersComp> (format->getName(), getFoldersToScan (*format),
                                                            [self, newFormatIndex] (const juce::FileSearchPath& folders)
                                                            {
                                                                if (self == nullptr)
                                                                    return;

                                                                if (auto* chosen = self->formatManager.getFormat (newFormatIndex))
                                                                    self->setFoldersToScan (*chosen, folders);

                                                                // The folders have to be stored before this, since
                                                                // the scanner's arguments carry the format name but
                                                                // no folders.
                                                                self->startScan (newFormatIndex);
                                                            });
    // Taken before the move; the reference stays valid, because moving the pointer leaves the
    // content object where it is.
    auto& focusTarget = content->getFocusTarget();
    foldersWindow = openDialog ("Folders to scan", std::move (content), focusTarget, {});
}

void PluginManagerComp::startScan (int newFormatIndex)
{
    if (formatManager.getFormat (newFormatIndex) == nullptr)
        return;

    const bool newScan = ! isScanning();
    formatIndex = newFormatIndex;

    if (newScan)
    {
        PluginManagerCompScanner::closeDialog (resultsWindow);
        // The snapshot is taken once for a scan, not at each restart, so showResults reports what
        // all its scanner processes found together.
        contentAtStart = readCatalogueContent (catalogue.getKnownPluginList());
        fruitlessRestarts = 0;
    }

    launchScanner();

    // launchScanner may have failed and shown its message; no scan is running then, and no
    // progress dialog is opened.
    if (newScan && isScanning())
        openProgressDialog();
}

// Serves the first launch and each restart. The process becomes the scanner member only after it
// has started, so a failed start leaves isScanning false and ends in stopScanWithMessage.
void PluginManagerComp::launchScanner()
{
    cancelled = false;
    auto* format = formatManager.getFormat (formatIndex);

    if (format == nullptr)
        return;

    if (! isScanning())
    {
        const auto program = PluginScanner::getProgram();
        auto process = std::make_unique<ChildProgram>();

        // The fork of a missing program would still start: look first.
        if (! program.existsAsFile()
             || ! process->start (PluginScanner::getScanArguments (program, format->getName())))
        {
            stopScanWithMessage ("The plug-in scanner could not be started:\n" + program.getFullPathName());
            return;
        }

        scanner = std::move (process);
        // A leftover exit code from an earlier process would make isScanning report the new one as
        // ended.
        scannerExitCode.reset();
        listFileTimeAtStart = getListFileTime();
    }

    setScanningState (true);
    startTimer (500);
}

// Kills the process and leaves the rest to timerCallback, which runs endScan on the first tick
// that finds it ended. Until then the close and options buttons stay disabled.
void PluginManagerComp::cancelScan()
{
    if (! isScanning())
        return;

    // Set before the exit code is looked at: a killed scanner does not report a complete scan, and
    // without the flag timerCallback would start it again.
    cancelled = true;
    scanner->kill();
    scanButton.setButtonText ("Scan for plugins");
    scanButton.setToggleState (false, juce::dontSendNotification);

    if (progressView != nullptr)
        progressView->setCancelling();
}

void PluginManagerComp::timerCallback()
{
    if (isScanning())
    {
        updateProgress();

        // At two ticks a second, 20 ticks make a reload every 10 seconds, so the tabs fill while
        // the scan goes on.
        if (--reloadCountdown < 1)
        {
            reloadCountdown = 20;
            reloadList();
        }

        return;
    }

    const auto exitCode = scannerExitCode.value_or (0);

    // Another exit code without a cancel means that the scanner ended before the scan was done, as
    // when a plug-in takes the process down with it.
    if (exitCode != PluginScanner::scanCompleteExitCode && ! cancelled)
    {
        // A list file changed since the launch shows that this run got somewhere, and the count
        // returns to 0. With a count of 1 and an unchanged file it becomes 2; at
        // maxFruitlessRestarts the scan gives up, so that it does not restart for ever.
        fruitlessRestarts = getListFileTime() != listFileTimeAtStart ? 0 : fruitlessRestarts + 1;

        if (fruitlessRestarts >= maxFruitlessRestarts)
        {
            stopScanWithMessage ("The plug-in scanner ended " + juce::String (fruitlessRestarts)
                                 + " times in a row without finishing the scan (exit code "
                                 + juce::String (exitCode) + "). The scan has stopped.");
            return;
        }

        scanner.reset();
        launchScanner();
        return;
    }

    endScan();
}

// The list is reloaded before showResults, which compares the catalogue in memory with the
// snapshot from the start. The progress dialog is closed before the results dialog opens.
void PluginManagerComp::endScan()
{
    stopTimer();
    // From here on saveLists writes again. Nothing between this and the reload returns to the
    // message loop, so no queued change callback can store the older list over the scanner's last
    // results.
    scanner.reset();
    fruitlessRestarts = 0;
    setScanningState (false);
    scanButton.setButtonText ("Scan for plugins");
    reloadList();
    closeProgressDialog();

    auto* format = formatManager.getFormat (formatIndex);
    showResults ("Scan of " + (format != nullptr ? format->getName() : juce::String()) + " plug-ins "
                 + (cancelled ? "cancelled" : "complete"));

    if (! catalogue.isThumbnailCheckRunning())
        catalogue.checkThumbnails();
}

// Ends a scan that cannot go on, with a warning in place of the results. It also serves a failed
// first launch, when there is no scanner or progress dialog to clear away.
void PluginManagerComp::stopScanWithMessage (const juce::String& message)
{
    juce::Logger::writeToLog ("PluginManagerComp: " + message);
    stopTimer();
    scanner.reset();
    fruitlessRestarts = 0;
    setScanningState (false);
    reloadList();
    closeProgressDialog();
    ModalPrompts::showMessageAsync (juce::MessageBoxIconType::WarningIcon, "Plugin Manager", message);
}

void PluginManagerComp::setScanningState (bool scanning)
{
    scanButton.setButtonText (scanning ? "Cancel Scanning" : "Scan for plugins");
    scanButton.setToggleState (scanning, juce::dontSendNotification);
    closeButton.setEnabled (! scanning);
    optionsButton.setEnabled (! scanning);

    if (! scanning)
        progress.setText ({}, juce::dontSendNotification);
}

// The scanner notes its current file and its place in the list file, and both are read from there
// at each tick of a running scan.
void PluginManagerComp::updateProgress()
{
    if (auto file = PluginTypeManager::createKnownPluginsFile())
    {
        const auto current = file->getValue (PluginScanner::currentFileKey);
        progress.setText (current.isEmpty() ? juce::String ("Scanning...") : "Scanning: " + current,
                          juce::dontSendNotification);

        // After a cancel the dialog is left as setCancelling has set it.
        if (progressView != nullptr && ! cancelled)
        {
            // The place is text such as 12/80, split at the slash into 12 and 80; without a slash
            // the second number is 0.
            const auto place = file->getValue (PluginScanner::progressKey);
            progressView->setProgress (current, place.upToFirstOccurrenceOf ("/", false, false).getIntValue(),
                                       place.fromFirstOccurrenceOf ("/", false, false).getIntValue());
        }
    }
}

//==============================================================================
PluginManagerComp::CatalogueContent PluginManagerComp::readCatalogueContent (const juce::KnownPluginList& known)
{
    // types and typeNames run in step: showResults compares the identifier and prints the name at
    // the same index.
    CatalogueContent content;

    for (const auto& type : known.getTypes())
    {
        content.types.add (type.createIdentifierString());
        content.typeNames.add (type.descriptiveName + " (" + type.pluginFormatName + ")");
    }

    content.crashed = known.getBlacklistedFiles();

    // The files without a plug-in are kept in the list file, since KnownPluginList holds only the
    // types and the blacklisted files.
    if (auto file = PluginTypeManager::createKnownPluginsFile())
        if (auto failedList = AppDataFiles::readXmlSetting (*file, "FailedPluginList"))
            for (auto* entry : failedList->getChildIterator())
                content.failed.add (entry->getStringAttribute ("file"));

    return content;
}

// Lists what is there now and was not at the start of the scan. Entries from earlier scans do not
// show up, and types that have gone are not mentioned.
void PluginManagerComp::showResults (const juce::String& headline)
{
    const auto now = readCatalogueContent (catalogue.getKnownPluginList());
    juce::StringArray lines;
    int found = 0, failed = 0, crashed = 0;

    for (int i = 0; i < now.types.size(); ++i)
        if (! contentAtStart.types.contains (now.types[i]))
            { lines.add ("New: " + now.typeNames[i]); ++found; }

    for (const auto& file : now.failed)
        if (! contentAtStart.failed.contains (file))
            { lines.add ("No plug-in: " + file); ++failed; }

    for (const auto& file : now.crashed)
        if (! contentAtStart.crashed.contains (file))
            { lines.add ("Crashed: " + file); ++crashed; }

    // The totals are known only after the loops, so the summary is put in front last. One new
    // type, two failed files and no crash give "1 new plug-in, 2 without a plug-in, 0 crashed the
    // scanner."
    lines.insert (0, juce::String (found) + " new plug-in" + (found == 1 ? "" : "s") + ", "
                     + juce::String (failed) + " without a plug-in, "
                     + juce::String (crashed) + " crashed the scanner.");

    lastScanHeadline = headline;
    lastScanDetails = lines.joinIntoString ("\n");

    if (! PluginManagerCompScanner::canShowDialogs())
        return;

    PluginManagerCompScanner::closeDialog (resultsWindow);
    auto content = std::make_unique<PluginScanResultsComp> (lastScanHeadline, lastScanDetails);
    auto& focusTarget = content->getFocusTarget();
    resultsWindow = openDialog ("Scan results", std::move (content), focusTarget, {});
}

void PluginManagerComp::openProgressDialog()
{
    auto* format = formatManager.getFormat (formatIndex);

    if (format == nullptr || ! PluginManagerCompScanner::canShowDialogs())
        return;

    closeProgressDialog();
    juce::Component::SafePointer<PluginManagerComp> self (this);
    auto content = std::make_unique<PluginScanProgressComp> (format->getName(), [self]
                                                             {
                                                                 if (self != nullptr)
                                                                     self->cancelScan();
                                                             });
    // Taken before the content moves into the window, which owns it from then on; it is cleared
    // when the dialog ends.
    progressView = content.get();
    auto& focusTarget = content->getFocusTarget();

    // Escape or the title bar's close button end the dialog: that cancels a scan still running.
    // The number tells this dialog's end from that of one the manager closed itself.
    const auto number = ++progressDialogNumber;
    progressWindow = openDialog ("Plugin Scan", std::move (content), focusTarget, [self, number] (int)
                                 {
                                     if (self == nullptr || self->progressDialogNumber != number)
                                         return;

                                     // The window deletes itself once this returns.
                                     self->progressWindow = nullptr;
                                     self->progressView = nullptr;
                                     self->cancelScan();
                                 });
}

void PluginManagerComp::closeProgressDialog()
{
    // Raised before the window goes: the callback of a dialog opened as number 5 then finds 6 and
    // returns. Otherwise closing the dialog from here would count as the user closing it and lead
    // to cancelScan.
    ++progressDialogNumber;
    progressView = nullptr;
    PluginManagerCompScanner::closeDialog (progressWindow);
}

// Opens the content in a modal window and returns without waiting for an answer. The window is
// deleted when it is dismissed, so callers have to keep the result in a safe pointer.
juce::DialogWindow* PluginManagerComp::openDialog (const juce::String& title, std::unique_ptr<juce::Component> content,
                                                   juce::Component& focusTarget, std::function<void (int)> onClose)
{
    auto* window = createDialogWindow (title, std::move (content), this, DialogTitleBar::native, DialogSizing::fixed);

    // A window that takes the keyboard itself would take it from the default button whenever the
    // window system hands the window the focus (JUCE gives a focused window's keyboard to the
    // window when it wants it): Return would then do nothing. It passes the keyboard on to its
    // content instead; Escape still reaches it from there.
    window->setWantsKeyboardFocus (false);

    // In front of the manager, also when the manager's window is kept on top.
    if (auto* top = getTopLevelComponent(); top != nullptr && top->isAlwaysOnTop())
        window->setAlwaysOnTop (true);

    window->enterModalState (true, onClose != nullptr ? juce::ModalCallbackFunction::create (std::move (onClose)) : nullptr, true);
    window->toFront (true);

    // The keyboard goes to the dialog's default button. The window system gives a window the
    // keyboard only once it is mapped, which may come after this returns: ask again until the
    // window has it (a few tries).
    juce::Component::SafePointer<juce::Component> target (&focusTarget);
    focusTarget.grabKeyboardFocus();

    for (int delayMs : { 50, 200, 500 })
        juce::Timer::callAfterDelay (delayMs, [target]
                                     {
                                         if (target == nullptr || ! target->isShowing())
                                             return;

                                         // The window needs the system's focus before a component
                                         // inside it can receive keys.
                                         if (auto* peer = target->getPeer(); peer != nullptr && ! peer->isFocused())
                                             peer->grabFocus();

                                         if (! target->hasKeyboardFocus (false))
                                             target->grabKeyboardFocus();
                                     });
    return window;
}

//==============================================================================
void PluginManagerComp::reloadList()
{
    catalogue.loadKnownPluginList();
    updateTabs();
}

void PluginManagerComp::updateTabs()
{
    static const char* const titles[] = { "Active Plugins", "Disabled Plugins", "Failed Plugins" };

    for (int kind = 0; kind < 3; ++kind)
    {
        tables[(size_t) kind]->refreshList();
        // Counted after refreshList, or the number would be that of the old rows; three rows give
        // "Failed Plugins (3)".
        tabs.setTabName (kind, juce::String (titles[kind]) + " (" + juce::String (tables[(size_t) kind]->getNumRows()) + ")");

        if (auto* tab = tabs.getTabbedButtonBar().getTabButton (kind))
            tab->setComponentID ("plugin-manager-tab-" + juce::String (kind));
    }
}

void PluginManagerComp::saveLists (bool emptyFailedList)
{
    // Not from the scan's start to its end, which reloads the list from the file: a scanner that
    // has just ended wrote its last results there, and the list in memory does not hold them yet.
    if (scanner != nullptr)
        return;

    catalogue.editListFile ([&] (juce::PropertiesFile& file)
                            {
                                if (auto xml = catalogue.getKnownPluginList().createXml())
                                    file.setValue ("KnownPluginList", xml->toString());

                                // The failed files are not part of the known list, so writing that
                                // list does not clear them.
                                if (emptyFailedList)
                                    file.setValue ("FailedPluginList", juce::String());
                            });
}

// While a scan is on, only the tabs change here, because saveLists returns early.
void PluginManagerComp::changeListenerCallback (juce::ChangeBroadcaster*)
{
    updateTabs();
    saveLists();
}

//==============================================================================
void PluginManagerComp::buttonClicked (juce::Button* button)
{
    if (button == &scanButton)
    {
        if (isScanning())
        {
            cancelScan();
            return;
        }

        showScanMenu();
    }
    else if (button == &optionsButton)
    {
        showOptionsMenu();
    }
    else if (button == &closeButton)
    {
        if (auto* dialog = findParentComponentOfClass<juce::DialogWindow>())
            dialog->exitModalState (1);
    }
}

void PluginManagerComp::showScanMenu()
{
    juce::PopupMenu menu;

    // An item's number is the format's index plus 10: index 2 becomes item 12, and 12 leads back
    // to 2. Formats that cannot scan leave gaps in the numbers, and a result below 10 starts
    // nothing.
    for (int i = 0; i < formatManager.getNumFormats(); ++i)
        if (auto* format = formatManager.getFormat (i); format->canScanForPlugins())
            menu.addItem (i + 10, "Scan for new or updated " + format->getName() + " plug-ins");

    const auto result = ModalPrompts::showPopupMenu ({ this }, menu, juce::PopupMenu::Options().withTargetComponent (&scanButton));

    if (result >= 10)
        chooseFoldersAndScan (result - 10);
}

void PluginManagerComp::showOptionsMenu()
{
    juce::PopupMenu menu;
    menu.addItem (1, "Clear list");
    menu.addItem (7, "Remove Missing Plugins");
    menu.addItem (8, "Clear Plugin Images (Menu Thumbnails)");
    menu.addItem (9, "Download Plugin Images");

    switch (ModalPrompts::showPopupMenu ({ this }, menu, juce::PopupMenu::Options().withTargetComponent (&optionsButton)))
    {
        case 1:
            catalogue.getKnownPluginList().clear();
            // Clearing the types leaves the blacklist as it is, so that is emptied separately.
            catalogue.getKnownPluginList().clearBlacklistedFiles();
            // Saved here and not just by the change callback, since that one leaves the failed
            // list alone.
            saveLists (true);
            break;

        case 7: catalogue.removeMissingTypes(); break;
        case 8: catalogue.clearPluginThumbnails(); break;
        case 9: catalogue.checkThumbnails(); break;
        default: break;
    }
}

// Drops are ignored during a scan, when the scanner is itself writing the list file.
void PluginManagerComp::filesDropped (const juce::StringArray& files, int, int)
{
    // The catalogue has each file examined in the scanner's one-file child.
    if (! isScanning())
        catalogue.addTypes (files);
}

//==============================================================================
void PluginManagerComp::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff3b3b3b));
    g.setColour (juce::Colour (0xff808080));
    g.drawRect (getLocalBounds(), 1);
}

void PluginManagerComp::resized()
{
    // The column only refers to this box, so it has to live until performLayout has run.
    juce::FlexBox row;
    row.flexDirection = juce::FlexBox::Direction::row;
    row.flexWrap = juce::FlexBox::Wrap::noWrap;
    row.alignItems = juce::FlexBox::AlignItems::stretch;
    row.items.add (juce::FlexItem (scanButton).withFlex (0.3f).withMaxWidth (200.0f).withMargin (4.0f));
    row.items.add (juce::FlexItem (optionsButton).withFlex (0.3f).withMaxWidth (150.0f).withMargin (4.0f));
    row.items.add (juce::FlexItem (progress).withFlex (1.0f).withMargin (4.0f));

    juce::FlexBox column;
    column.flexDirection = juce::FlexBox::Direction::column;
    // At the starting height of 800 a tenth would be nearly 80, so the limit of 48 holds and the
    // tabs take the rest.
    column.items.add (juce::FlexItem (row).withFlex (0.1f).withMaxHeight (48.0f));
    column.items.add (juce::FlexItem (tabs).withFlex (0.9f).withMargin (8.0f));
    column.performLayout (getLocalBounds());
}
