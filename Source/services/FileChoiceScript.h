#pragma once

#include "services/ModalPrompts.h"

#include <deque>

/** Answers the program's file choosers with files handed in beforehand, as if the user had
    picked (or typed) them, and leaves every other prompt to the responder installed before it
    or, without one, to the user. The test port's "ChooseFile" command fills it, so that a
    driven program saves and opens files without a chooser window.

    It installs itself as the prompt responder when a file is queued and puts the previous
    responder back once the last queued file was taken (or when it is deleted), so that the
    prompts are the user's again. Message thread only.
*/
class FileChoiceScript final : public ModalPrompts::Responder
{
public:
    FileChoiceScript() = default;
    ~FileChoiceScript() override;

    /** Queues the answer to the next file chooser (open, save or folder). A held answer keeps
        the chooser waiting, with the program's messages dispatched, as a real chooser does while
        the user looks for the file, until release() (or the end of the message loop, which
        answers as cancelled). */
    void add (const juce::File& file, bool holdUntilReleased = false);

    /** Lets a chooser that waits on a held answer take it; false when none waits. */
    bool release();

    int getNumPending() const noexcept   { return (int) pending.size(); }

    /** True while a chooser waits on a held answer. */
    bool isHolding() const noexcept      { return holding; }

    ModalPrompts::Reply respond (const ModalPrompts::Request& request) override;

private:
    void uninstall();

    struct Answer
    {
        juce::File file;
        bool held = false;
    };

    std::deque<Answer> pending;
    bool holding = false, released = false;
    ModalPrompts::Responder* previous = nullptr;
    bool installed = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FileChoiceScript)
};
