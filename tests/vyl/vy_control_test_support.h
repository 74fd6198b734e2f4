// Shared pieces of the control tests: one shown form per suite for the controls under test, and
// the check of a failure's text and source name.
#pragma once

#include "vy_gtest.h"
#include "vy_window_test_support.h"

#include "vyl/vy_exception.h"

#include <windows.h>
#include <functional>

namespace VyWindowTest {

// Destroying a shown top-level window costs Wine seconds, so a suite makes one form and its
// tests create and destroy only child controls on it.
class SharedFormTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        VyWindow::InitializeCommonControls();
        form = new TopPanel();
        form->CreateTopLevel();
        form->SetClientSize(500, 300, false);
        form->Show();
    }
    static void TearDownTestSuite()
    {
        ::DestroyWindow(form->GetHandle());
        delete form;
        form = nullptr;
    }
    // A child of the form filling its client area; the test destroys it (or lets the form do).
    static void MakeChild(VyWindow& control, int id)
    {
        control.CreateWith(VyWindow::CreateParameter(form, id));
        control.SetPositionSize(0, 0, 500, 300);
        control.Show();
    }
    static void DestroyChild(VyWindow& control)
    {
        if (control.GetHandle() && ::IsWindow(control.GetHandle())) {
            ::DestroyWindow(control.GetHandle());
        }
    }

    static inline TopPanel* form = nullptr;
};

// The call raises the Windows failure with this text from this source file.
inline void ExpectWindowsFailure(const std::function<void()>& call, const char* text, const char* source)
{
    try {
        call();
        ADD_FAILURE() << "no exception for " << text;
    } catch (const VyWindowsSystemCallException& e) {
        EXPECT_STREQ(e.GetFunctionName(), text);
        EXPECT_STREQ(e.GetFileName(), source);
    }
}

} // namespace VyWindowTest
