#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** How the program's dialogs start: the launch options they share, with what differs between
    them as arguments. A dialog owns its content, closes on Escape, shows the title and sits on
    dark grey (0xFF3B3B3B), centred around the component (on the screen when it is null).
    Message thread only. */

/** The window system's title bar, or the one the dialog draws itself. */
enum class DialogTitleBar { native, drawn };

/** Whether the user can resize the dialog. */
enum class DialogSizing { resizable, fixed };

/** Opens the dialog and returns at once (juce::DialogWindow::LaunchOptions::launchAsync): the
    window deletes itself when it closes. */
juce::DialogWindow* launchDialogWindow (const juce::String& title, std::unique_ptr<juce::Component> content,
                                        juce::Component* centreAround, DialogTitleBar, DialogSizing);

/** Gives the field the dialog's keyboard whenever the window system gives the dialog the focus
    (the window passes it on instead of keeping it), with the field's text selected, so that a
    name typed at once replaces the proposed one; Escape and Return travel on to the dialog. */
void giveDialogKeyboardTo (juce::DialogWindow& window, juce::TextEditor& field);

/** Makes the dialog's window without showing it (juce::DialogWindow::LaunchOptions::create): the
    caller shows it and owns it. */
juce::DialogWindow* createDialogWindow (const juce::String& title, std::unique_ptr<juce::Component> content,
                                        juce::Component* centreAround, DialogTitleBar, DialogSizing);
