#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "app/widgets/ViewContext.h"

#include <memory>

class AudioStatusBar;
class ControllerEditBarComp;
class CueListApplicationBar;
class DataModule;
class GlobalSnapshotBarComp;
class PluginWindowManager;
class ProjectStatusBar;
class RedundancyStatusComponent;
class SelectedProcessorBarComp;
class TempoBarComponent;
class ViewModeSelectorComponent;

/** The application bar above the docking area: the selected plug-in, the project, the audio
    status, the hardware controllers, the cue position, the active global snapshot, the tempo,
    the redundancy state and the view-mode buttons, laid out left to right in one flex row.
    Message thread only. */
class AppBar final : public juce::Component
{
public:
    /** The sections take what each uses from the views' context. */
    AppBar (const ViewContext& context, DataModule* dataModule);
    ~AppBar() override;

    static constexpr int barHeight = 40;

    /** Reads the project's name again. */
    void updateStatus();

    /** Deletes the sections (the model is going); the bar stays empty. */
    void detachFromModel();

    SelectedProcessorBarComp* getSelectedProcessorBar() const noexcept     { return selectedProcessorBar.get(); }
    ViewModeSelectorComponent* getViewModeSelector() const noexcept        { return viewModeSelector.get(); }
    ControllerEditBarComp* getControllerBar() const noexcept               { return controllerBar.get(); }
    TempoBarComponent* getTempoBar() const noexcept                        { return tempoBar.get(); }
    AudioStatusBar* getAudioStatusBar() const noexcept                     { return audioStatusBar.get(); }
    ProjectStatusBar* getProjectStatusBar() const noexcept                 { return projectStatusBar.get(); }
    CueListApplicationBar* getCueListBar() const noexcept                  { return cueListBar.get(); }
    GlobalSnapshotBarComp* getGlobalSnapshotBar() const noexcept           { return globalSnapshotBar.get(); }
    RedundancyStatusComponent* getRedundancyStatus() const noexcept        { return redundancyStatus.get(); }

    /** The bounds of the ten layout items for a bar of that size, in layout order (the ninth is
        the empty item). */
    static juce::Array<juce::Rectangle<int>> layOutItems (juce::Rectangle<int> bounds);

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    PluginWindowManager& windowManager;
    DataModule* dataModule = nullptr;

    std::unique_ptr<SelectedProcessorBarComp> selectedProcessorBar;
    std::unique_ptr<ViewModeSelectorComponent> viewModeSelector;
    std::unique_ptr<ControllerEditBarComp> controllerBar;
    std::unique_ptr<TempoBarComponent> tempoBar;
    std::unique_ptr<AudioStatusBar> audioStatusBar;
    std::unique_ptr<ProjectStatusBar> projectStatusBar;
    std::unique_ptr<CueListApplicationBar> cueListBar;
    std::unique_ptr<GlobalSnapshotBarComp> globalSnapshotBar;
    std::unique_ptr<RedundancyStatusComponent> redundancyStatus;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AppBar)
};
