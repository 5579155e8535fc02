#include "cues/Cue.h"

Cue::Cue() = default;

Cue::Cue (int kindTypeId)
    : typeId (kindTypeId)
{
}

Cue::~Cue() = default;

void Cue::cancel() noexcept
{
    stopRequested.store (true);
    actionDone.store (true);
}
