#pragma once

/** The views that the model opens without a window of its own, installed for the whole run:
    the plug-in chooser (PluginChooser, shown by PluginMenuComponent) and the controllers' dialogs
    and pages (ControllerEditorFactory). The application installs them before its main window
    opens; a test executable with the views installs them before its tests run.

    Message thread only.
*/
class ModelViews final
{
public:
    /** Installs the views' implementations; installing again changes nothing. */
    static void install();

    ModelViews() = delete;
};
