#include "app/UiComponent.h"

#include "app/ApplicationGlobals.h"
#include "app/ApplicationWindow.h"
#include "app/CommandTable.h"
#include "app/SettingsKeys.h"
#include "app/WorkspaceManager.h"
#include "control/ControllerManager.h"
#include "control/ProgramActionControl.h"
#include "engine/AudioCore.h"
#include "engine/ChainManager.h"
#include "model/DataModule.h"
#include "model/ProcessorManager.h"
#include "project/ProjectManager.h"
#include "project/RedundancyKey.h"
#include "ui/options/RedundancyOptionsWindow.h"
#include "ui/options/ShortcutEditor.h"
#include "ui/plugins/PluginWindowManager.h"

namespace
{
    constexpr int statusStripHeight = 40;

    /** The commands this component performs; the others are listed, shown greyed out and left
        to the command manager's other targets. */
    bool isPerformedHere (juce::CommandID id)
    {
        using namespace CommandIDs;
        switch (id)
        {
            case exitApplication: case newProject: case closeProject: case keyboardShortcuts: case fullScreen: case redundancyOptions:
            case midiPanic: case resetLevelMeters: case addNewChain: case duplicatePlugin: case removePlugin:
            case startStopTransport: case returnToZero: case tempoTap: case midiClockSync:
            case viewChains: case viewLiveCueList: case viewPatchGrid: case viewWires: case quickAssign:
                return true;
            default:
                return false;
        }
    }

    int getFirstSelectedProcessorId (PluginWindowManager& windows)
    {
        auto& selection = windows.getSelectionSet();
        return selection.getNumSelected() > 0 ? (int) selection.getSelectedItem (0) : 0;
    }
}

