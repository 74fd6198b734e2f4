// Moved: the dialog driver is test support.
#pragma once
#include "tests/support/vy_dialog_driver.h"
