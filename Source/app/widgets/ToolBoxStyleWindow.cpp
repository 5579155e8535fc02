#include "app/widgets/ToolBoxStyleWindow.h"

ToolBoxStyleWindow::ToolBoxStyleWindow (const juce::String& title, juce::Colour backgroundColour, int requiredButtons,
                                        juce::Component* parent, bool addToDesktop)
    : juce::DocumentWindow (title, backgroundColour, requiredButtons, addToDesktop)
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
    auto flags = juce::DocumentWindow::getDesktopWindowStyleFlags() | juce::ComponentPeer::windowIsSemiTransparent;
    flags ^= juce::ComponentPeer::windowAppearsOnTaskbar;
    flags ^= juce::ComponentPeer::windowHasTitleBar;
    return flags;
}
