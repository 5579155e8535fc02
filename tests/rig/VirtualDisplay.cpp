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

    bool VirtualDisplay::start (juce::String& error)
    {
        if (started)
            return true;

        int fds[2];
        if (pipe (fds) != 0)
        {
            error = "pipe failed";
            return false;
        }

        // Xvfb picks a free display number itself and writes it to the descriptor we give it.
        if (! xvfb().start ({ "Xvfb", "-displayfd", juce::String (fds[1]), "-screen", "0", "1280x800x24",
                              "-nolisten", "tcp", "-noreset" }, fds[1]))
        {
            close (fds[0]);
            close (fds[1]);
            error = "could not start Xvfb (run scripts/setup.sh)";
            return false;
        }
        close (fds[1]);

        char text[32] = {};
        size_t used = 0;
        pollfd p { fds[0], POLLIN, 0 };
        while (used < sizeof (text) - 1 && poll (&p, 1, 10000) > 0)
        {
            const auto n = read (fds[0], text + used, sizeof (text) - 1 - used);
            if (n <= 0)
                break;
            used += (size_t) n;
            if (text[used - 1] == '\n')
                break;
        }
        close (fds[0]);

        const auto number = juce::String (text).trim();
        if (number.isEmpty())
        {
            xvfb().stop();
            error = "Xvfb gave no display number";
            return false;
        }

        setenv ("DISPLAY", (":" + number).toRawUTF8(), 1);
        started = true;
        return true;
    }

    void VirtualDisplay::stop()
    {
        xvfb().stop();
        started = false;
    }

    bool VirtualDisplay::isAvailable()
    {
        return std::getenv ("DISPLAY") != nullptr;
    }

    juce::File VirtualDisplay::saveSnapshot (juce::Component& component, const juce::String& name)
    {
        const auto* env = std::getenv ("VELUNOR_TEST_SHOTS");
        const auto folder = env != nullptr ? juce::File (env)
                                           : juce::File::getCurrentWorkingDirectory().getChildFile ("test-shots");
        folder.createDirectory();

        const auto file = folder.getChildFile (juce::File::createLegalFileName (name) + ".png");
        file.deleteFile();

        const auto image = component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
        juce::FileOutputStream out (file);
        if (out.openedOk())
            juce::PNGImageFormat().writeImageToStream (image, out);
        return file;
    }
}
