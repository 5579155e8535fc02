#include "ui/plugins/PluginManagerComp.h"

#include "app/services/AppDataFiles.h"
#include "app/services/ModalPrompts.h"
#include "model/PluginScanner.h"
#include "model/PluginTypeManager.h"

namespace PluginManagerCompScanner
{
    static const juce::Colour tabColour { 0xff212125 };
}

PluginManagerComp::PluginManagerComp (PluginTypeManager& typeManager)
    : catalogue (typeManager),
      catalogueEvents (typeManager.getKnownPluginList(), *this, &juce::ChangeBroadcaster::addChangeListener, &juce::ChangeBroadcaster::removeChangeListener)
{
    for (int kind = 0; kind < 3; ++kind)
        tables[(size_t) kind] = std::make_unique<PluginManagerTable> (catalogue, kind);

    tabs.addTab ("Active Plugins", PluginManagerCompScanner::tabColour, tables[0].get(), false);
    tabs.addTab ("Disabled Plugins", PluginManagerCompScanner::tabColour, tables[1].get(), false);
    tabs.addTab ("Failed Plugins", PluginManagerCompScanner::tabColour, tables[2].get(), false);
    addAndMakeVisible (tabs);

    formatManager.addDefaultFormats();

    closeButton.setName ("okbutton");
    scanButton.setName ("scanButton");
    optionsButton.setName ("optionsButton");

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

    // A scanner left running would go on writing the plug-in list file.
    if (isScanning())
        scanner->kill();
}

//==============================================================================
bool PluginManagerComp::isScanning() const
{
    return scanner != nullptr && scanner->isRunning();
}

juce::Time PluginManagerComp::getListFileTime() const
{
    return PluginTypeManager::getAppDataFile ("PluginsX64.xml").getLastModificationTime();
}

void PluginManagerComp::startScan (int newFormatIndex)
{
    formatIndex = newFormatIndex;
    cancelled = false;

    auto* format = formatManager.getFormat (formatIndex);

    if (format == nullptr)
        return;

    if (! isScanning())
    {
        const auto program = PluginScanner::getProgram();
        auto process = std::make_unique<juce::ChildProcess>();

        // The fork of a missing program would still start: look first.
        if (! program.existsAsFile()
             || ! process->start (PluginScanner::getScanArguments (program, format->getName()), 0))
        {
            stopScanWithMessage ("The plug-in scanner could not be started:\n" + program.getFullPathName());
            return;
        }

        scanner = std::move (process);
        listFileTimeAtStart = getListFileTime();
    }

    setScanningState (true);
    startTimer (500);
}

void PluginManagerComp::timerCallback()
{
    if (isScanning())
    {
        updateProgress();

        if (--reloadCountdown < 1)
        {
            reloadCountdown = 20;
            reloadList();
        }

        return;
    }

    const auto exitCode = scanner != nullptr ? (int) scanner->getExitCode() : 0;

    if (exitCode != PluginScanner::scanCompleteExitCode && ! cancelled)
    {
        fruitlessRestarts = getListFileTime() != listFileTimeAtStart ? 0 : fruitlessRestarts + 1;

        if (fruitlessRestarts >= maxFruitlessRestarts)
        {
            stopScanWithMessage ("The plug-in scanner ended " + juce::String (fruitlessRestarts)
                                 + " times in a row without finishing the scan (exit code "
                                 + juce::String (exitCode) + "). The scan has stopped.");
            return;
        }

        scanner.reset();
        startScan (formatIndex);
        return;
    }

    endScan();
}

void PluginManagerComp::endScan()
{
    stopTimer();
    scanner.reset();
    fruitlessRestarts = 0;
    setScanningState (false);
    scanButton.setButtonText ("Scan for plugins");
    reloadList();

    if (! catalogue.isThumbnailCheckRunning())
        catalogue.checkThumbnails();
}

void PluginManagerComp::stopScanWithMessage (const juce::String& message)
{
    juce::Logger::writeToLog ("PluginManagerComp: " + message);
    stopTimer();
    scanner.reset();
    fruitlessRestarts = 0;
    setScanningState (false);
    reloadList();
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

void PluginManagerComp::updateProgress()
{
    if (auto file = PluginTypeManager::createKnownPluginsFile())
    {
        const auto current = file->getValue (PluginScanner::currentFileKey);
        progress.setText (current.isEmpty() ? juce::String ("Scanning...") : "Scanning: " + current,
                          juce::dontSendNotification);
    }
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
        tabs.setTabName (kind, juce::String (titles[kind]) + " (" + juce::String (tables[(size_t) kind]->getNumRows()) + ")");
    }
}

void PluginManagerComp::saveLists (bool emptyFailedList)
{
    if (isScanning())
        return;

    // A fresh instance of the file: the scanner and the tables write it too, and a stale copy
    // would put their entries back the way it last read them.
    auto file = PluginTypeManager::createKnownPluginsFile();

    if (file == nullptr)
        return;

    if (auto xml = catalogue.getKnownPluginList().createXml())
        file->setValue ("KnownPluginList", xml->toString());

    if (emptyFailedList)
        file->setValue ("FailedPluginList", juce::String());

    file->saveIfNeeded();
    catalogue.pluginListFile = std::move (file);
}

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
            cancelled = true;
            scanner->kill();
            scanButton.setButtonText ("Scan for plugins");
            scanButton.setToggleState (false, juce::dontSendNotification);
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

    for (int i = 0; i < formatManager.getNumFormats(); ++i)
        if (auto* format = formatManager.getFormat (i); format->canScanForPlugins())
            menu.addItem (i + 10, "Scan for new or updated " + format->getName() + " plug-ins");

    const auto result = ModalPrompts::showPopupMenu (menu, juce::PopupMenu::Options().withTargetComponent (&scanButton));

    if (result >= 10)
        startScan (result - 10);
}

void PluginManagerComp::showOptionsMenu()
{
    juce::PopupMenu menu;
    menu.addItem (1, "Clear list");
    menu.addItem (7, "Remove Missing Plugins");
    menu.addItem (8, "Clear Plugin Images (Menu Thumbnails)");
    menu.addItem (9, "Download Plugin Images");

    switch (ModalPrompts::showPopupMenu (menu, juce::PopupMenu::Options().withTargetComponent (&optionsButton)))
    {
        case 1:
            catalogue.getKnownPluginList().clear();
            catalogue.getKnownPluginList().clearBlacklistedFiles();
            saveLists (true);
            break;

        case 7: catalogue.removeMissingTypes(); break;
        case 8: catalogue.clearPluginThumbnails(); break;
        case 9: catalogue.checkThumbnails(); break;
        default: break;
    }
}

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
    juce::FlexBox row;
    row.flexDirection = juce::FlexBox::Direction::row;
    row.flexWrap = juce::FlexBox::Wrap::noWrap;
    row.alignItems = juce::FlexBox::AlignItems::stretch;
    row.items.add (juce::FlexItem (scanButton).withFlex (0.3f).withMaxWidth (200.0f).withMargin (4.0f));
    row.items.add (juce::FlexItem (optionsButton).withFlex (0.3f).withMaxWidth (150.0f).withMargin (4.0f));
    row.items.add (juce::FlexItem (progress).withFlex (1.0f).withMargin (4.0f));

    juce::FlexBox column;
    column.flexDirection = juce::FlexBox::Direction::column;
    column.items.add (juce::FlexItem (row).withFlex (0.1f).withMaxHeight (48.0f));
    column.items.add (juce::FlexItem (tabs).withFlex (0.9f).withMargin (8.0f));
    column.performLayout (getLocalBounds());
}
