#pragma once

#include "app/widgets/ShortcutKeyListener.h"
#include "app/widgets/ToolBoxStyleWindow.h"
#include "ui/cues/CueListComponent.h"

class CueListWindowManager;

/** The floating tool window of one cue list, above the main window, titled after its list.
    Its state (bounds and the tree's openness: open groups, selection, scroll position) is kept
    in its list's "CueListWindowState" tree. The window is its own bounds constrainer (at least
    480 by 480) and a drag container, and the key mappings of the command manager it is given
    listen to it, so the program's shortcuts work while it has the focus. It floats above the
    window of the main content it is given (ToolBoxStyleWindow). Message thread only. */
class CueListWindow final : public ToolBoxStyleWindow,
                            public juce::DragAndDropContainer,
                            public juce::ComponentBoundsConstrainer
{
public:
    CueListWindow (CueListWindowManager& windowManager, CueListManager* cueListManager, DataModule* dataModule,
                   juce::ApplicationCommandManager& commandManager, juce::Component& mainContent);

    /** The content goes while the window is still whole. */
    ~CueListWindow() override;

    CueListComponent& getCueListComponent() const   { return *content; }

    /** Applies the shown list's window state. */
    void restoreWindowState();

    /** An empty or missing "WindowState" centres the window at its size; the tree takes the
        stored openness. */
    void applyWindowState (const juce::ValueTree& state);
    void writeWindowState (juce::ValueTree& state);

    /** Writes a new window state into the shown list. */
    void storeWindowState();

    void closeButtonPressed() override;

private:
    CueListComponent* content = nullptr;
    CueListWindowManager& windowManager;

    ShortcutKeyListener shortcuts;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CueListWindow)
};
