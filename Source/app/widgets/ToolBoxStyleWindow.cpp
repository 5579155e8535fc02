/*
 * Puts a tool window on the desktop above its parent's window. While the base class constructors
 * run, calls to getDesktopWindowStyleFlags do not reach the override here, so the constructor adds
 * the window itself afterwards, with the flags below.
 */
#include "app/widgets/ToolBoxStyleWindow.h"

ToolBoxStyleWindow::ToolBoxStyleWindow (const juce::String& title, juce::Colour backgroundColour, int buttons,
                                        juce::Component* parent, bool addToDesktop)
    : juce::DocumentWindow (title, backgroundColour, buttons, addToDesktop)
{
    if (parent == nullptr)
        return;

   #if JUCE_WINDOWS
    auto* parentPeer = parent->getPeer();
    juce::Component::addToDesktop (getDesktopWindowStyleFlags(), parentPeer != nullptr ? parentPeer->getNativeHandle() : nullptr);
    setAlwaysOnTop (true);
   #else
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr)
        juce::Component::addToDesktop (getDesktopWindowStyleFlags());

    ownership.setOwner (parent);
   #endif
}

ToolBoxStyleWindow::~ToolBoxStyleWindow() = default;

int ToolBoxStyleWindow::getDesktopWindowStyleFlags() const
{
    // The window draws its own title bar: a native one would stand above it.
    auto styleFlags = juce::DocumentWindow::getDesktopWindowStyleFlags() | juce::ComponentPeer::windowIsSemiTransparent;
    // The XOR takes the task-bar flag out because JUCE's top-level window sets it by default.
    styleFlags ^= juce::ComponentPeer::windowAppearsOnTaskbar;
    styleFlags &= ~juce::ComponentPeer::windowHasTitleBar;
    return styleFlags;
}
