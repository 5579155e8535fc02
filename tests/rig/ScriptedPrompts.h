#pragma once

#include "services/ModalPrompts.h"
#include <deque>
#include <vector>

namespace velunor::test
{
    /** Answers the program's modal prompts from a script. The test main installs a fresh one for
        each test. A prompt that needs an answer and finds none in the script fails the test and
        is answered as cancelled; information boxes need no answer and are only recorded. */
    class ScriptedPrompts final : public ModalPrompts::Responder
    {
    public:
        ScriptedPrompts();
        ~ScriptedPrompts() override;

        static ScriptedPrompts& current();

        /** Queues the answer to the next prompt of that kind. */
        void expect (ModalPrompts::Kind kind, ModalPrompts::Reply reply);
        void expectOk()                         { expect (ModalPrompts::Kind::okCancel, { 1, {}, {} }); }
        void expectCancel()                     { expect (ModalPrompts::Kind::okCancel, { 0, {}, {} }); }
        void expectYesNoCancel (int result)     { expect (ModalPrompts::Kind::yesNoCancel, { result, {}, {} }); }
        void expectName (const juce::String& n) { expect (ModalPrompts::Kind::nameBox, { 1, n, {} }); }
        void expectFile (ModalPrompts::Kind kind, const juce::File& f) { expect (kind, { 1, {}, f }); }
        void expectMenuItem (int itemId)        { expect (ModalPrompts::Kind::popupMenu, { itemId, {}, {} }); }
        /** The plug-in chooser: this plug-in is chosen, or none. */
        void expectPlugin (const juce::String& identifierString) { expect (ModalPrompts::Kind::pluginChooser, { 1, identifierString, {} }); }
        void expectNoPlugin()                   { expect (ModalPrompts::Kind::pluginChooser, { 0, {}, {} }); }
        /** While set, a plug-in chooser with no scripted answer shows itself to be clicked. */
        bool letUserChoosePlugins = false;
        /** An asynchronous question: the callback gets the result on the message loop. */
        void expectAsyncAnswer (int result)     { expect (ModalPrompts::Kind::asyncQuestion, { result, {}, {} }); }

        /** Every prompt the program made, in order (menus without their menu pointer). */
        const std::vector<ModalPrompts::Request>& getRequests() const { return requests; }
        int countOf (ModalPrompts::Kind kind) const;
        int numUnanswered() const { return (int) script.size(); }

        /** Called for pop-up menus before they are answered, while the menu still exists. */
        std::function<void (const juce::PopupMenu&)> onMenu;

        /** Runs once, when the next prompt that needs an answer is asked and before it is
            answered: what the program does while a prompt waits (deleting the page that asked,
            the list or processor it edits). */
        void whileNextPromptWaits (std::function<void()> action)   { meanwhile = std::move (action); }
        bool isWaitingForAPrompt() const noexcept                   { return meanwhile != nullptr; }

    private:
        ModalPrompts::Reply respond (const ModalPrompts::Request&) override;

        std::deque<std::pair<ModalPrompts::Kind, ModalPrompts::Reply>> script;
        std::vector<ModalPrompts::Request> requests;
        std::function<void()> meanwhile;
        ModalPrompts::Responder* previous = nullptr;
    };
}
