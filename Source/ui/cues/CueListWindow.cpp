/*
 * Builds one cue list's window around its CueListComponent and carries window state between the
 * screen and the list. Storing writes bounds and tree openness into a fresh ValueTree and hands it
 * to the shown list; restoring reads that tree back. Both reach the list through the content, so
 * without a list they do nothing.
 */
#include "ui/cues/CueListWindow.h"

#include "cues/CueList.h"
#include "ui/cues/CueListWindowManager.h"

namespace CueListWindowIds
{
    static const juce::Identifier state ("CueListWindowState");
    static const juce::Identifier windowState ("WindowState");
}

CueListWindow::CueListWindow (CueListWindowManager& manager, CueListManager* cueListManager, DataModule* dataModule,
                              juce::ApplicationCommandManager& commandManager, juce::Component& mainContent)
    : ToolBoxStyleWindow ("Cue List", juce::Colour (0xff000000), juce::DocumentWindow::allButtons, &mainContent, false),
      windowManager (manager),
      shortcuts (*commandManager.getKeyMappings())
{
    setComponentID ("cue-list-window");
    setMinimumWidth (480);
    setMinimumHeight (480);
    setConstrainer (this);

    content = new CueListComponent (cueListManager, dataModule, commandManager);
    content->setSize (600, 750);
    setContentOwned (content, true);
    setResizable (true, false);

    addKeyListener (&shortcuts);
}

CueListWindow::~CueListWindow()
{
    // The listener is a member and the constrainer a base destroyed before the window base, so
    // both are detached here while still alive.
    removeKeyListener (&shortcuts);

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

    // Text that JUCE cannot parse is treated like missing text: the size stays and only the
    // position changes.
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
    // The manager deletes this window during the call, so nothing may touch a member afterwards.
    windowManager.closeWindow (this);
}
