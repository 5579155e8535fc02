/*
 * Passes a request for a plug-in to the installed chooser, or without one looks up the
 * ModalPrompts responder's identifier in the catalogue. On that second path the callback runs
 * before show returns, and an identifier without a known type calls nothing.
 */
#include "model/PluginChooser.h"

#include "model/PluginTypeManager.h"
#include "services/ModalPrompts.h"

namespace
{
    PluginChooser* installedChooser = nullptr;
}

void PluginChooser::show (PluginTypeManager* catalogue, juce::Rectangle<int> screenArea,
                          std::function<void (juce::PluginDescription)> onChosen)
{
    if (installedChooser != nullptr)
    {
        installedChooser->choosePlugin (catalogue, screenArea, std::move (onChosen));
        return;
    }

    juce::String identifier;

    if (catalogue == nullptr || ModalPrompts::answerPluginChooser (identifier) != 1 || onChosen == nullptr)
        return;

    if (auto type = catalogue->getKnownPluginList().getTypeForIdentifierString (identifier))
        onChosen (*type);
}

void PluginChooser::install (PluginChooser* chooser) noexcept
{
    installedChooser = chooser;
}

PluginChooser* PluginChooser::getInstalled() noexcept
{
    return installedChooser;
}
