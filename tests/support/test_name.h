// The running test's suite and name, as one part of the names of its folders and files; the '/'
// of a parameterised test's name would make a folder of its own.
#pragma once

#include "vy_gtest.h"

#include <string>

namespace VyTest {

inline std::string TestName()
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "-" + info->name();
    for (char& c : name) {
        if (c == '/') {
            c = '-';
        }
    }
    return name;
}

} // namespace VyTest
