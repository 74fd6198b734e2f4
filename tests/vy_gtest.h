// GoogleTest from the host: its headers must not take their Windows branch.
#pragma once
#pragma push_macro("_WIN32")
#pragma push_macro("_WIN64")
#pragma push_macro("WIN32")
#undef _WIN32
#undef _WIN64
#undef WIN32
#include <gtest/gtest.h>
#pragma pop_macro("WIN32")
#pragma pop_macro("_WIN64")
#pragma pop_macro("_WIN32")

#include "tests/support/test_files.h"

namespace VyTest {

// The folders the tests made go when the last test has ended, before the program's way out.
class TempDirectoryRemoval : public ::testing::EmptyTestEventListener {
    void OnTestProgramEnd(const ::testing::UnitTest&) override { TempDirectories::RemoveAll(); }
};

inline const bool TempDirectoryRemovalAdded =
    (::testing::UnitTest::GetInstance()->listeners().Append(new TempDirectoryRemoval), true);

} // namespace VyTest
