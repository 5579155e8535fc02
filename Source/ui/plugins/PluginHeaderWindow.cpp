/*
 * Creates the editor window and the bar above it, and keeps both windows together in position,
 * visibility, stacking and selection. When the editor is resized, the bar adapts its size, this
 * window takes the size of its content, and resized calls moved, which puts the editor below the
 * bar's new height. A press or the focus selects the plug-in in the manager's selection set, whose
 * change message repaints the highlight. The editor window is made before the bar, which measures
 * it, and is deleted after it.
 */
#include "ui/plugins/PluginHeaderWindow.h"

#include "model/DataModule.h"
#include "model/PluginContainer.h"
#include "ui/panels/MeterUpdater.h"
#include "ui/plugins/PluginHeaderComponent.h"
#include "ui/plugins/PluginUIWindow.h"
#include "ui/plugins/PluginWindowManager.h"

namespace
{
    const juce::Colour headerWindowColour (0xff3b3b3b);
    const juce::Colour headerOutlineColour (0xff29aae1);
}

PluginHeaderWindow::PluginHeaderWindow (PluginContainer& container, PluginWindowManager& owner)
    : juce::ResizableWindow (container.getName(), headerWindowColour, false),
      plugin (&container),
      processorId ((unsigned int) container.getProcessorId()),
      manager (owner)
{
    // Not resizable by the user: the size follows the bar, which follows the editor. The limits
    // let the smallest bar through (30 wide, 16 high), so that a drag, which applies them, never
    // makes the window taller or wider than its bar.
    setResizeLimits (30, 16, 32768, 32768);
    // With a native title bar JUCE adds no border of its own around the content, so the window is
    // exactly as large as the bar. pairStyleFlags then takes the title bar itself away.
    setUsingNativeTitleBar (true);
    setDropShadowEnabled (false);

    auto* mainWindow = manager.getMainWindow();

    juce::Logger::writeToLog ("Open UI");
    getProperties().set ("window-id", "TEST");
    setComponentID ("plugin-header-window-" + juce::String (processorId));

    auto* commands = manager.getDataModule() != nullptr ? manager.getDataModule()->getContext().commandManager : nullptr;

    if (container.isHiDpiAware())
    {
        editorWindow = std::make_unique<PluginUIWindow> (container, mainWindow, this, commands);
    }
    else
    {
        // Works until the end of this block, so it covers the creation of the editor window but
        // not that of the bar or of this window.
        const juce::ScopedDPIAwarenessDisabler unaware;
        editorWindow = std::make_unique<PluginUIWindow> (container, mainWindow, this, commands);
    }

    // The model's meter clock is the views' meter updater (the program has one).
    auto* model = manager.getDataModule();
    // The cast gives null for a clock of another type as well as for a missing one; both lead to
    // the window's own updater.
    auto* meters = model != nullptr ? dynamic_cast<MeterUpdater*> (model->getContext().meterUpdater) : nullptr;

    if (meters == nullptr)
    {
        ownMeterUpdater = std::make_unique<MeterUpdater> (12);
        meters = ownMeterUpdater.get();
    }

    // The bar keeps a plain pointer to the editor window and uses the meter updater, so both have
    // to exist before it and outlive it.
    header = std::make_unique<PluginHeaderComponent> (editorWindow.get(), container, manager, *meters);
    selectionEvents.emplace (manager.getSelectionSet(), static_cast<juce::ChangeListener&> (*this),
                             &juce::ChangeBroadcaster::addChangeListener, &juce::ChangeBroadcaster::removeChangeListener);

    // The program's shortcuts work while the bar has the focus, as they do in the editor window.
    if (commands != nullptr)
    {
        keyMappings = std::make_unique<ShortcutKeyListener> (*commands->getKeyMappings());
        addKeyListener (keyMappings.get());
    }

    // The window takes the bar's size, then goes on the desktop (not yet visible).
    setContentNonOwned (header.get(), true);
    setOpaque (true);
    putPairWindowOnDesktop (*this, getDesktopWindowStyleFlags(), mainWindow);
    setKeptAboveMainWindow (true);
}

PluginHeaderWindow::~PluginHeaderWindow()
{
    // The editor window was given a pointer to this window, so it is told to drop it before
    // anything here is taken apart.
    if (editorWindow != nullptr)
        editorWindow->clearHeaderWindow();

    // The window keeps its key listeners as plain pointers, so this one has to be removed before
    // keyMappings is deleted.
    if (keyMappings != nullptr)
        removeKeyListener (keyMappings.get());

    selectionEvents.reset();
    // The order matters: the window lets go of the bar before the bar is deleted, and the bar goes
    // before the editor window, because its destruction ends a subscription to that window.
    clearContentComponent();
    header.reset();
    editorWindow.reset();
}

