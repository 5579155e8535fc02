#include "rig/VirtualDisplay.h"
#include "rig/ChildProcessRunner.h"

#include <X11/Xlib.h>
#include <unistd.h>
#include <poll.h>
#include <cstdlib>

namespace velunor::test
{
    namespace
    {
        ChildProcessRunner& xvfb()
        {
            static ChildProcessRunner runner;
            return runner;
        }

        bool started = false;
    }

    namespace
    {
        /** Starts Xvfb on display :number with that screen size and waits until it is ready;
            false when that number is taken or Xvfb fails. */
        bool startOn (ChildProcessRunner& runner, int number, const juce::String& screen)
        {
            int fds[2];
            if (pipe (fds) != 0)
                return false;

            const bool launched = runner.start ({ "Xvfb", ":" + juce::String (number), "-displayfd", juce::String (fds[1]),
                                                  "-screen", "0", screen + "x24", "-nolisten", "tcp", "-noreset" },
                                                fds[1]);
            close (fds[1]);

            char text[32] = {};
            size_t used = 0;
            pollfd p { fds[0], POLLIN, 0 };
            while (launched && used < sizeof (text) - 1 && poll (&p, 1, 10000) > 0)
            {
                const auto n = read (fds[0], text + used, sizeof (text) - 1 - used);
                if (n <= 0)
                    break;
                used += (size_t) n;
                if (text[used - 1] == '\n')
                    break;
            }
            close (fds[0]);

            if (juce::String (text).trim().getIntValue() == number && used > 0)
                return true;

            runner.stop();
            return false;
        }

        bool startOn (int number)
        {
            return startOn (xvfb(), number, "1280x800");
        }
    }

    bool VirtualDisplay::start (juce::String& error)
    {
        if (started)
            return true;

        // Never display :0 or another low number that a real desktop may use; a number taken by
        // a parallel test process makes Xvfb fail, and the next one is tried.
        const int first = 100 + (int) (getpid() % 400);
        for (int i = 0; i < 64; ++i)
        {
            const int number = first + i;
            if (startOn (number))
            {
                setenv ("DISPLAY", (":" + juce::String (number)).toRawUTF8(), 1);
                started = true;
                return true;
            }
        }

        error = "could not start Xvfb (run scripts/setup.sh)";
        return false;
    }

    ExtraDisplay::ExtraDisplay (int width, int height)
    {
        const auto screen = juce::String (width) + "x" + juce::String (height);
        const int first = 600 + (int) (getpid() % 300);

        for (int i = 0; i < 64 && number < 0; ++i)
            if (startOn (runner, first + i, screen))
                number = first + i;
    }

    ExtraDisplay::~ExtraDisplay()
    {
        runner.stop();
    }

    /** For tests without windows: a display name that cannot connect. Without any DISPLAY, JUCE
        would fall back to ":0" and might meet another test's display. */
    void VirtualDisplay::preventConnections()
    {
        setenv ("DISPLAY", ":velunor-no-display", 1);
    }

    void VirtualDisplay::stop()
    {
        xvfb().stop();
        started = false;
    }

    bool VirtualDisplay::isAvailable()
    {
        return started;
    }

    juce::File VirtualDisplay::getShotsFolder()
    {
        const auto* env = std::getenv ("VELUNOR_TEST_SHOTS");
        const auto folder = env != nullptr ? juce::File (env)
                                           : juce::File::getCurrentWorkingDirectory().getChildFile ("test-shots");
        folder.createDirectory();
        return folder;
    }

    juce::File VirtualDisplay::saveSnapshot (juce::Component& component, const juce::String& name)
    {
        const auto folder = getShotsFolder();
        const auto file = folder.getChildFile (juce::File::createLegalFileName (name) + ".png");
        file.deleteFile();

        const auto image = component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
        juce::FileOutputStream out (file);
        if (out.openedOk())
            juce::PNGImageFormat().writeImageToStream (image, out);
        return file;
    }
}
