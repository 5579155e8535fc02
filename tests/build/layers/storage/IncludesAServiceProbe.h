// Refused: services/ModalPrompts.h (allowed beside it: storage/StoredFileReader.h).
#include "storage/StoredFileReader.h"
#include "services/ModalPrompts.h"
