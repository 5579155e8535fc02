#pragma once

#include <juce_core/juce_core.h>

#include "app/ApplicationGlobals.h"
#include "model/DataModule.h"
#include "project/ApiController.h"
#include "rig/TestAppContext.h"

namespace velunor::test
{
    /** The model root as the main window sets it up: a DataModule, the model interface over it
        (ApiController, or a test's subclass of it), that interface in the model's context and as
        the views' program-wide interface (appApiController) while the fixture lives. */
    template <typename Interface = ApiController>
    struct ModelRootFixture
    {
        DataModule::Ptr model { new DataModule (TestAppContext::make()) };
        Interface api { model };
        const juce::ScopedValueSetter<ApiController*> apiSet { appApiController, &api };
        const juce::ScopedValueSetter<ApiController*> apiInContext { model->getContext().remoteApi, &api };
    };
}
