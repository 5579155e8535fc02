#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "rig/MessagePump.h"

namespace velunor::test
{
    /** Runs xdotool on the test's display; false when it failed. For clicks and drags that
        need a real pointer (drag and drop between components and windows). */
    inline bool runXdotool (const juce::StringArray& args)
    {
        juce::ChildProcess process;
        juce::StringArray command ("xdotool");
        command.addArray (args);
        if (! process.start (command))
            return false;

        if (! process.waitForProcessToFinish (5000))
        {
            process.kill();
            return false;
        }

        return process.getExitCode() == 0;
    }

    /** Moves the real pointer to a screen position and lets the program see it. */
    inline bool movePointerTo (juce::Point<int> screen)
    {
        // (--sync would wait for ever when the pointer is there already)
        const auto moved = runXdotool ({ "mousemove", juce::String (screen.x), juce::String (screen.y) });
        pumpFor (30);
        return moved;
    }

    /** Presses the left button at one screen position, moves in steps to another and lets go,
        pumping the message loop between the steps. */
    inline bool dragPointer (juce::Point<int> from, juce::Point<int> to, int steps = 8)
    {
        bool ok = movePointerTo (from);
        pumpFor (100);
        ok = ok && runXdotool ({ "mousedown", "1" });
        pumpFor (100);

        for (int step = 1; step <= steps && ok; ++step)
        {
            ok = movePointerTo (from + (to - from) * step / steps);
            pumpFor (60);
        }

        ok = runXdotool ({ "mouseup", "1" }) && ok;
        pumpFor (300);
        return ok;
    }

    /** A left click at a screen position, then a pause long enough that the next one is no
        double click. */
    inline bool clickPointerAt (juce::Point<int> screen)
    {
        bool ok = movePointerTo (screen);
        pumpFor (100);
        ok = ok && runXdotool ({ "click", "1" });
        pumpFor (600);
        return ok;
    }
}
