/*
 * Turns each kind of prompt into a Request and gets a Reply for it, from the installed responder
 * or from a JUCE dialog. Most of the typed functions fill a Request and pass it to ask, which
 * picks the responder or showToUser and then drops the answer if a watched object has gone. Pop-up
 * menus, button questions and the plug-in chooser look up the responder themselves, because their
 * real dialogs need something a Request does not carry or are shown elsewhere. The responder
 * pointer is the only state kept between calls.
 */
#include "services/ModalPrompts.h"

#include <algorithm>
#include <atomic>

namespace
{
    // Not owned: whoever installs a responder must take it out before deleting it. Callers load
    // the pointer once and use that copy, so the null check and the call see the same responder.
    // The atomic covers the pointer only, not the lifetime of the object.
    std::atomic<ModalPrompts::Responder*> currentResponder { nullptr };

    juce::File runFileChooser (ModalPrompts::Kind kind, const ModalPrompts::Request& request)
    {
        juce::FileChooser chooser (request.title, request.initialFile, request.filePatterns);

        // The true passed for saving makes the chooser ask before an existing file is overwritten.
        const bool chosen = kind == ModalPrompts::Kind::openFile ? chooser.browseForFileToOpen()
                          : kind == ModalPrompts::Kind::saveFile ? chooser.browseForFileToSave (true)
                                                                 : chooser.browseForDirectory();
        return chosen ? chooser.getResult() : juce::File();
    }

    ModalPrompts::Reply runNameDialog (const ModalPrompts::Request& request)
    {
        juce::AlertWindow window (request.title, request.message, juce::MessageBoxIconType::NoIcon);
        window.addTextEditor ("NameBox", request.text, request.label);
        auto* editor = window.getTextEditor ("NameBox");

        // The field takes the keyboard whenever the box gets it, with its text selected, so
        // that a typed name replaces the proposed one. The box's buttons come first in JUCE's
        // focus order (1); the field, above them and of the same order, now comes before them.
        if (editor != nullptr)
        {
            editor->setComponentID ("name-box-editor");
            editor->setExplicitFocusOrder (1);
            editor->setSelectAllWhenFocused (true);
        }

        // The numbers given to the buttons are what runModalLoop returns, and they must match the
        // results listed at Kind: 1 for OK, 2 for Next, 0 for Cancel.
        window.addButton (juce::translate ("OK"), 1, juce::KeyPress (juce::KeyPress::returnKey));
        if (request.kind == ModalPrompts::Kind::renameBox)
            window.addButton (juce::translate ("Next"), 2, juce::KeyPress (juce::KeyPress::tabKey));
        window.addButton (juce::translate ("Cancel"), 0, juce::KeyPress (juce::KeyPress::escapeKey));

        // Shown first, so that the field can take the keyboard at once where the window system
        // has already given the box the focus (elsewhere it does so when the focus arrives).
        window.enterModalState (true);

        if (editor != nullptr)
        {
            editor->grabKeyboardFocus();
            editor->selectAll();
        }

        ModalPrompts::Reply reply;
        // The box is modal already, so this only waits for a button.
        reply.result = window.runModalLoop();
        // Read whichever button ended the box, Cancel included; the callers look at result before
        // they take the text.
        reply.text = window.getTextEditorContents ("NameBox");
        return reply;
    }
}

// The weak reference needs a non-const pointer, but it is only ever compared with null here, so
// the component is not changed through it. A null component gives an empty reference, which counts
// as not watched.
ModalPrompts::Watched::Watched (const juce::Component* component)
    : Watched (juce::WeakReference<juce::Component> (const_cast<juce::Component*> (component)))
{
}

// An empty list gives false, so a caller that passes {} always gets the answer as it came.
bool ModalPrompts::anyGone (UsedAfter usedAfter)
{
    return std::any_of (usedAfter.begin(), usedAfter.end(), [] (const Watched& w) { return w.isGone(); });
}

void ModalPrompts::setResponder (Responder* responder) noexcept { currentResponder = responder; }
ModalPrompts::Responder* ModalPrompts::getResponder() noexcept  { return currentResponder; }

// The list was built by the caller before this call, so it records what existed before the prompt
// opened. If the user presses OK (result 1) but a watched component was deleted meanwhile, the
// caller gets a default Reply: result 0, no text and no file.
ModalPrompts::Reply ModalPrompts::ask (UsedAfter usedAfter, const Request& request)
{
    auto* responder = currentResponder.load();
    auto reply = responder != nullptr ? responder->respond (request) : showToUser (request);

    // What the caller would touch next went while the prompt waited: nothing may be done.
    if (anyGone (usedAfter))
        return {};

    return reply;
}

