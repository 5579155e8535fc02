#include "ui/panels/TransportPanel.h"

#include "engine/AudioCore.h"
#include "engine/GraphProcessor.h"
#include "model/DataModule.h"

TransportPanel::TransportPanel (DataModule* dataModule)
    : SidePanelList ("transport-list", [dataModule]
      {
          if (dataModule == nullptr)
              return juce::StringArray();

          auto& audio = *dataModule->getAudioCore();
          return juce::StringArray { "Tempo: " + juce::String (audio.getGraphProcessor().getTempo(), 2) + " BPM",
                                     juce::String ("Transport: ") + (audio.isTransportPlaying() ? "playing" : "stopped") };
      })
{
    setRowAction ([dataModule] (int row)
    {
        if (dataModule != nullptr && row == 1)
        {
            auto& audio = *dataModule->getAudioCore();
            audio.setTransportPlaying (! audio.isTransportPlaying());
        }
    });
}
