#include "ui/panels/CueListPanel.h"

#include "cues/CueList.h"
#include "cues/CueListManager.h"

CueListPanel::CueListPanel (DataModule*, CueListManager* cueLists, CueListWindowManager*)
    : SidePanelList ("cue-lists-list", [cueLists]
      {
          juce::StringArray names;
          if (cueLists != nullptr)
              for (int i = 0; i < cueLists->getNumCueLists(); ++i)
                  names.add ("Cue List " + cueLists->getCueList (i)->getListNumber());
          return names;
      })
{
}
