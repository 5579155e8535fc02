#pragma once

#include "model/DataModule.h"

class Project;

/** The narrow in-process interface over the model that the parts outside the model use
    (remote control, session sync, application bar and panels).

    It holds a counted reference to the model root for its whole life. Its operations arrive
    with their users; the project queries the main window shows are here.

    Message thread only.
*/
class ApiController
{
public:
    explicit ApiController (DataModule::Ptr dataModule);
    virtual ~ApiController();

    DataModule* getDataModule() const noexcept   { return dataModule.get(); }

    /** The open project. */
    Project& getCurrentProject() const;

    /** The project file's name without extension, or "No Project". */
    juce::String getProjectName() const;

private:
    DataModule::Ptr dataModule;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ApiController)
};
