#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A label that hands mouse moves, presses, drags and releases to its grandparent (or, after
    passToParentOnly, its parent), so that clicks and drags on the text act on the box around it. */
class PassMouseLabel : public juce::Label
{
public:
    PassMouseLabel (const juce::String& name, const juce::String& text);
    ~PassMouseLabel() override;

    void passToParentOnly() noexcept    { parentOnly = true; }

    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    juce::Component* getReceiver() const;

    bool parentOnly = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PassMouseLabel)
};
