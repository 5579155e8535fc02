/*
 * Takes the place of the program's prompt responder for its own lifetime and answers requests from
 * the front of a queue, recording each one. Only the front entry is compared, so answers must be
 * queued in the order the prompts come.
 */
#include "rig/ScriptedPrompts.h"

#include <gtest/gtest.h>

#include <utility>

namespace velunor::test
{
    namespace { ScriptedPrompts* installed = nullptr; }

    ScriptedPrompts::ScriptedPrompts()
        : previous (ModalPrompts::getResponder())
    {
        ModalPrompts::setResponder (this);
        installed = this;
    }

    ScriptedPrompts::~ScriptedPrompts()
    {
        ModalPrompts::setResponder (previous);
        // A newer instance may have taken over; its pointer is then left alone.
        if (installed == this)
            installed = nullptr;
    }

    ScriptedPrompts& ScriptedPrompts::current()
    {
        jassert (installed != nullptr);
        return *installed;
    }

    void ScriptedPrompts::expect (ModalPrompts::Kind kind, ModalPrompts::Reply reply)
    {
        script.emplace_back (kind, std::move (reply));
    }

    int ScriptedPrompts::countOf (ModalPrompts::Kind kind) const
    {
        int n = 0;
        for (auto& r : requests)
            n += r.kind == kind ? 1 : 0;
        return n;
    }

    ModalPrompts::Reply ScriptedPrompts::respond (const ModalPrompts::Request& request)
    {
        if (request.kind == ModalPrompts::Kind::popupMenu && request.menu != nullptr && onMenu)
            onMenu (*request.menu);

        auto stored = request;
        // The record outlives this call, and the menu may not.
        stored.menu = nullptr;
        requests.push_back (stored);

        if (request.kind == ModalPrompts::Kind::message)
            return {};

        // Emptied before it runs, so a prompt raised by the action itself does not run it again.
        if (auto action = std::exchange (meanwhile, nullptr))
            action();

        if (request.kind == ModalPrompts::Kind::pluginChooser && letUserChoosePlugins
            && (script.empty() || script.front().first != request.kind))
            return { ModalPrompts::showChooserToUser, {}, {} };

        // A mismatched answer stays queued: with nameBox in front, an okCancel prompt fails and
        // nameBox still waits.
        if (script.empty() || script.front().first != request.kind)
        {
            ADD_FAILURE() << "unexpected prompt \"" << request.title << "\": " << request.message;
            return {};
        }

        auto reply = script.front().second;
        script.pop_front();
        return reply;
    }
}