ModalPrompts::Reply ModalPrompts::showToUser (const Request& request)
{
    Reply reply;

    switch (request.kind)
    {
        case Kind::message:
            // As the program's other boxes: "question-box" with an "ok-button", for the test port.
            askAsync (request.icon, request.title, request.message, { { juce::translate ("OK"), 0 } }, nullptr);
            break;

        case Kind::okCancel:
            // text carries both button captions, split at the first line break: "Replace\nKeep"
            // gives the buttons "Replace" and "Keep". With no callback passed, the box runs
            // modally and returns true for OK.
            reply.result = juce::AlertWindow::showOkCancelBox (request.icon, request.title, request.message,
                                                               request.text.upToFirstOccurrenceOf ("\n", false, false),
                                                               request.text.fromFirstOccurrenceOf ("\n", false, false),
                                                               nullptr, nullptr) ? 1 : 0;
            break;

        case Kind::yesNoCancel:
            reply.result = juce::AlertWindow::showYesNoCancelBox (request.icon, request.title, request.message);
            break;

        case Kind::nameBox:
        case Kind::renameBox:
            reply = runNameDialog (request);
            break;

        case Kind::openFile:
        case Kind::saveFile:
        case Kind::chooseFolder:
            reply.file = runFileChooser (request.kind, request);
            // The chooser reports a cancel as an empty file, so the result is derived from the
            // file.
            reply.result = reply.file != juce::File() ? 1 : 0;
            break;

        case Kind::popupMenu:
        case Kind::asyncQuestion:
        case Kind::pluginChooser:
            jassertfalse; // these go through showPopupMenu, askAsync and answerPluginChooser
            break;
    }

    return reply;
}

void ModalPrompts::showMessageAsync (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message)
{
    Request r;
    r.kind = Kind::message;
    r.icon = icon;
    r.title = title;
    r.message = message;
    // Nothing is watched and the reply is dropped, since a message has no answer to act on.
    ask ({}, r);
}

bool ModalPrompts::showOkCancel (UsedAfter usedAfter, const juce::String& title, const juce::String& message,
                                 const juce::String& okText, const juce::String& cancelText)
{
    Request r;
    r.kind = Kind::okCancel;
    r.icon = juce::MessageBoxIconType::QuestionIcon;
    r.title = title;
    r.message = message;
    // Both captions travel in one field, joined by a line break, and showToUser splits them again.
    // okText must therefore not translate to a text with a line break of its own, or the rest of
    // it would land in the cancel caption.
    r.text = juce::translate (okText) + "\n" + juce::translate (cancelText);
    return ask (usedAfter, r).result == 1;
}

int ModalPrompts::showYesNoCancel (UsedAfter usedAfter, const juce::String& title, const juce::String& message)
{
    Request r;
    r.kind = Kind::yesNoCancel;
    r.icon = juce::MessageBoxIconType::QuestionIcon;
    r.title = title;
    r.message = message;
    return ask (usedAfter, r).result;
}

bool ModalPrompts::askForName (UsedAfter usedAfter, const juce::String& title, const juce::String& message, juce::String& name)
{
    Request r;
    r.kind = Kind::nameBox;
    r.title = title;
    r.message = message;
    r.text = name;
    const auto reply = ask (usedAfter, r);

    // Anything but 1 leaves the caller's name as it was, which includes the empty reply given when
    // a watched object has gone.
    if (reply.result != 1)
        return false;

    name = reply.text;
    return true;
}

bool ModalPrompts::runNameBox (UsedAfter usedAfter, const juce::String& title, const juce::String& label, juce::String& name)
{
    // Differs from askForName in where the wording goes: here it is the label of the text field
    // and the message stays empty.
    Request r;
    r.kind = Kind::nameBox;
    r.title = title;
    r.label = label;
    r.text = name;
    const auto reply = ask (usedAfter, r);

    if (reply.result == 0)
        return false;

    name = reply.text;
    return true;
}

int ModalPrompts::askForRename (UsedAfter usedAfter, const juce::String& title, const juce::String& label, juce::String& name)
{
    Request r;
    r.kind = Kind::renameBox;
    r.title = title;
    r.label = label;
    r.text = name;
    const auto reply = ask (usedAfter, r);

    // OK and Next both accept the text; the caller tells them apart by the returned number.
    if (reply.result == 1 || reply.result == 2)
        name = reply.text;

    return reply.result;
}

