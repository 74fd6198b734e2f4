// The searcher's main window in the test program: English texts, the program icons, and a
// program folder of the test's own with copies of the sample scripts and the ini file.
#pragma once

#include "searcher_test_support.h"

#include "common/settings.h"
#include "common/string_table.h"
#include "searcher/searcher_frame.h"
#include "searcher/searcher_icon_list.h"

#include <string>

namespace SearcherTest {

// For a set-up, under ASSERT_NO_FATAL_FAILURE: a script that cannot be copied ends it.
inline void UseProgramFolder(const TempTree& app)
{
    VELKARO::StringTable::LoadLanguageDll("english.dll");
    if (!VELKARO::Searcher::IconList::IsInitialized()) {
        VELKARO::Searcher::IconList::InitializeIcons();
    }
    for (const char* script : {"velkaro.base.nut", "velkaro_searcher.class.nut"}) {
        const std::string from = std::string(VY_TEST_BINARY_DIR) + "/bin/" + script;
        ASSERT_TRUE(::CopyFileA(WindowsPath(from).c_str(), app.PathOf(script).c_str(), FALSE)) << script;
    }
    VELKARO::Searcher::MainFrame::SetScriptFolder(app.Root());
    VELKARO::SetSettingsFilePath(app.PathOf("searcher.ini"));
}

// Later tests find the program's own folder and ini file again.
inline void LeaveProgramFolder()
{
    VELKARO::Searcher::MainFrame::SetScriptFolder(std::string());
    VELKARO::SetSettingsFilePath(std::string());
}

} // namespace SearcherTest
