// Tests of OLE objects and drags: OLE is set up on the test's thread for each test.
#pragma once

#include "vy_gtest.h"

#include <windows.h>
#include <ole2.h>

namespace VyTest {

class OleTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(SUCCEEDED(::OleInitialize(nullptr))); }
    void TearDown() override { ::OleUninitialize(); }
};

} // namespace VyTest
