// Refused: ../storage/StoredFileReader.h (allowed beside it: storage/StoredFileReader.h).
#include "storage/StoredFileReader.h"
#include "../storage/StoredFileReader.h"
