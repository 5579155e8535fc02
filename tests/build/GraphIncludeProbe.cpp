// Compiled the way the node player's own files are, this must fail: the node player sees no
// header of the rest of the program.
#include "Node.h"
#include "engine/Router.h"
