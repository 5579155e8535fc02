/*
 * Defines the constructor and destructor of SpecialLooks, both defaulted.
 */
#include "app/SpecialLooks.h"

SpecialLooks::SpecialLooks() = default;
SpecialLooks::~SpecialLooks() = default;
