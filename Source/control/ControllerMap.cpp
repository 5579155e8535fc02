#include "ControllerMap.h"

ControllerMap::ControllerMap (const juce::String& mapName)
    : name (mapName)
{
}

ControllerMap::~ControllerMap()
{
    masterReference.clear();
}

void ControllerMap::setName (const juce::String& newName)
{
    name = newName;
}
