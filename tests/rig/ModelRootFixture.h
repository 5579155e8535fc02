#pragma once

#include <juce_core/juce_core.h>

#include "app/ApplicationGlobals.h"
#include "model/DataModule.h"
#include "project/ApiController.h"

namespace velunor::test
{
    /** The model root as the main window sets it up: a DataModule, the model interface over it
        (ApiController, or a test's subclass of it), and the program-wide interface pointer
        (appApiController) at that interface while the fixture lives. */
    template <typename Interface = ApiController>
    struct ModelRootFixture
    {
        DataModule::Ptr model { new DataModule() };
        Interface api { model };
        const juce::ScopedValueSetter<ApiController*> apiSet { appApiController, &api };
    };
}
