#include "control/LTCreader.h"

LTCreader::LTCreader (DataModule* root)
    : dataModule (root)
{
}

LTCreader::~LTCreader() = default;

void LTCreader::setEnabled (bool shouldBeEnabled)
{
    enabled = shouldBeEnabled;
}