int PluginHeaderWindow::pairStyleFlags (int ownFlags) noexcept
{
    // The exclusive or clears the two bits only where both are set, as they are for a window with
    // a native title bar. Flags with just the task-bar bit would come out with a title bar
    // instead.
    auto flags = ownFlags ^ (juce::ComponentPeer::windowAppearsOnTaskbar | juce::ComponentPeer::windowHasTitleBar);

   #if JUCE_WINDOWS
    flags |= juce::ComponentPeer::windowIsSemiTransparent;
   #endif

    return flags;
}

void PluginHeaderWindow::putPairWindowOnDesktop (juce::Component& window, int styleFlags, juce::Component* mainWindow)
{
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        return;

    // Stays null when there is no main window or it has no peer; the window then goes on the
    // desktop without a native owner.
    void* owner = nullptr;

   #if JUCE_WINDOWS
    if (mainWindow != nullptr)
        if (auto* peer = mainWindow->getPeer())
            owner = peer->getNativeHandle();
   #else
    juce::ignoreUnused (mainWindow);
   #endif

    window.addToDesktop (styleFlags, owner);
}

int PluginHeaderWindow::getDesktopWindowStyleFlags() const
{
    return pairStyleFlags (juce::ResizableWindow::getDesktopWindowStyleFlags());
}

//==============================================================================
void PluginHeaderWindow::setTopLeftPosition (juce::Point<int> topLeft)
{
    juce::Component::setTopLeftPosition (topLeft);
    // An unchanged position causes no moved call, so the editor window is placed here in any case.
    placeEditorWindow();
}

juce::Point<int> PluginHeaderWindow::getEditorWindowSize() const
{
    if (editorWindow == nullptr)
        return { 100, 100 };

    const auto bounds = editorWindow->getScreenBounds();
    return { bounds.getWidth(), bounds.getHeight() };
}

juce::PluginDescription PluginHeaderWindow::getPluginDescription() const
{
    return plugin != nullptr ? plugin->getPluginDescription() : juce::PluginDescription();
}

void PluginHeaderWindow::selectOwnProcessor()
{
    manager.getSelectionSet().selectOnly (processorId);
}

bool PluginHeaderWindow::isProcessorSelected() const
{
    return manager.getSelectionSet().isSelected (processorId);
}

void PluginHeaderWindow::setKeptAboveMainWindow (bool keepAbove)
{
    // Both windows get the same owner, so they are held above the main window or let go together.
    // A null owner is also what isKeptAboveMainWindow tests for.
    auto* owner = keepAbove ? manager.getMainWindow() : nullptr;
    ownership.setOwner (owner);

    if (editorWindow != nullptr)
        editorWindow->setOwner (owner);
}

void PluginHeaderWindow::placeEditorWindow()
{
    // With the header at (200, 100) the editor goes to (201, 133) below one row and to (201, 166)
    // below two.
    if (editorWindow != nullptr && header != nullptr)
        editorWindow->setTopLeftPosition (getX() + 1, getY() + header->getHeaderHeight());
}

//==============================================================================
void PluginHeaderWindow::mouseDown (const juce::MouseEvent& e)
{
    juce::ResizableWindow::mouseDown (e);

    if (! isKeptAboveMainWindow())
        setKeptAboveMainWindow (true);

    selectOwnProcessor();
}

void PluginHeaderWindow::mouseUp (const juce::MouseEvent& e)
{
    juce::ResizableWindow::mouseUp (e);
    // Lines the editor window up once more when a drag ends.
    moved();
}

void PluginHeaderWindow::visibilityChanged()
{
    juce::ResizableWindow::visibilityChanged();

    if (editorWindow != nullptr)
        editorWindow->setVisible (isVisible());
}

void PluginHeaderWindow::paint (juce::Graphics& g)
{
    // The window is declared opaque, so both branches have to fill its whole area with a solid
    // colour.
    if (isProcessorSelected())
    {
        g.fillAll (headerWindowColour.brighter (0.19f));
        g.setColour (headerOutlineColour);
        g.drawRect (getLocalBounds(), 1);
    }
    else
    {
        g.fillAll (headerWindowColour.darker (0.05f));
    }
}

void PluginHeaderWindow::focusGained (FocusChangeType cause)
{
    juce::ResizableWindow::focusGained (cause);
    selectOwnProcessor();
}

void PluginHeaderWindow::resized()
{
    juce::ResizableWindow::resized();
    // A new height moves the bar's lower edge without moving the window, so the editor has to be
    // placed again.
    moved();
}

void PluginHeaderWindow::moved()
{
    juce::ResizableWindow::moved();

    // Can be null while the constructor is running, as setting the size limits may already resize
    // the window before the bar exists.
    if (header != nullptr)
        header->repaint();

    placeEditorWindow();
}

void PluginHeaderWindow::broughtToFront()
{
    juce::ResizableWindow::broughtToFront();

    // Following the main window, the editor window follows it by itself.
    if (editorWindow != nullptr && editorWindow->isOnDesktop() && ! WindowStacking::isFollowingOwner())
        editorWindow->toFront (false);
}

void PluginHeaderWindow::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // The message does not say which plug-in is now selected, so the window repaints each time and
    // paint asks the selection set.
    repaint();
}
