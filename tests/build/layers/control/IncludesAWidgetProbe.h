// Refused: app/widgets/IconButton.h (allowed beside it: services/ListRowPainting.h).
#include "services/ListRowPainting.h"
#include "app/widgets/IconButton.h"
