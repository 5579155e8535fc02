// Refused: app/widgets/IconButton.h (allowed beside it: app/widgets/ListRowPainting.h).
#include "app/widgets/ListRowPainting.h"
#include "app/widgets/IconButton.h"
