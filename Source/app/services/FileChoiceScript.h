#pragma once

#include "app/services/ModalPrompts.h"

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

    /** Queues the answer to the next file chooser (open, save or folder). */
    void add (const juce::File& file);

    int getNumPending() const noexcept   { return (int) pending.size(); }

    ModalPrompts::Reply respond (const ModalPrompts::Request& request) override;

private:
    void uninstall();

    std::deque<juce::File> pending;
    ModalPrompts::Responder* previous = nullptr;
    bool installed = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FileChoiceScript)
};
