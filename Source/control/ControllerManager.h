#pragma once

#include <juce_core/juce_core.h>

class ControllerMap;
class DataModule;
class VnControllable;

/** Owner of the controller maps (and later of the controllers); knows the active map and the
    parameter touched last. One instance, created first by the model root; every controllable
    holds it through a juce::WeakReference.

    Message thread only.
*/
class ControllerManager final
{
public:
    /** Starts with one active map named "Default Controller Map" (resetToDefaultMap). */
    explicit ControllerManager (DataModule* dataModule);
    ~ControllerManager();

    /** Deletes every controller and every map, then creates one map named with the translation of
        "Default Controller Map" and makes it active.
    */
    void resetToDefaultMap();

    int getNumMaps() const noexcept;
    ControllerMap* getMap (int index) const noexcept;
    ControllerMap* getActiveMap() const noexcept;

    //==============================================================================
    /** From VnControllable::refreshAssignments: the active map resends the values of that
        controllable's assignments. The maps hold no assignments yet, so nothing is sent.
    */
    void controllableChanged (const juce::String& controllableId);

    /** From a controllable's destructor. The maps hold no assignments yet, so none are deleted. */
    void controllableRemoved (const juce::String& controllableId);

    /** A controllable reported a parameter change (or a gesture start): remembers it as the
        parameter touched last.
    */
    void parameterTouched (VnControllable* controllable, int parameterId, float value);

    /** The controllable touched last while it exists (held weakly), else null. */
    VnControllable* getTouchedControllable() const;
    juce::String getTouchedControllableId() const;
    int getTouchedParameterId() const noexcept;
    float getTouchedValue() const noexcept;

    //==============================================================================
    /** Quick assign is not built yet: always false. */
    bool isQuickAssignActive() const noexcept;

    /** The parameter side of a quick assignment; called only while quick assign is active. */
    void quickAssignParameterTouched (VnControllable* controllable, int parameterId);

    DataModule* getDataModule() const noexcept   { return dataModule; }

private:
    void setActiveMap (ControllerMap* map);

    DataModule* const dataModule;
    juce::OwnedArray<ControllerMap> maps;
    juce::WeakReference<ControllerMap> activeMap;

    juce::WeakReference<VnControllable> touchedControllable;
    juce::String touchedControllableId;
    int touchedParameterId = -1;
    float touchedValue = 0.0f;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ControllerManager)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ControllerManager)
};
