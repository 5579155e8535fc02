#include "ui/plugins/PluginUIWindow.h"

#include "model/PluginContainer.h"
#include "ui/plugins/PluginHeaderWindow.h"

namespace
{
    bool pluginWindowsHaveDisplay()
    {
        return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
    }
}

PluginUIWindow::PluginUIWindow (PluginContainer& plugin, juce::Component* mainWindow, PluginHeaderWindow* header,
                                juce::ApplicationCommandManager* commands)
    : juce::ResizableWindow (plugin.getName() + "UI", juce::Colour (0xff3b3b3b), false),
      headerWindow (header)
{
    setComponentID ("plugin-editor-window-" + juce::String (plugin.getProcessorId()));
    setSize (400, 300);
    setUsingNativeTitleBar (true);
    setDropShadowEnabled (false);

    // The editor window is placed by its header window only: presses inside do not drag it.
    setDraggable (false);

    const auto hasDisplay = pluginWindowsHaveDisplay();

    // A plug-in's editor needs a display (a native one opens its own window on it).
    if (hasDisplay)
        if (auto* instance = plugin.getPluginInstance())
            if (auto* editor = instance->createEditorIfNeeded())
                setContentOwned (editor, true);

    // An editor that has no size yet gets the empty window's.
    if (getWidth() <= 0 || getHeight() <= 0)
        setSize (400, 300);

    if (hasDisplay)
    {
        PluginHeaderWindow::putPairWindowOnDesktop (*this, getDesktopWindowStyleFlags(), mainWindow);

        // Made inside the DPI-unaware scope of its creator, the window must show inside it too.
        if (! plugin.isHiDpiAware())
            setVisible (true);
    }

    // Clicks anywhere inside (the editor's own components too) select the plug-in.
    addMouseListener (this, true);

    if (commands != nullptr)
    {
        keyMappings = std::make_unique<ShortcutKeyListener> (*commands->getKeyMappings());
        addKeyListener (keyMappings.get());
    }
}

PluginUIWindow::~PluginUIWindow()
{
    removeMouseListener (this);

    if (keyMappings != nullptr)
        removeKeyListener (keyMappings.get());

    // The editor goes before the window (and long before the plug-in).
    clearContentComponent();
}

juce::AudioProcessorEditor* PluginUIWindow::getEditor() const
{
    return dynamic_cast<juce::AudioProcessorEditor*> (getContentComponent());
}

int PluginUIWindow::getDesktopWindowStyleFlags() const
{
    return PluginHeaderWindow::pairStyleFlags (juce::ResizableWindow::getDesktopWindowStyleFlags());
}

void PluginUIWindow::focusGained (FocusChangeType cause)
{
    juce::ResizableWindow::focusGained (cause);
    raiseHeaderAndSelect();
}

void PluginUIWindow::focusOfChildComponentChanged (FocusChangeType cause)
{
    juce::ResizableWindow::focusOfChildComponentChanged (cause);

    // A native editor asks for the focus through its embedding component.
    if (hasKeyboardFocus (true))
        raiseHeaderAndSelect();
}

void PluginUIWindow::mouseDown (const juce::MouseEvent&)
{
    raiseHeaderAndSelect();
}

void PluginUIWindow::raiseHeaderAndSelect()
{
    if (headerWindow == nullptr)
        return;

    if (! headerWindow->isKeptAboveMainWindow())
        headerWindow->setKeptAboveMainWindow (true);

    if (headerWindow->isOnDesktop())
        headerWindow->toFront (false);

    headerWindow->selectOwnProcessor();
}
