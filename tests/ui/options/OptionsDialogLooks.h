#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "app/ApplicationGlobals.h"
#include "app/widgets/MarvessaLookAndFeel.h"
#include "app/widgets/SpecialLooks.h"

namespace velunor::test
{
    /** The program's looks for an options dialog on the test's display, set as the application
        sets them. At the end every dialog window still open goes (one a failed test left behind
        must not outlive the looks it paints with), then the defaults come back. */
    struct OptionsDialogLooks
    {
        OptionsDialogLooks()    { juce::LookAndFeel::setDefaultLookAndFeel (&look); }

        ~OptionsDialogLooks()
        {
            for (int i = juce::TopLevelWindow::getNumTopLevelWindows(); --i >= 0;)
                if (auto* dialog = dynamic_cast<juce::DialogWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
                    delete dialog;

            juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        }

        MarvessaLookAndFeel look;
        SpecialLooks special;
        const juce::ScopedValueSetter<SpecialLooks*> specialSet { appSpecialLooks, &special };
    };
}
