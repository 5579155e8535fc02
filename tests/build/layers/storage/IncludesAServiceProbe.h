// Refused: app/services/ModalPrompts.h (allowed beside it: storage/StoredFileReader.h).
#include "storage/StoredFileReader.h"
#include "app/services/ModalPrompts.h"
