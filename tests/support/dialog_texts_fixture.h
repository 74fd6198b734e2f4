// The frame of the tests that read a window's texts in one of the two languages: the language
// library loaded, a shown owner window, and the picture names of the language.
#pragma once

#include "vy_gtest.h"
#include "tests/support/vy_text_fit_check.h"
#include "vyl/vy_window_test_support.h"

#include "common/string_table.h"
#include "common_script/icon_list.h"
#include "vyl/vy_thread.h"

#include <string>

namespace VyTest {

class DialogTextsFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (japanese_ && ::GetACP() != 932) {
            GTEST_SKIP() << "needs the Japanese code page";
        }
        VyWindow::InitializeCommonControls();
        VELKARO::StringTable::LoadLanguageDll(japanese_ ? "japanese.dll" : "english.dll");
        InitializeIcons();
        owner_.CreateTopLevel();
        owner_.SetPositionSize(20, 20, ownerWidth_, ownerHeight_);
        owner_.Show();
    }
    void TearDown() override
    {
        if (owner_.GetHandle()) {
            ::DestroyWindow(owner_.GetHandle());
        }
        VELKARO::StringTable::LanguageLibrary.reset();
    }

    // The icons the program's windows show; the searcher has its own list.
    virtual void InitializeIcons()
    {
        if (!VELKARO::ApplicationIconList::IsInitialized()) {
            VELKARO::ApplicationIconList::InitializeIcons();
        }
    }

    // The name of a picture of this language, without its extension.
    std::string Picture(const std::string& name) const { return name + (japanese_ ? "_japanese" : ""); }

    // Reads a modeless window of this thread from another thread, the messages pumped meanwhile.
    static std::string ReadShownWindow(HWND window, const std::string& picture)
    {
        std::string report;
        VyFunctionThread user([&] { report = ReadWindowTexts(window, picture); });
        user.Start();
        VyWindowTest::PumpUntil([&] { return user.IsFinished(); }, 10000);
        user.Wait();
        return report;
    }

    bool japanese_ = false;
    int ownerWidth_ = 400;
    int ownerHeight_ = 300;
    VyWindowTest::TopPanel owner_;
};

} // namespace VyTest
