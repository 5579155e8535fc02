/*
 * Keeps the run's one factory pointer, null until install; it is not owned, and installing again
 * replaces it.
 */
#include "control/ControllerEditorFactory.h"

namespace
{
    ControllerEditorFactory* installedFactory = nullptr;
}

void ControllerEditorFactory::install (ControllerEditorFactory* factory) noexcept
{
    installedFactory = factory;
}

ControllerEditorFactory* ControllerEditorFactory::getInstalled() noexcept
{
    return installedFactory;
}
