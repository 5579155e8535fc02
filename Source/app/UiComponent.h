#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class DataModule;
class PluginWindowManager;
class ProcessorChain;

/** The main content component of the main window.

    This is its first form: it owns the plug-in window manager and attaches itself to the model
    root when it is built. The views, panels and application bar arrive with the application
    shell work.

    Message thread only.
*/
class UiComponent final : public juce::Component
{
public:
    /** Creates the plug-in window manager, then attaches itself to the model root. */
    explicit UiComponent (DataModule* dataModule);
    ~UiComponent() override;

    PluginWindowManager& getPluginWindowManager() noexcept   { return *pluginWindowManager; }
    DataModule* getDataModule() const noexcept              { return dataModule; }

    /** A chain moved to a new position in the chain view. */
    void chainMoved (ProcessorChain* chain, int newIndex);

private:
    DataModule* dataModule = nullptr;
    std::unique_ptr<PluginWindowManager> pluginWindowManager;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UiComponent)
};
