// Refused: model/DataModule.h (allowed beside it: storage/StoredFileWriter.h).
#include "storage/StoredFileWriter.h"
#include "model/DataModule.h"
