#include "app/widgets/ToolBoxStyleWindow.h"

ToolBoxStyleWindow::ToolBoxStyleWindow (const juce::String& title, juce::Colour backgroundColour, int buttons,
                                        juce::Component* parent, bool addToDesktop)
    : juce::DocumentWindow (title, backgroundColour, buttons, addToDesktop)
{
    if (parent != nullptr)
    {
        auto* parentPeer = parent->getPeer();
        juce::Component::addToDesktop (getDesktopWindowStyleFlags(), parentPeer != nullptr ? parentPeer->getNativeHandle() : nullptr);
        setAlwaysOnTop (true);
    }
}

ToolBoxStyleWindow::~ToolBoxStyleWindow() = default;

int ToolBoxStyleWindow::getDesktopWindowStyleFlags() const
{
    auto styleFlags = juce::DocumentWindow::getDesktopWindowStyleFlags() | juce::ComponentPeer::windowIsSemiTransparent;
    styleFlags ^= juce::ComponentPeer::windowAppearsOnTaskbar;
    styleFlags ^= juce::ComponentPeer::windowHasTitleBar;
    return styleFlags;
}
