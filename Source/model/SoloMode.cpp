/*
 * Switches the project between its two solo modes, clearing the solo, muted-by-solo and listen
 * flags on the way.
 */
#include "model/SoloMode.h"

#include "engine/ChainManager.h"
#include "engine/ProcessorChain.h"
#include "model/DataModule.h"
#include "model/ProcessorManager.h"
#include "project/Project.h"
#include "project/ProjectManager.h"

void SoloMode::change (DataModule& model, bool soloInPlace)
{
    auto* projects = model.getProjectManager();
    auto* processors = model.getProcessorManager();

    // Without both managers the mode stays as it was.
    if (projects == nullptr || processors == nullptr)
        return;

    auto& project = projects->getProject();

    if (project.getUseSIPmode() == soloInPlace)
        return;

    if (auto* chains = processors->getChainManager())
    {
        for (int i = 0; i < chains->getNumChains(); ++i)
        {
            if (auto* chain = chains->getChain (i))
            {
                chain->setSoloed (false);
                chain->setMutedBySolo (false);
            }
        }
    }

    // No id: every processor's listen flag goes off.
    processors->setListenExclusive (0, false);
    // Stored last, so the flags above are cleared while the project still reports the old mode.
    project.setUseSIPmode (soloInPlace);
}
