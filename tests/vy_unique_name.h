// Moved: the unique-folder helper is test support.
#pragma once
#include "tests/support/vy_unique_name.h"
