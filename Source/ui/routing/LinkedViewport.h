#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A viewport whose scroll position follows other viewports: its x follows the horizontal
    partner's, its y the vertical partner's. It tells the viewports linked to it whenever its
    own visible area changes (an asynchronous change message), so that a chain of them scrolls
    together.

    The partners and linked viewports are not owned; the owner of all of them unlinks them by
    destroying them together.

    Message thread only.
*/
class LinkedViewport final : public juce::Viewport,
                             public juce::ChangeBroadcaster,
                             public juce::ChangeListener
{
public:
    LinkedViewport() = default;
    ~LinkedViewport() override;

    /** The other viewport is told of this one's scrolling from now on. */
    void addLinkedViewport (LinkedViewport& other);

    void setHorizontalPartner (juce::Viewport* partner) noexcept   { horizontalPartner = partner; }
    void setVerticalPartner (juce::Viewport* partner) noexcept     { verticalPartner = partner; }

    void visibleAreaChanged (const juce::Rectangle<int>&) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

private:
    juce::Viewport* horizontalPartner = nullptr;
    juce::Viewport* verticalPartner = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LinkedViewport)
};
