#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The frame of the tabbed options windows: a strip of tabs on the left (59 deep unless a window
    sets another depth), the selected page beside it and one "OK" button at the bottom right.
    OK calls okButtonPressed() and then closes the enclosing dialog window with the result 1.
    Pages apply their changes at once; a window that has something to apply on OK overrides
    okButtonPressed(). It paints with the look-and-feel it is given (the program's options look,
    SpecialLooks, with its flat tab buttons), which outlives it. Message thread only. */
class OptionsDialog : public juce::Component,
                      public juce::Button::Listener
{
public:
    explicit OptionsDialog (juce::LookAndFeel& look);
    ~OptionsDialog() override;

    /** Called when OK is clicked, before the window closes. Does nothing here. */
    virtual void okButtonPressed();

    juce::TabbedComponent& getTabs() noexcept    { return tabs; }
    juce::TextButton& getOkButton() noexcept     { return okButton; }

    void buttonClicked (juce::Button*) override;

    void paint (juce::Graphics&) override;
    void resized() override;

protected:
    juce::TabbedComponent tabs { juce::TabbedButtonBar::TabsAtLeft };
    juce::TextButton okButton { "OK" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OptionsDialog)
};
