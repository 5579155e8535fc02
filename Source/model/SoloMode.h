#pragma once

class DataModule;

/** The project's solo mode: a listen (solo) either solos a chain in place, muting every other
    chain, or sends the source to the PFL bus and leaves the main signal alone
    (DataModule::setListenProcessor reads the mode at each switch).
*/
namespace SoloMode
{
    /** Sets the mode of the open project. A change first switches off every solo and listen
        made under the old mode (chains soloed or muted by solo, processors listening), so that
        nothing stays soloed, muted or on the PFL bus with no way to switch it off under the new
        mode. The same mode again changes nothing. Message thread only. */
    void change (DataModule& model, bool soloInPlace);
}
