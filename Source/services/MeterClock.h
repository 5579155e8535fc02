#pragma once

/** The one clock of every level meter, as the model sees it: the project pauses it while a
    project loads and starts it again after. The views' meter updater is the one there is.

    Message thread only.
*/
class MeterClock
{
public:
    virtual ~MeterClock() = default;

    /** Starts or stops the updates of every meter. */
    virtual void setActive (bool shouldBeActive) = 0;
};
