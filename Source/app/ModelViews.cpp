/*
 * Connects two interfaces, PluginChooser and ControllerEditorFactory, to the components that
 * implement their views. install() registers one object for each; later requests reach these
 * objects and are forwarded to PluginMenuComponent or to the MIDI and OSC editors and settings
 * panels. Neither class holds state, so one object can serve every request.
 */
#include "app/ModelViews.h"

#include "app/ApplicationGlobals.h"

#include "control/ControllerEditorFactory.h"
#include "control/MidiController.h"
#include "control/OSCcontroller.h"
#include "model/PluginChooser.h"
#include "ui/controllers/MidiControllerInputEditor.h"
#include "ui/controllers/MidiControllerSettingsComp.h"
#include "ui/controllers/OSCcontrollerInputEditor.h"
#include "ui/controllers/OSCcontrollerSettings.h"
#include "ui/plugins/PluginMenuComponent.h"

namespace
{
    /** The one plug-in chooser of the program, bound to the catalogue asked for and the
        program's settings store (which the main window opens before the model it chooses for). */
    class MenuPluginChooser final : public PluginChooser
    {
    public:
        void choosePlugin (PluginTypeManager* catalogue, juce::Rectangle<int> screenArea,
                           std::function<void (juce::PluginDescription)> onChosen) override
        {
            // Stops a debug build when the settings store is not open yet; a release build then
            // shows no menu and does not call onChosen.
            jassert (appProperties != nullptr);

            if (appProperties != nullptr)
                PluginMenuComponent::getInstance (catalogue, *appProperties).showMenu (screenArea, std::move (onChosen));
        }
    };

    /** The MIDI and OSC controllers' settings panels and input pages. */
    class ControllerEditors final : public ControllerEditorFactory
    {
    public:
        std::unique_ptr<juce::Component> createMidiInputEditor() override
        {
            return std::make_unique<MidiControllerInputEditor>();
        }

        std::unique_ptr<juce::Component> createOscInputEditor() override
        {
            return std::make_unique<OSCcontrollerInputEditor>();
        }

        std::unique_ptr<juce::Component> createMidiSettings (MidiController& controller) override
        {
            // An existing controller is edited here, so the callback is left empty and the
            // controller itself goes in through setValues.
            auto settings = std::make_unique<MidiControllerSettingsComp> (controller.getDataModule(), MidiControllerSettingsComp::Callback(),
                                                                          MidiControllerSettingsComp::editController);
            settings->setValues (controller.getName(), controller.getInputDeviceId(), controller.getOutputDeviceId(), &controller);
            return settings;
        }

        std::unique_ptr<juce::Component> createOscSettings (OSCcontroller& controller) override
        {
            // The mode comes before the callback here, the reverse of the MIDI panel's
            // constructor.
            auto settings = std::make_unique<OSCcontrollerSettings> (controller.getDataModule(), OSCcontrollerSettings::editController,
                                                                     OSCcontrollerSettings::Callback());
            settings->setValues (controller.getName(), controller.getHostIp(), controller.getInputPort(), controller.getOutputPort(), &controller);
            return settings;
        }

        void launchNewMidiControllerDialog (DataModule* model, std::function<void (NewMidiController)> onOk) override
        {
            MidiControllerSettingsComp::launchNewControllerDialog (model, [onOk] (MidiControllerSettingsComp::MidiControllerSettings settings)
            {
                // Filled by position, so the order name, input, output has to match the members of
                // NewMidiController.
                onOk ({ settings.name, settings.input, settings.output });
            });
        }

        void launchNewOscControllerDialog (DataModule* model,
                                           std::function<void (const std::function<void (OSCcontroller*)>& applyTo)> onOk) override
        {
            OSCcontrollerSettings::launchNewControllerDialog (model, [onOk] (OSCcontrollerSettings& dialog)
            {
                // The function handed to onOk refers to the open dialog by reference: onOk must
                // use it while the dialog exists and not keep it for later.
                onOk ([&dialog] (OSCcontroller* controller) { dialog.applyTo (controller); });
            });
        }
    };
}

void ModelViews::install()
{
    // Created on the first call and kept until the program ends, because their addresses are
    // handed out below. A second call passes the same two objects again.
    static MenuPluginChooser chooser;
    static ControllerEditors controllerEditors;

    PluginChooser::install (&chooser);
    ControllerEditorFactory::install (&controllerEditors);
}
