#pragma once

#include "ui/panels/SidePanelList.h"

class DataModule;

/** The "Transport & Tempo" side panel in its least form: the tempo and whether the transport
    runs; a click on the transport line starts or stops it. */
class TransportPanel final : public SidePanelList
{
public:
    explicit TransportPanel (DataModule* dataModule);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TransportPanel)
};