juce::File ModalPrompts::chooseFileToOpen (UsedAfter usedAfter, const juce::String& title, const juce::File& initial, const juce::String& patterns)
{
    Request r;
    r.kind = Kind::openFile;
    r.title = title;
    r.initialFile = initial;
    r.filePatterns = patterns;
    // Only the file is passed on. A cancelled or dropped reply holds an empty one, so callers need
    // no separate result.
    return ask (usedAfter, r).file;
}

juce::File ModalPrompts::chooseFileToSave (UsedAfter usedAfter, const juce::String& title, const juce::File& initial, const juce::String& patterns)
{
    Request r;
    r.kind = Kind::saveFile;
    r.title = title;
    r.initialFile = initial;
    r.filePatterns = patterns;
    return ask (usedAfter, r).file;
}

juce::File ModalPrompts::chooseFolder (UsedAfter usedAfter, const juce::String& title, const juce::File& initial)
{
    Request r;
    r.kind = Kind::chooseFolder;
    r.title = title;
    r.initialFile = initial;
    return ask (usedAfter, r).file;
}

int ModalPrompts::answerPluginChooser (juce::String& identifier)
{
    // Asks the responder directly instead of through ask, whose fallback showToUser has no dialog
    // for this kind.
    if (auto* responder = currentResponder.load())
    {
        Request r;
        r.kind = Kind::pluginChooser;
        r.title = "Plugin Chooser";
        const auto reply = responder->respond (r);

        if (reply.result == 1)
            identifier = reply.text;

        // Other results are folded into 0: a responder that returns 5 is taken as choosing
        // nothing, and identifier keeps its value.
        return reply.result == 1 || reply.result == showChooserToUser ? reply.result : 0;
    }

    return showChooserToUser;
}

int ModalPrompts::showPopupMenu (UsedAfter usedAfter, const juce::PopupMenu& menu, const juce::PopupMenu::Options& options)
{
    int result = 0;

    if (auto* responder = currentResponder.load())
    {
        Request r;
        r.kind = Kind::popupMenu;
        // The request only points at the caller's menu, so a responder may use it during the call
        // but must not keep it. The options are not passed on.
        r.menu = &menu;
        result = responder->respond (r).result;
    }
    else
    {
        // showMenu is not const, so it runs on a copy of the caller's menu.
        auto copy = menu;
        result = copy.showMenu (options);
    }

    // Even a chosen item is turned into 0 when a watched object has gone, so the caller does not
    // act on it.
    return anyGone (usedAfter) ? 0 : result;
}

juce::String ModalPrompts::getButtonComponentId (const juce::String& buttonText)
{
    juce::String id;

    // Each character that is not a letter or digit becomes its own dash, without merging: "Don't
    // save" gives "don-t-save-button" and "Yes, all" gives "yes--all-button".
    for (auto c : buttonText.toLowerCase())
        id << (juce::CharacterFunctions::isLetterOrDigit (c) ? juce::String::charToString (c) : juce::String ("-"));

    return id + "-button";
}

void ModalPrompts::askAsync (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message,
                             const std::vector<Button>& buttons, std::function<void (int)> callback)
{
    if (auto* responder = currentResponder.load())
    {
        Request r;
        r.kind = Kind::asyncQuestion;
        r.icon = icon;
        r.title = title;
        r.message = message;
        // The two arrays run in parallel: the text at index i belongs to the result at index i.
        for (auto& b : buttons)
        {
            r.buttons.add (b.text);
            r.buttonResults.add (b.result);
        }

        // The answer arrives later, as the real box's would.
        const auto result = responder->respond (r).result;
        // The callback and result are captured by value, because this function has returned by the
        // time the message is dispatched. Callers can thus rely on the callback not running inside
        // askAsync.
        juce::MessageManager::callAsync ([callback, result] { if (callback) callback (result); });
        return;
    }

    // Made on the heap because it must outlive this call; the last argument of enterModalState
    // below has it deleted once it is dismissed.
    auto* window = new juce::AlertWindow (title, message, icon);

    for (size_t i = 0; i < buttons.size(); ++i)
    {
        // Only the first button answers to Return, so the order of the list also decides the
        // default choice.
        const auto shortcut = i == 0 ? juce::KeyPress (juce::KeyPress::returnKey) : juce::KeyPress();
        window->addButton (buttons[i].text, buttons[i].result, shortcut);
    }

    // addButton does not hand back the button it makes, so the ids are set by going through the
    // children; the cast passes over those that are not buttons.
    for (auto* child : window->getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child))
            button->setComponentID (getButtonComponentId (button->getButtonText()));

    window->setComponentID ("question-box");
    window->enterModalState (true, juce::ModalCallbackFunction::create ([callback] (int result)
                                                                        {
                                                                            if (callback)
                                                                                callback (result);
                                                                        }),
                             true);
}
