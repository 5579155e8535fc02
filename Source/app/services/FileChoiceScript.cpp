/*
 * Feeds queued files to file choosers. add() queues a file and, with the first one, takes the
 * responder slot of ModalPrompts; respond() then hands out one file per open, save or folder
 * request, in the order queued. A prompt it has no file for goes to the responder saved in
 * previous or, without one, to the user.
 */
#include "app/services/FileChoiceScript.h"

FileChoiceScript::~FileChoiceScript()
{
    uninstall();
}

void FileChoiceScript::add (const juce::File& file)
{
    pending.push_back (file);

    // Taken only once per installation: a second pass would save this object as its own previous
    // responder, and respond() would then call itself without end.
    if (! installed)
    {
        previous = ModalPrompts::getResponder();
        ModalPrompts::setResponder (this);
        installed = true;
    }
}

void FileChoiceScript::uninstall()
{
    // A responder that other code has set since then stays in place; only this object's own entry
    // is replaced.
    if (installed && ModalPrompts::getResponder() == this)
        ModalPrompts::setResponder (previous);

    installed = false;
    previous = nullptr;
}

ModalPrompts::Reply FileChoiceScript::respond (const ModalPrompts::Request& request)
{
    using Kind = ModalPrompts::Kind;
    const bool isFileChooser = request.kind == Kind::openFile || request.kind == Kind::saveFile || request.kind == Kind::chooseFolder;

    if (isFileChooser && ! pending.empty())
    {
        ModalPrompts::Reply reply;
        reply.file = pending.front();
        reply.result = 1;
        pending.pop_front();

        // With nothing left to answer, the prompts are the user's again.
        if (pending.empty())
            uninstall();

        return reply;
    }

    if (previous != nullptr)
        return previous->respond (request);

    ModalPrompts::Reply reply;

    if (request.kind == Kind::popupMenu)
    {
        if (request.menu != nullptr)
        {
            auto menu = *request.menu;
            reply.result = menu.showMenu ({});
        }

        return reply;
    }

    if (request.kind == Kind::asyncQuestion)
    {
        // The asking code waits for the answer through its callback; here the box runs modally.
        juce::AlertWindow box (request.title, request.message, request.icon);

        // The two arrays run in parallel: the index pairs each label with the value that the modal
        // loop returns for it.
        for (int i = 0; i < request.buttons.size(); ++i)
            box.addButton (request.buttons[i], request.buttonResults[i]);

        reply.result = box.runModalLoop();
        return reply;
    }

    return ModalPrompts::showToUser (request);
}
