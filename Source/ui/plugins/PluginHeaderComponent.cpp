#include "ui/plugins/PluginHeaderComponent.h"

#include "model/PluginContainer.h"
#include "ui/plugins/PluginWindowManager.h"

namespace
{
    std::unique_ptr<juce::Drawable> makeHeaderCloseIcon()
    {
        juce::Path cross;
        cross.addLineSegment ({ 25.0f, 25.0f, 75.0f, 75.0f }, 9.0f);
        cross.addLineSegment ({ 75.0f, 25.0f, 25.0f, 75.0f }, 9.0f);

        auto icon = std::make_unique<juce::DrawablePath>();
        icon->setPath (cross);
        icon->setFill (juce::Colour (0xffdfdfdf));   // light on the button's dark background
        return icon;
    }
}

PluginHeaderComponent::PluginHeaderComponent (juce::Component* editor, PluginContainer& plugin, PluginWindowManager& owner)
    : editorWindow (editor),
      manager (owner),
      processorId ((unsigned int) plugin.getProcessorId())
{
    nameLabel.setText (plugin.getDisplayName(), juce::dontSendNotification);
    nameLabel.setFont (juce::Font (16.0f));
    nameLabel.setJustificationType (juce::Justification::topLeft);
    nameLabel.setColour (juce::Label::textColourId, juce::Colours::white);
    nameLabel.setInterceptsMouseClicks (true, false);
    addAndMakeVisible (nameLabel);

    const auto icon = makeHeaderCloseIcon();
    closeButton.setName ("closeButton");
    closeButton.setTooltip ("Close the editor window");
    closeButton.setImages (icon.get(), nullptr, nullptr);
    closeButton.onClick = [this] { closeClicked(); };
    addAndMakeVisible (closeButton);

    scale = juce::Desktop::getInstance().getGlobalScaleFactor();

    // The background lets clicks through to the header window; the children keep theirs.
    setInterceptsMouseClicks (false, true);
    setSize (600, 400);
    updateSize();

    if (editorWindow != nullptr)
        editorWindowEvents.emplace (*editorWindow, static_cast<juce::ComponentListener&> (*this),
                                    &juce::Component::addComponentListener, &juce::Component::removeComponentListener);
}

PluginHeaderComponent::~PluginHeaderComponent() = default;

void PluginHeaderComponent::updateSize()
{
    if (editorWindow == nullptr)
    {
        setSize (400, 100);
        return;
    }

    const auto width = juce::jmax (30, juce::roundToInt ((float) (editorWindow->getWidth() + 1) / (scale > 0.0f ? scale : 1.0f)));
    setSize (width, getHeaderHeight());
    repaint();
}

void PluginHeaderComponent::resized()
{
    const auto w = getWidth();
    closeButton.setBounds (w - 22, 1, 20, 30);
    nameLabel.setBounds (2, 0, juce::jmax (0, w - 26), 18);
}

void PluginHeaderComponent::componentMovedOrResized (juce::Component&, bool, bool wasResized)
{
    if (wasResized)
        updateSize();
}

void PluginHeaderComponent::closeClicked()
{
    // Closing deletes the window pair and this bar with it: not from inside the button's click.
    juce::Component::SafePointer<PluginHeaderComponent> self (this);

    juce::MessageManager::callAsync ([self]
    {
        if (self != nullptr)
            self->manager.hideWindow ((int) self->processorId);
    });
}
