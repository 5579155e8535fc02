/*
 * Fills one set of launch options for both ways of making a dialog: launched at once, or created
 * for the caller to show. giveDialogKeyboardTo() stands apart and works on a window that exists
 * already: it moves the focus to a text field, then repeats the attempt from timers.
 */
#include "app/widgets/DialogLaunch.h"

namespace
{
    void setUpDialogLaunchOptions (juce::DialogWindow::LaunchOptions& options, const juce::String& title,
                                   std::unique_ptr<juce::Component> content, juce::Component* centreAround,
                                   DialogTitleBar titleBar, DialogSizing sizing)
    {
        options.dialogTitle = title;
        // release() gives up the pointer and setOwned() takes it, so the content has one owner
        // throughout and is deleted with it.
        options.content.setOwned (content.release());
        options.componentToCentreAround = centreAround;
        options.escapeKeyTriggersCloseButton = true;
        options.useNativeTitleBar = titleBar == DialogTitleBar::native;
        options.resizable = sizing == DialogSizing::resizable;
        options.dialogBackgroundColour = juce::Colour (0xff3b3b3b);
    }
}

juce::DialogWindow* launchDialogWindow (const juce::String& title, std::unique_ptr<juce::Component> content,
                                        juce::Component* centreAround, DialogTitleBar titleBar, DialogSizing sizing)
{
    juce::DialogWindow::LaunchOptions options;
    setUpDialogLaunchOptions (options, title, std::move (content), centreAround, titleBar, sizing);
    return options.launchAsync();
}

void giveDialogKeyboardTo (juce::DialogWindow& window, juce::TextEditor& field)
{
    window.setWantsKeyboardFocus (false);
    // Order 1 puts the field ahead of components without an explicit order when the focus is
    // passed to a child of the dialog.
    field.setExplicitFocusOrder (1);
    field.setSelectAllWhenFocused (true);
    field.setEscapeAndReturnKeysConsumed (false);
    field.grabKeyboardFocus();

    // The window system gives a window the keyboard only once it is mapped, which may come after
    // this returns: asked again a few times, unless the user has put the focus elsewhere in the
    // dialog meanwhile.
    juce::Component::SafePointer<juce::Component> dialog (&window), target (&field);

    // All four delays count from this call, so the attempts come at about 50, 200, 500 and 1000
    // ms, and each decides for itself whether it is still needed. The safe pointers turn null if
    // the dialog or the field is deleted before then.
    for (int delayMs : { 50, 200, 500, 1000 })
        juce::Timer::callAfterDelay (delayMs, [dialog, target]
        {
            if (dialog == nullptr || target == nullptr || ! target->isShowing() || target->hasKeyboardFocus (false))
                return;

            auto* focused = juce::Component::getCurrentlyFocusedComponent();

            // Only another component inside the dialog counts as the user's choice. Focus on the
            // window itself, in another window or nowhere lets the attempt go on.
            if (focused != nullptr && focused != dialog.getComponent() && dialog->isParentOf (focused))
                return;

            // The native window has to have the focus first, since a component receives keys only
            // through a focused peer.
            if (auto* peer = target->getPeer(); peer != nullptr && ! peer->isFocused())
                peer->grabFocus();

            target->grabKeyboardFocus();
        });
}

juce::DialogWindow* createDialogWindow (const juce::String& title, std::unique_ptr<juce::Component> content,
                                        juce::Component* centreAround, DialogTitleBar titleBar, DialogSizing sizing)
{
    juce::DialogWindow::LaunchOptions options;
    setUpDialogLaunchOptions (options, title, std::move (content), centreAround, titleBar, sizing);
    return options.create();
}
