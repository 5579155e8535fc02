// Compiled the way the stored-file layer's own files are, this must fail: that layer sees its own
// folder and JUCE, no other header of the program.
#include "storage/StoredFileReader.h"
#include "model/DataModule.h"
