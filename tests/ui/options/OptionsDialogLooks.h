#pragma once

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "app/widgets/DialogLaunch.h"
#include "app/widgets/MarvessaLookAndFeel.h"
#include "app/widgets/SpecialLooks.h"
#include "rig/MessagePump.h"
#include "rig/VirtualDisplay.h"

#include <initializer_list>
#include <memory>

namespace velunor::test
{
    /** The program's looks for an options dialog on the test's display: the default look, set as
        the application sets it, and the options look, which the test gives the window as the
        main content gives its own. At the end every dialog window still open goes (one a failed test left behind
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
    };

    /** An options window in a dialog as the program launches it (its title, a native title bar,
        resizable, Escape closes, the program's dark background), shown on the display. */
    inline juce::Component::SafePointer<juce::DialogWindow> launchOptionsDialog (const juce::String& title, juce::Component* content)
    {
        juce::Component::SafePointer<juce::DialogWindow> dialog (launchDialogWindow (title, std::unique_ptr<juce::Component> (content), nullptr,
                                                                                     DialogTitleBar::native, DialogSizing::resizable));
        EXPECT_TRUE (pumpUntil ([&] { return dialog != nullptr && dialog->isShowing(); }));
        return dialog;
    }

    /** Shows each tab in turn, checks its dark tab colour and pictures the whole dialog as
        "<prefix>-<n>-<name>" (the names in tab order). */
    inline void pictureEveryTab (juce::DialogWindow& dialog, juce::TabbedComponent& tabs, const juce::String& prefix,
                                 std::initializer_list<const char*> names)
    {
        ASSERT_EQ ((int) names.size(), tabs.getNumTabs());
        int i = 0;

        for (const auto* name : names)
        {
            SCOPED_TRACE (name);
            EXPECT_EQ (tabs.getTabBackgroundColour (i), juce::Colour (0xff3b3b3b));
            tabs.setCurrentTabIndex (i);
            ASSERT_TRUE (pumpUntil ([&] { return tabs.getCurrentContentComponent() != nullptr && tabs.getCurrentContentComponent()->isShowing(); }));
            pumpFor (150);   // the page's first paint settles before the picture
            VirtualDisplay::saveSnapshot (dialog, prefix + "-" + juce::String (++i) + "-" + name);
        }
    }
}
