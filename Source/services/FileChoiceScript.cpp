/*
 * Plays queued files back as file chooser answers. The first add links this object in as the
 * prompt responder and remembers the one before it. respond takes answers from the front of the
 * queue and unlinks when it takes the last, so a further add links it in again. A held answer
 * makes respond run the message loop until release, reached from a dispatched message, sets the
 * flag.
 */
#include "services/FileChoiceScript.h"

FileChoiceScript::~FileChoiceScript()
{
    uninstall();
}

void FileChoiceScript::add (const juce::File& file, bool holdUntilReleased)
{
    pending.push_back ({ file, holdUntilReleased });

    if (! installed)
    {
        previous = ModalPrompts::getResponder();
        ModalPrompts::setResponder (this);
        installed = true;
    }
}

bool FileChoiceScript::release()
{
    if (! holding)
        return false;

    released = true;
    return true;
}

void FileChoiceScript::uninstall()
{
    // Replaced only while it is still this object, so a responder installed later by other code
    // stays in place.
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
        // Copied and removed before the wait, because messages dispatched meanwhile may reach add
        // or respond again.
        const auto answer = pending.front();
        pending.pop_front();

        // With nothing left to answer, the prompts are the user's again.
        if (pending.empty())
            uninstall();

        bool loopEnded = false;

        if (answer.held)
        {
            const juce::ScopedValueSetter<bool> waiting (holding, true);
            released = false;

            // Slices of 10 ms notice released soon; a false return means the message loop is
            // quitting, and the reply then stays empty with result 0.
            while (! released && ! loopEnded)
                loopEnded = ! juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        }

        ModalPrompts::Reply reply;

        if (! loopEnded)
        {
            reply.file = answer.file;
            reply.result = 1;
        }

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

        for (int i = 0; i < request.buttons.size(); ++i)
            box.addButton (request.buttons[i], request.buttonResults[i]);

        reply.result = box.runModalLoop();
        return reply;
    }

    return ModalPrompts::showToUser (request);
}
