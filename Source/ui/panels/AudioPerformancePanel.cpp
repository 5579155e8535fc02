#include "ui/panels/AudioPerformancePanel.h"

#include "engine/AudioCore.h"
#include "model/DataModule.h"

AudioPerformancePanel::AudioPerformancePanel (DataModule* dataModule)
    : SidePanelList ("audio-performance-list", [dataModule]
      {
          if (dataModule == nullptr)
              return juce::StringArray();

          auto* device = dataModule->getAudioCore()->getCurrentAudioDevice();
          if (device == nullptr)
              return juce::StringArray { "No audio device" };

          return juce::StringArray { device->getName(),
                                     juce::String (device->getCurrentSampleRate(), 0) + " Hz, "
                                         + juce::String (device->getCurrentBufferSizeSamples()) + " samples",
                                     "Load: " + juce::String (dataModule->getAudioCore()->getCpuUsage() * 100.0, 1) + " %" };
      })
{
}
