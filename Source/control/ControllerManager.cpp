#include "ControllerManager.h"

#include "ControllerMap.h"
#include "VnControllable.h"

ControllerManager::ControllerManager (DataModule* model)
    : dataModule (model)
{
    resetToDefaultMap();
}

ControllerManager::~ControllerManager()
{
    // Last first, as they were added.
    for (int i = maps.size(); --i >= 0;)
        maps.remove (i);

    masterReference.clear();
}

//==============================================================================
void ControllerManager::resetToDefaultMap()
{
    // There are no controllers yet; the maps go last first.
    activeMap = nullptr;

    for (int i = maps.size(); --i >= 0;)
        maps.remove (i);

    setActiveMap (maps.add (new ControllerMap (TRANS ("Default Controller Map"))));
}

int ControllerManager::getNumMaps() const noexcept
{
    return maps.size();
}

ControllerMap* ControllerManager::getMap (int index) const noexcept
{
    return maps[index];
}

ControllerMap* ControllerManager::getActiveMap() const noexcept
{
    return activeMap.get();
}

void ControllerManager::setActiveMap (ControllerMap* map)
{
    if (map == nullptr)
        return;

    activeMap = map;
}

//==============================================================================
void ControllerManager::controllableChanged (const juce::String&)
{
    // The maps carry no assignments yet: there is nothing to resend.
}

void ControllerManager::controllableRemoved (const juce::String&)
{
    // The maps carry no assignments yet: there is nothing to delete.
}

void ControllerManager::parameterTouched (VnControllable* controllable, int parameterId, float value)
{
    touchedControllable = controllable;
    touchedControllableId = controllable != nullptr ? controllable->getControllableId() : juce::String();
    touchedParameterId = parameterId;
    touchedValue = value;
}

VnControllable* ControllerManager::getTouchedControllable() const
{
    return touchedControllable.get();
}

juce::String ControllerManager::getTouchedControllableId() const
{
    return touchedControllableId;
}

int ControllerManager::getTouchedParameterId() const noexcept
{
    return touchedParameterId;
}

float ControllerManager::getTouchedValue() const noexcept
{
    return touchedValue;
}

//==============================================================================
bool ControllerManager::isQuickAssignActive() const noexcept
{
    return false;
}

void ControllerManager::quickAssignParameterTouched (VnControllable*, int)
{
    // Quick assign is not built yet; it never reports itself active, so this is not called.
}
