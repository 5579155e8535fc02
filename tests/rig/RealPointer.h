#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "rig/MessagePump.h"
#include "rig/PointerEventWatch.h"

#include <iostream>

namespace velunor::test
{
    /** Runs xdotool on the test's display; false when it failed. For clicks and drags that
        need a real pointer (drag and drop between components and windows). */
    inline bool runXdotool (const juce::StringArray& args)
    {
        // Our window moves and resizes may still wait in Xlib's output buffer (JUCE flushes it
        // only when X events arrive). The pointer's position is a round trip: it sends them and
        // returns once the server has applied them, so xdotool's pointer never meets a window
        // where we no longer think it is (its events would then carry coordinates relative to
        // the old place, which JUCE reads against the new one).
        juce::ignoreUnused (juce::Desktop::getMousePosition());

        juce::ChildProcess process;
        juce::StringArray command ("xdotool");
        command.addArray (args);
        if (! process.start (command))
            return false;

        // A machine starting many tests at once can hold a process back for seconds.
        if (! process.waitForProcessToFinish (20000))
        {
            process.kill();
            std::cerr << "xdotool " << args.joinIntoString (" ") << ": no answer in 20 s\n";
            return false;
        }

        if (process.getExitCode() != 0)
        {
            std::cerr << "xdotool " << args.joinIntoString (" ") << " failed: " << process.readAllProcessOutput() << "\n";
            return false;
        }

        return true;
    }

    /** The name of the window that has the X server's keyboard focus; empty when none. */
    inline juce::String keyboardFocusWindowName()
    {
        juce::ChildProcess process;

        if (! process.start (juce::StringArray { "xdotool", "getwindowfocus", "getwindowname" }))
            return {};

        const auto name = process.readAllProcessOutput().trim();
        return process.waitForProcessToFinish (5000) && process.getExitCode() == 0 ? name : juce::String();
    }

    /** Waits until the window of that name (a window's title; any window of another program
        too) has the keyboard of the X server, where keys typed with xdotool go. A window that
        has just opened may take the keyboard only a moment after it shows and after JUCE has
        given one of its components the focus: a key typed before that reaches the window
        behind it. False after 10 s. */
    inline bool waitForKeyboardOn (const juce::String& windowName)
    {
        for (auto start = juce::Time::getMillisecondCounter(); juce::Time::getMillisecondCounter() - start < 10000;)
        {
            if (keyboardFocusWindowName() == windowName)
                return true;

            juce::Thread::sleep (50);
        }

        std::cerr << "the keyboard stayed on \"" << keyboardFocusWindowName() << "\", not \"" << windowName << "\"\n";
        return false;
    }

    /** The X server's top-level windows as xwininfo lists them (with their names) and the
        window that has the keyboard: for a report when a window stood where it should not. */
    inline juce::String describeXWindows()
    {
        juce::ChildProcess process;

        if (! process.start (juce::StringArray { "xwininfo", "-root", "-children" }))
            return "(xwininfo could not be started)";

        auto listing = process.readAllProcessOutput();
        process.waitForProcessToFinish (5000);
        return listing + "keyboard on \"" + keyboardFocusWindowName() + "\"";
    }

    /** How long the pointer helpers wait for the message loop to deliver an event: a guard
        against a hang only, far longer than delivery ever takes. */
    inline constexpr int realPointerEventLimitMs = 10000;

    /** When the helpers last pressed a button (milliseconds counter). */
    inline juce::uint32& realPointerLastPressMs()
    {
        static juce::uint32 lastPress = 0;
        return lastPress;
    }

    /** Waits until a press would not count as a further click of the helpers' last ones. JUCE
        counts a press as the third of a series when it comes within twice the double-click time
        of the first (a double click right after a single one would read as a triple click). */
    inline void waitOutDoubleClick()
    {
        const auto gap = 2 * (juce::uint32) juce::MouseEvent::getDoubleClickTimeout() + 100;
        pumpUntil ([gap] { return juce::Time::getMillisecondCounter() - realPointerLastPressMs() > gap; },
                   (int) gap + 100);
    }

    /** Moves the real pointer to a screen position and waits until the message loop has
        delivered the move: to the window there, or, where no window of this process is, until
        the pointer has left ours. Over another process's window nothing here can see it; the
        test then waits for what that process shows. */
    inline bool movePointerTo (juce::Point<int> screen)
    {
        auto mouse = PointerEventWatch::mouse();

        // X reports no motion when the pointer stands there already (and --sync would wait for it).
        if (mouse.getScreenPosition().roundToInt() == screen)
            return true;

        // A drag image that fades out after a drop is a window of its own for a moment (the
        // desktop animator's copy of it), over ours and deaf to the pointer: X gives a move made
        // then to nobody, and no event follows once it is gone.
        pumpUntil ([] { return ! juce::Desktop::getInstance().getAnimator().isAnimating(); }, realPointerEventLimitMs);

        PointerEventWatch watch (screen);
        juce::Component::SafePointer<juce::Component> target (juce::Desktop::getInstance().findComponentAt (screen));

        if (! runXdotool ({ "mousemove", juce::String (screen.x), juce::String (screen.y) }))
            return false;

        if (! watch.watchesAWindow())
            return pumpUntil ([&mouse] { return mouse.getComponentUnderMouse() == nullptr; }, realPointerEventLimitMs);

        // A component behind a modal one gets no events, but the mouse source still notes it.
        const auto seen = pumpUntil ([&]
                                     {
                                         return watch.hasSeenPointerAt (screen)
                                             || (target != nullptr && target->isCurrentlyBlockedByAnotherModalComponent()
                                                 && mouse.getComponentUnderMouse() == target.getComponent());
                                     },
                                     realPointerEventLimitMs);

        if (! seen)
            std::cerr << "movePointerTo: the move to " << screen.toString() << " was not seen: the window last saw the pointer at "
                      << watch.describeLastMove() << " (pointer now " << juce::Desktop::getMousePosition().toString()
                      << ", the mouse source at " << mouse.getScreenPosition().roundToInt().toString() << ")\n";

        return seen;
    }

