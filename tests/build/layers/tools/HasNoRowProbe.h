// Refused: model/DataModule.h (allowed beside it: BinaryData.h).
#include "BinaryData.h"
#include "model/DataModule.h"
