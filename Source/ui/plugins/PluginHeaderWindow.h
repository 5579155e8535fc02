#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "app/widgets/ShortcutKeyListener.h"
#include "app/widgets/WindowStacking.h"
#include "services/ScopedListener.h"

#include <memory>
#include <optional>

class PluginContainer;
class MeterUpdater;
class PluginHeaderComponent;
class PluginUIWindow;
class PluginWindowManager;

/** The upper window of a plug-in's window pair: a thin borderless desktop window whose content
    is the plug-in's header bar (PluginHeaderComponent), with the plug-in's editor window
    (PluginUIWindow) kept directly below it, one pixel to the right. Dragging the bar moves both;
    a press on it or the keyboard focus selects the plug-in, and it is drawn highlighted while its
    plug-in is selected.

    The pair floats above the main window and stays off the task bar. On Windows both are pop-ups
    owned by the main window; on X11 they are top-level windows without a frame (a child window
    would be clipped to the main window and its screen position would mean nothing), which the
    window manager keeps above the main window as its transient windows (WindowStacking,
    docs/plugin-windows.md).

    The test port finds the pair by the component ids "plugin-header-window-" and
    "plugin-editor-window-" followed by the processor id.

    The bar's meters tick with the model's meter clock (the program's meter updater); on a model
    without one, as in a test, the window has a clock of its own that does not run.

    A view-set item creates it (invisible) and deletes it; deleting it deletes the editor window
    and the plug-in's editor. It holds the plug-in by weak reference: the window manager closes a
    plug-in's windows before the plug-in goes. Without a display nothing goes on the desktop and
    no editor is made.

    Message thread only.
*/
class PluginHeaderWindow final : public juce::ResizableWindow,
                                 private juce::ChangeListener
{
public:
    PluginHeaderWindow (PluginContainer& plugin, PluginWindowManager& manager);
    ~PluginHeaderWindow() override;

    /** Moves the header window's top-left there and the editor window below it (1 pixel to the
        right, directly below the bar). */
    void setTopLeftPosition (juce::Point<int> topLeft);
    using juce::Component::setTopLeftPosition;

    /** The editor window's size on the screen, 100 x 100 when there is none. */
    juce::Point<int> getEditorWindowSize() const;

    /** The plug-in's description, or an empty one when the plug-in is gone. */
    juce::PluginDescription getPluginDescription() const;

    PluginUIWindow* getUIWindow() const noexcept              { return editorWindow.get(); }
    PluginHeaderComponent& getHeader() const noexcept         { return *header; }
    unsigned int getProcessorId() const noexcept              { return processorId; }

    /** Selects only this window's plug-in. */
    void selectOwnProcessor();

    /** Whether the plug-in is the selected one (the window's highlight). */
    bool isProcessorSelected() const;

    /** Whether both windows are kept above the main window (owned by it; the default). "Send
        all to back" lets them go, so that they can stand behind it; showing them in front or a
        click into them takes them back. */
    void setKeptAboveMainWindow (bool keepAbove);
    bool isKeptAboveMainWindow() const noexcept     { return ownership.getOwner() != nullptr; }

    /** The style both windows of a pair go on the desktop with: the window's own flags without
        the task-bar and title-bar bits; on Windows with bit 30 added (with the parent handle: an
        owned pop-up). */
    static int pairStyleFlags (int ownFlags) noexcept;

    /** Puts one window of a pair on the desktop (nothing without a display). On Windows the main
        window's native handle makes it owned there; elsewhere the window's Ownership does. */
    static void putPairWindowOnDesktop (juce::Component& window, int styleFlags, juce::Component* mainWindow);

    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void visibilityChanged() override;
    void paint (juce::Graphics&) override;
    void focusGained (FocusChangeType) override;
    void resized() override;
    void moved() override;
    void broughtToFront() override;
    void activeWindowStatusChanged() override   {}
    int getDesktopWindowStyleFlags() const override;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void placeEditorWindow();

    juce::WeakReference<PluginContainer> plugin;
    const unsigned int processorId;
    PluginWindowManager& manager;
    std::unique_ptr<MeterUpdater> ownMeterUpdater;   // the meters' clock when the model has none
    std::unique_ptr<PluginUIWindow> editorWindow;
    std::unique_ptr<PluginHeaderComponent> header;
    std::unique_ptr<ShortcutKeyListener> keyMappings;
    WindowStacking::Ownership ownership { *this };
    std::optional<ScopedListener<juce::ChangeBroadcaster, juce::ChangeListener>> selectionEvents;   // last: goes first

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginHeaderWindow)
};
