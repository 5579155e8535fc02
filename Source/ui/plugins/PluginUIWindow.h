#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "app/widgets/ShortcutKeyListener.h"
#include "app/widgets/WindowStacking.h"

class PluginContainer;
class PluginHeaderWindow;

/** The lower window of a plug-in's window pair: a borderless desktop window that holds the
    plug-in's own editor (owned, sized to it and following its size), or stays an empty 400 x 300
    when the plug-in has no editor or there is no display to show one on.

    Its header window (PluginHeaderWindow) builds, places and deletes it, and decides whether it
    is kept above the main window. A click or the keyboard focus inside it (the plug-in's editor,
    even a native one) raises the header window, keeps the pair above the main window again and
    selects the plug-in. The program's key mappings are a key listener, so shortcuts work while
    the editor has the focus.

    Message thread only.
*/
class PluginUIWindow final : public juce::ResizableWindow
{
public:
    /** Builds the window and the plug-in's editor; shows it at once for a plug-in that is not
        HiDPI aware (made inside the DPI-unaware scope), else when the header window is shown. */
    PluginUIWindow (PluginContainer& plugin, juce::Component* mainWindow, PluginHeaderWindow* headerWindow,
                    juce::ApplicationCommandManager* commands);
    ~PluginUIWindow() override;

    /** Called by the header window before it deletes this window. */
    void clearHeaderWindow() noexcept   { headerWindow = nullptr; }

    /** The plug-in's editor shown here, or null. */
    juce::AudioProcessorEditor* getEditor() const;

    /** The window that keeps this one above it (the main window; null: none). Its header
        window decides. */
    void setOwner (juce::Component* owner)     { ownership.setOwner (owner); }

    void focusGained (FocusChangeType) override;
    void focusOfChildComponentChanged (FocusChangeType) override;
    void mouseDown (const juce::MouseEvent&) override;
    int getDesktopWindowStyleFlags() const override;

private:
    void raiseHeaderAndSelect();

    PluginHeaderWindow* headerWindow = nullptr;
    std::unique_ptr<ShortcutKeyListener> keyMappings;
    WindowStacking::Ownership ownership { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginUIWindow)
};
