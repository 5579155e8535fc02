#include "model/LibraryController.h"

LibraryController::LibraryController() = default;
LibraryController::~LibraryController() = default;
