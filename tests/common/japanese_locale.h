// Runs a test body again in a child process whose user locale is Japanese (1041, code page
// 932): Wine takes the locale from LC_ALL when a process starts.
#pragma once

#include "vy_gtest.h"

namespace VyTest {

// In the parent: runs the current test in a Japanese child, expects it to pass and returns
// true (the caller returns). In the child: returns false, so the caller runs its checks.
bool RunInJapaneseChild();

} // namespace VyTest
