#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "app/widgets/ShortcutKeyListener.h"

class DataModule;

/** The base of every dockable side panel: a component on the panel background that knows the
    model root (not owned) and lets the program's keyboard shortcuts (the key mappings of the
    command manager, which outlives it) work while it has the keyboard focus. Message thread
    only. */
class PropertiesPanelBase : public juce::Component
{
public:
    PropertiesPanelBase (DataModule* dataModule, juce::ApplicationCommandManager& commandManager);
    ~PropertiesPanelBase() override;

    DataModule* getDataModule() const noexcept   { return dataModule; }

    /** Fills the panel with 0xff3b3b3b. */
    void paint (juce::Graphics&) override;

protected:
    DataModule* dataModule = nullptr;

private:
    std::unique_ptr<ShortcutKeyListener> shortcuts;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PropertiesPanelBase)
};