UiComponent::UiComponent (DataModule* root)
    : dataModule (root),
      pluginWindowManager (std::make_unique<PluginWindowManager> (root)),
      workspaceManager (std::make_unique<WorkspaceManager> (*pluginWindowManager)),
      programActionControl (std::make_unique<ProgramActionControl> (this, root != nullptr ? root->getControllerManager() : nullptr))
{
    if (appCommandManager != nullptr)
        setApplicationCommandManagerToWatch (appCommandManager);

    if (dataModule != nullptr)
        dataModule->attachUi (this);

    for (auto* label : { &projectNameLabel, &audioStatusLabel })
    {
        label->setComponentID (label->getName());
        label->setFont (juce::Font (15.0f));
        label->setColour (juce::Label::textColourId, juce::Colours::white);
        addAndMakeVisible (label);
    }
    audioStatusLabel.setJustificationType (juce::Justification::centredRight);

    if (appCommandManager != nullptr)
        appCommandManager->registerAllCommandsForTarget (this);

    if (auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        setSize (juce::roundToInt (display->userArea.getWidth() * 0.8),
                 juce::roundToInt (display->userArea.getHeight() * 0.8));

    setViewMode (1);

    if (dataModule != nullptr)
    {
        dataModule->getProjectManager()->addChangeListener (this);
        dataModule->getAudioCore()->addChangeListener (this);
    }

    updateStatus();
}

UiComponent::~UiComponent()
{
    // Reset first, so that the controller model no longer finds it while it is deleted.
    programActionControl.reset();
    detachFromModel();
}

void UiComponent::detachFromModel()
{
    if (dataModule == nullptr)
        return;

    dataModule->getProjectManager()->removeChangeListener (this);
    dataModule->getAudioCore()->removeChangeListener (this);
    dataModule = nullptr;
}

void UiComponent::chainMoved (ProcessorChain*, int)
{
    // The chain view arrives with the chain views.
}

void UiComponent::clearForNewProject()
{
    updateStatus();
}

void UiComponent::openFromCommandLine (const juce::String& commandLine)
{
    if (dataModule == nullptr)
        return;

    auto* projects = dataModule->getProjectManager();
    const auto text = commandLine.removeCharacters ("\"");

    if (juce::File::isAbsolutePath (text))
    {
        const juce::File file (text);
        if (file.existsAsFile())
            projects->openProjectFile (file, true);
        return;
    }

    if (appProperties != nullptr && appProperties->getBoolValue (SettingsKeys::openProjectOnStartup, false))
    {
        const auto recent = projects->getRecentProjectFile (0);
        if (recent.existsAsFile())
            projects->openProjectFile (recent, true);
    }
}

void UiComponent::setViewMode (int mode)
{
    viewMode = mode;
}

void UiComponent::launchDialog (const juce::String& title, std::unique_ptr<juce::Component> content)
{
    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = title;
    options.content.setOwned (content.release());
    options.componentToCentreAround = this;
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = true;
    options.dialogBackgroundColour = juce::Colour (0xff3b3b3b);
    options.launchAsync();
}

void UiComponent::showKeyboardShortcuts()
{
    launchDialog ("Edit Keyboard Shortcuts", std::make_unique<ShortcutEditor>());
}

void UiComponent::showRedundancyOptions()
{
    if (auto* redundancy = dataModule->getRedundancyModule())
        launchDialog ("Redundancy Options", std::make_unique<RedundancyOptionsWindow> (*redundancy, RedundancyKey::getDefaultFile()));
}

bool UiComponent::isFullScreen() const
{
    return juce::Desktop::getInstance().getKioskModeComponent() == getTopLevelComponent()
           && getTopLevelComponent() != nullptr;
}

void UiComponent::toggleFullScreen()
{
    if (auto* window = findParentComponentOfClass<ApplicationWindow>())
    {
        const bool wasFullScreen = isFullScreen();
        window->setDraggable (wasFullScreen);
        window->setKioskMode (! wasFullScreen);
    }
}

//==============================================================================
juce::ApplicationCommandTarget* UiComponent::getNextCommandTarget()
{
    auto* next = appCommandManager != nullptr ? appCommandManager->findDefaultComponentTarget() : nullptr;

    // The default target is often this component or its window, which lead back here: the
    // chain then goes on to the application (JUCE's quit command), not round in a circle.
    if (auto* component = dynamic_cast<juce::Component*> (next))
        if (component == this || component->isParentOf (this))
            return juce::JUCEApplication::getInstance();

    return next;
}

void UiComponent::getAllCommands (juce::Array<juce::CommandID>& commands)
{
    commands.addArray (getMainCommandIds());
}

void UiComponent::getCommandInfo (juce::CommandID commandId, juce::ApplicationCommandInfo& info)
{
    fillCommandInfo (commandId, info);

    if (! isPerformedHere (commandId))
    {
        info.setActive (false);
        return;
    }

    using namespace CommandIDs;
    auto* audio = dataModule != nullptr ? dataModule->getAudioCore() : nullptr;

    switch (commandId)
    {
        case fullScreen:         info.setTicked (isFullScreen()); break;
        case startStopTransport: info.setTicked (audio != nullptr && audio->isTransportPlaying()); break;
        case midiClockSync:      info.setTicked (audio != nullptr && audio->isMidiClockSyncActive()); break;
        case viewChains:         info.setTicked (viewMode == 1); break;
        case viewLiveCueList:    info.setTicked (viewMode == 2); break;
        case viewPatchGrid:      info.setTicked (viewMode == 3); break;
        case viewWires:          info.setTicked (viewMode == 4); break;
        case quickAssign:        info.setTicked (dataModule != nullptr && dataModule->getControllerManager()->isQuickAssignActive()); break;
        default: break;
    }
}

bool UiComponent::perform (const InvocationInfo& info)
{
    if (! isPerformedHere (info.commandID))
        return false;

    using namespace CommandIDs;

    if (info.commandID == exitApplication)
    {
        if (auto* window = findParentComponentOfClass<ApplicationWindow>())
            window->closeButtonPressed();
        return true;
    }

    if (dataModule == nullptr)
        return false;

    auto& audio = *dataModule->getAudioCore();
    auto& processors = *dataModule->getProcessorManager();

    switch (info.commandID)
    {
        case newProject:
        case closeProject:       dataModule->getProjectManager()->newProject(); break;
        case keyboardShortcuts:  showKeyboardShortcuts(); break;
        case redundancyOptions:  showRedundancyOptions(); break;
        case fullScreen:         toggleFullScreen(); break;
        case midiPanic:          processors.releaseAllHeldNotes(); break;
        case resetLevelMeters:   processors.resetAllMeters(); break;
        case addNewChain:        processors.getChainManager()->userAddNewChain(); break;
        case duplicatePlugin:    processors.duplicatePlugin (getFirstSelectedProcessorId (*pluginWindowManager), 0); break;
        case removePlugin:       processors.removeProcessorWithConfirmation (getFirstSelectedProcessorId (*pluginWindowManager)); break;
        case startStopTransport: audio.setTransportPlaying (! audio.isTransportPlaying()); break;
        case returnToZero:       audio.returnToZero(); break;
        case tempoTap:           audio.tapTempo(); break;
        case midiClockSync:      audio.setMidiClockSyncActive (! audio.isMidiClockSyncActive()); break;
        case viewChains:         setViewMode (1); break;
        case viewLiveCueList:    setViewMode (2); break;
        case viewPatchGrid:      setViewMode (3); break;
        case viewWires:          setViewMode (4); break;
        case quickAssign:        dataModule->getControllerManager()->toggleQuickAssign(); break;
        default:                 return false;
    }

    return true;
}

//==============================================================================
juce::StringArray UiComponent::getMenuBarNames()
{
    return { "Project", "Plugins", "Controllers", "View", "Options", "Help" };
}

juce::PopupMenu UiComponent::getMenuForIndex (int topLevelMenuIndex, const juce::String&)
{
    using namespace CommandIDs;
    juce::PopupMenu menu;
    auto* commands = appCommandManager;

    if (commands == nullptr)
        return menu;

    auto add = [&menu, commands] (std::initializer_list<juce::CommandID> ids)
    {
        for (auto id : ids)
        {
            if (id == 0)
                menu.addSeparator();
            else
                menu.addCommandItem (commands, id);
        }
    };

    switch (topLevelMenuIndex)
    {
        case 0:
            add ({ newProject, 0, openProject, closeProject });
            menu.addSubMenu ("Recent Projects", {}, true);
            add ({ 0, saveProject, saveProjectAs, saveAsTemplate, renameProject, 0, projectOptions, exitApplication });
            break;
        case 1:
            menu.addItem (10, "Add Plugin", false);
            add ({ duplicatePlugin, removePlugin, missingPlugins });
            break;
        case 2:
            add ({ controllersSetup, mapControllers, oscControlOptions });
            break;
        case 3:
        {
            juce::PopupMenu editors;
            for (auto id : { pluginAudioRoutingPanel, pluginMidiPanel, pluginSnapshotPanel, pluginPresetPanel })
                editors.addCommandItem (commands, id);
            menu.addSubMenu ("Plugin Editors", editors);
            add ({ navigatorPanel, globalSnapshotsPanel, cueListPanel, transportPanel, workspacePanel, audioPerformancePanel,
                   0, viewChains, viewPatchGrid, viewWires, viewLiveCueList, 0, fullScreen });
            break;
        }
        case 4:
            add ({ audioMidiOptions, pluginManager, programOptions, projectOptions, redundancyOptions, keyboardShortcuts });
            break;
        case 5:
            menu.addItem (1001, "About", false);
            break;
        default:
            break;
    }

    return menu;
}

void UiComponent::menuItemSelected (int, int)
{
    // "Add Plugin", the recent projects and "About" open views that this window does not
    // have; their items are greyed out.
}

//==============================================================================
void UiComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff151515));
    g.setColour (juce::Colour (0xff3b3b3b));
    g.fillRect (getLocalBounds().removeFromTop (statusStripHeight));
}

void UiComponent::resized()
{
    auto strip = getLocalBounds().removeFromTop (statusStripHeight).reduced (8, 4);
    projectNameLabel.setBounds (strip.removeFromLeft (strip.getWidth() / 2));
    audioStatusLabel.setBounds (strip);
}

void UiComponent::changeListenerCallback (juce::ChangeBroadcaster*)
{
    updateStatus();
}

void UiComponent::updateStatus()
{
    if (dataModule == nullptr)
        return;

    projectNameLabel.setText ("Project: " + dataModule->getProjectManager()->getProject().getName(), juce::dontSendNotification);

    juce::String status;
    if (auto* device = dataModule->getAudioCore()->getCurrentAudioDevice())
        status << "Audio: " << device->getTypeName() << " / " << device->getName() << ", "
               << juce::String (device->getCurrentSampleRate(), 0) << " Hz, "
               << device->getCurrentBufferSizeSamples() << " samples";
    else
        status << "No audio device";

    audioStatusLabel.setText (status, juce::dontSendNotification);
}
