// Small chart files written by the tests themselves, one per test, so ctest may run them in parallel.
#pragma once

#include "vy_gtest.h"

#include <cstdio>
#include <fstream>
#include <string>

namespace ChartTest {

// A path under the build folder named after the running test.
inline std::string PathForThisTest(const std::string& suffix = ".bms")
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name) {
        if (c == '/') {
            c = '_';
        }
    }
    return std::string(VY_TEST_BINARY_DIR) + "/test-chart-" + name + suffix;
}

// Writes the bytes unchanged (line ends as given).
inline std::string WriteChart(const std::string& bytes, const std::string& suffix = ".bms")
{
    const std::string path = PathForThisTest(suffix);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << bytes;
    return path;
}

} // namespace ChartTest
