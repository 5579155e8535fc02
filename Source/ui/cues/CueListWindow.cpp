#include "ui/cues/CueListWindow.h"

#include "app/ApplicationGlobals.h"
#include "app/ApplicationWindow.h"
#include "cues/CueList.h"
#include "ui/cues/CueListWindowManager.h"

namespace CueListWindowIds
{
    static const juce::Identifier state ("CueListWindowState");
    static const juce::Identifier windowState ("WindowState");
}

CueListWindow::CueListWindow (CueListWindowManager& manager, CueListManager* cueListManager, DataModule* dataModule)
    : ToolBoxStyleWindow ("Cue List", juce::Colour (0xff000000), juce::DocumentWindow::allButtons,
                          static_cast<juce::Component*> (appMainWindow), false),
      windowManager (manager)
{
    setComponentID ("cue-list-window");
    setMinimumWidth (480);
    setMinimumHeight (480);
    setConstrainer (this);

    content = new CueListComponent (cueListManager, dataModule);
    content->setSize (600, 750);
    setContentOwned (content, true);
    setResizable (true, false);

    // Without a main window to attach to, the window stands on the desktop on its own.
    if (! isOnDesktop() && juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr)
        addToDesktop (getDesktopWindowStyleFlags());

    if (appCommandManager != nullptr)
    {
        shortcuts = std::make_unique<ShortcutKeyListener> (*appCommandManager->getKeyMappings());
        addKeyListener (shortcuts.get());
    }
}

CueListWindow::~CueListWindow()
{
    if (shortcuts != nullptr)
        removeKeyListener (shortcuts.get());

    clearContentComponent();
    content = nullptr;
    setConstrainer (nullptr);
}

void CueListWindow::restoreWindowState()
{
    if (auto* list = content->getCueList())
        applyWindowState (list->getWindowState());
}

void CueListWindow::applyWindowState (const juce::ValueTree& state)
{
    const auto text = state.getProperty (CueListWindowIds::windowState).toString();

    if (text.isEmpty() || ! restoreWindowStateFromString (text))
        centreWithSize (getWidth(), getHeight());

    content->restoreOpennessState (state);
}

void CueListWindow::writeWindowState (juce::ValueTree& state)
{
    state.setProperty (CueListWindowIds::windowState, getWindowStateAsString(), nullptr);
    content->saveOpennessState (state);
}

void CueListWindow::storeWindowState()
{
    juce::ValueTree state (CueListWindowIds::state);
    writeWindowState (state);

    if (auto* list = content->getCueList())
        list->setWindowState (state);
}

void CueListWindow::closeButtonPressed()
{
    windowManager.closeWindow (this);
}
