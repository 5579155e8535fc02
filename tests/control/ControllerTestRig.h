#pragma once

#include "app/UiComponent.h"
#include "control/ControlAssignment.h"
#include "control/ControllerManager.h"
#include "control/VnControl.h"
#include "control/VnController.h"
#include "engine/ChainManager.h"
#include "engine/ChainSettings.h"
#include "model/DataModule.h"
#include "model/ProcessorManager.h"
#include "rig/TestAppContext.h"

#include <memory>
#include <vector>

class PluginContainer;
class ProcessorChain;

namespace velunor::test
{
    /** A control of TestController: it records what reaches the device (feedback values after the
        assignment's transform, value texts, display texts). */
    class TestControl final : public VnControl
    {
    public:
        using VnControl::VnControl;

        void sendFeedback (float value) override
        {
            VnControl::sendFeedback (value);
            feedback.push_back (value);
        }

        void showText (const juce::String& text) override   { shownTexts.add (text); }

        int getNumFeedbackReceived() const noexcept   { return (int) feedback.size(); }
        float getLastFeedbackValue() const            { return feedback.empty() ? -1.0f : feedback.back(); }
        juce::String getLastFeedbackText() const      { return texts.isEmpty() ? juce::String() : texts[texts.size() - 1]; }

        void clearRecords()
        {
            feedback.clear();
            texts.clear();
            shownTexts.clear();
        }

        std::vector<float> feedback;
        juce::StringArray texts;        // from VnController::sendFeedbackText
        juce::StringArray shownTexts;   // from VnControl::showText
    };

    /** The smallest front end: "Test Controller" controls that are TestControls, every hook
        recorded. */
    class TestController final : public VnController
    {
    public:
        static constexpr const char* typeName = "Test Controller";

        using VnController::VnController;

        juce::String getTypeName() const override    { return typeName; }
        juce::String getShortType() const override   { return "TEST"; }

        VnControl* createControl (int style) override
        {
            auto* control = new TestControl (this);
            control->setControlStyle (style);
            control->setName ("Control " + juce::String (getNumControls() + 1));
            addControl (control);
            return control;
        }

        std::unique_ptr<juce::Component> createInputEditor() override        { return nullptr; }
        std::unique_ptr<juce::Component> createSettingsComponent() override  { return nullptr; }

        void sendFeedback (VnControl* control, float value) override         { deviceFeedback.push_back ({ control, value }); }
        void sendFeedbackText (VnControl* control, const juce::String& text) override
        {
            if (auto* test = dynamic_cast<TestControl*> (control))
                test->texts.add (text);
        }

        void controlAssigned (VnControl* control) override    { assigned.push_back (control); }
        void refreshControlNames() override                   { ++numNameRefreshes; }
        void showText (const juce::String& text) override     { controllerTexts.add (text); }
        void sendPing() override                              { ++numPings; }

        TestControl& control (int index) const   { return *static_cast<TestControl*> (getControl (index)); }

        std::vector<std::pair<VnControl*, float>> deviceFeedback;
        std::vector<VnControl*> assigned;
        juce::StringArray controllerTexts;
        int numNameRefreshes = 0;
        int numPings = 0;
    };

    /** A button of its own controller assigned to one parameter of a controllable and attached:
        the feedback that the assignment lets through reaches the control's records. The current
        value sent on attaching is not kept. */
    struct AssignedControl
    {
        AssignedControl (VnControllable& target, int parameterId, ControllerManager* manager = nullptr)
            : controller (manager),
              control (static_cast<TestControl&> (*controller.createControl (VnControl::button))),
              assignment (&control, &target, parameterId)
        {
            assignment.attach();
            control.clearRecords();
        }

        int getNumFeedbackReceived() const noexcept   { return control.getNumFeedbackReceived(); }
        float getLastFeedbackValue() const            { return control.getLastFeedbackValue(); }
        juce::String getLastFeedbackText() const      { return control.getLastFeedbackText(); }

        TestController controller;
        TestControl& control;
        ControlAssignment assignment;
    };

    /** Lets the manager create TestControllers from trees and files. */
    inline void installTestControllerFactory (ControllerManager& manager)
    {
        manager.setControllerFactory ([] (const juce::String& type, ControllerManager& m) -> std::unique_ptr<VnController>
        {
            if (type == TestController::typeName)
                return std::make_unique<TestController> (&m);

            return nullptr;
        });
    }

    /** A model root with its main content (so "ProgramActions" is found), the test controller
        kind installed, and placeholder plug-ins and chains as controllables. The rig names the
        plug-in container and the chain without including their headers: a test that uses them
        includes them, and the controller tests that do not are not compiled again when the
        processors' headers change. */
    struct ControllerModel
    {
        ControllerModel()
            : model (new DataModule (TestAppContext::make())),
              content (std::make_unique<UiComponent> (model.get()))
        {
            installTestControllerFactory (manager());
        }

        ~ControllerModel()
        {
            content.reset();
        }

        ControllerManager& manager() const       { return *model->getControllerManager(); }
        ProcessorManager& processors() const     { return *model->getProcessorManager(); }

        TestController& addController (const juce::String& name, int numControls, int style = VnControl::button)
        {
            auto* controller = static_cast<TestController*> (manager().addController (std::make_unique<TestController> (&manager())));
            controller->setName (name);

            for (int i = 0; i < numControls; ++i)
                controller->createControl (style);

            return *controller;
        }

        /** A standalone plug-in placeholder of a plug-in type (its kind is "plugin-UID" and the
            unique id). */
        std::shared_ptr<PluginContainer> addPlugin (int uniqueId, const juce::String& name = "Synth")
        {
            juce::PluginDescription type;
            type.name = name;
            type.descriptiveName = name;
            type.pluginFormatName = "VST3";
            type.fileOrIdentifier = "/nowhere/" + name + juce::String (uniqueId) + ".vst3";
            type.uniqueId = uniqueId;
            type.deprecatedUid = uniqueId;
            return processors().createPlugin (type, 0, nullptr, true);
        }

        /** New chains named "Bus", "Bus 2", ... */
        ProcessorChain* addChains (int count)
        {
            auto& chains = *processors().getChainManager();
            const auto first = chains.getNumChains();

            ChainSettings settings;
            settings.chainName = "Bus";
            settings.numberOfChains = count;
            settings.busesLayout.inputBuses.add (juce::AudioChannelSet::mono());
            settings.busesLayout.outputBuses.add (juce::AudioChannelSet::mono());
            chains.addChainsFromSettings (settings);
            return chains.getChain (first);
        }

        DataModule::Ptr model;
        std::unique_ptr<UiComponent> content;
    };
}
