#include "project/ApiController.h"

#include "project/Project.h"
#include "project/ProjectManager.h"

ApiController::ApiController (DataModule::Ptr root)
    : dataModule (std::move (root))
{
    jassert (dataModule != nullptr);
}

ApiController::~ApiController() = default;

Project& ApiController::getCurrentProject() const
{
    return dataModule->getProjectManager()->getProject();
}

juce::String ApiController::getProjectName() const
{
    return getCurrentProject().getName();
}
