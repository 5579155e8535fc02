#include "ui/plugins/ViewSet.h"

#include "model/DataModule.h"

ViewSet::ViewSet (const juce::String& viewSetName)
    : viewSetId (newProcessorId()),
      name (viewSetName)
{
}

ViewSet::~ViewSet() = default;
