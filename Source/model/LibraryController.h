#pragma once

#include <juce_core/juce_core.h>

#include "model/ProcessorAddRemoveListener.h"

/** The plug-in library: the presets and programs known for each plug-in type.

    This is its first form: it is the processor listener that the model root registers with the
    processor manager. The library entries and the preset finder arrive with the library work.

    Message thread only.
*/
class LibraryController final : public ProcessorAddRemoveListener
{
public:
    LibraryController();
    ~LibraryController() override;

    void processorAdded (std::shared_ptr<VnProcessorBase>) override {}

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LibraryController)
};