    /** How a click is made: the button (1 left, 3 right), how many clicks in a row (2 for a
        double click) and a key held down over them ("ctrl", "shift"). */
    struct PointerClick
    {
        int button = 1;
        int count = 1;
        juce::String heldKey;
    };

    /** Clicks at a screen position and waits until the message loop has delivered every press
        and release. A click follows the helpers' last press only after the double-click time. */
    inline bool clickPointerAt (juce::Point<int> screen, const PointerClick& how = {})
    {
        if (! movePointerTo (screen))
            return false;

        PointerEventWatch watch (screen);
        waitOutDoubleClick();
        const auto clicksBefore = PointerEventWatch::clicksSoFar();

        // The button events carry the held key in their state, whenever its own event arrives.
        bool ok = how.heldKey.isEmpty() || runXdotool ({ "keydown", how.heldKey });
        ok = ok && runXdotool ({ "click", "--repeat", juce::String (how.count), "--delay", "80", juce::String (how.button) });
        if (how.heldKey.isNotEmpty())
            ok = runXdotool ({ "keyup", how.heldKey }) && ok;
        realPointerLastPressMs() = juce::Time::getMillisecondCounter();

        if (! ok)
            return false;

        if (! watch.watchesAWindow())
        {
            pumpFor (100); // another process's window: its events are that process's to wait for
            return true;
        }

        return pumpUntil ([&]
                          {
                              return PointerEventWatch::clicksSoFar() >= clicksBefore + how.count
                                  && ! PointerEventWatch::mouse().isDragging();
                          },
                          realPointerEventLimitMs);
    }

    /** Presses the left button at one screen position, moves in steps to another and lets go,
        waiting after each step until the component that holds the drag has seen it. */
    inline bool dragPointer (juce::Point<int> from, juce::Point<int> to, int steps = 8)
    {
        if (! movePointerTo (from))
            return false;

        const bool ours = PointerEventWatch::windowAt (from) != nullptr;
        auto mouse = PointerEventWatch::mouse();
        waitOutDoubleClick();
        const auto clicksBefore = PointerEventWatch::clicksSoFar();

        bool ok = runXdotool ({ "mousedown", "1" });
        realPointerLastPressMs() = juce::Time::getMillisecondCounter();
        ok = ok && (! ours || pumpUntil ([&] { return PointerEventWatch::clicksSoFar() > clicksBefore && mouse.isDragging(); },
                                         realPointerEventLimitMs));

        if (! ok)
            std::cerr << "dragPointer: the press at " << from.toString() << " was not seen (clicks " << PointerEventWatch::clicksSoFar()
                      << " after " << clicksBefore << ", dragging " << mouse.isDragging() << ")\n";

        // The drag goes to the component that got the press, wherever it moves meanwhile.
        juce::Component::SafePointer<juce::Component> holder (ours ? mouse.getComponentUnderMouse() : nullptr);
        PointerEventWatch watch (holder.getComponent());
        const auto down = mouse.getLastMouseDownPosition().roundToInt();
        auto previous = from;

        for (int step = 1; step <= steps && ok; ++step)
        {
            const auto point = from + (to - from) * step / steps;
            ok = runXdotool ({ "mousemove", juce::String (point.x), juce::String (point.y) });

            if (! ok || point == previous)
                continue;

            previous = point;

            if (holder != nullptr)
            {
                ok = pumpUntil ([&] { return holder == nullptr || watch.hasSeenDragBy (point - down); }, realPointerEventLimitMs);

                if (! ok)
                    std::cerr << "dragPointer: step " << step << " of " << steps << " to " << point.toString() << " was not seen: the holder \""
                              << holder->getName() << "\" last saw a drag by " << watch.describeLastDrag() << ", not by "
                              << (point - down).toString() << " (pointer now " << juce::Desktop::getMousePosition().toString()
                              << ", holder's window at " << holder->getTopLevelComponent()->getScreenPosition().toString() << ")\n";
            }
            else
            {
                pumpFor (60); // another process's window
            }
        }

        ok = runXdotool ({ "mouseup", "1" }) && ok;

        if (ours)
        {
            const auto released = pumpUntil ([&mouse] { return ! mouse.isDragging(); }, realPointerEventLimitMs);

            if (! released)
                std::cerr << "dragPointer: the release at " << to.toString() << " was not seen (pointer now "
                          << juce::Desktop::getMousePosition().toString() << ")\n";

            return released && ok;
        }

        pumpFor (300);
        return ok;
    }
}
