// Temporary folder trees for the searcher's tests: made under the user's temporary folder,
// removed with everything in them when the tree goes.
#pragma once

#include "vy_gtest.h"
#include "tests/support/test_files.h"
#include "tests/support/vy_unique_name.h"

#include "searcher/item_id_list.h"

#include <windows.h>
#include <shlobj.h>

#include <memory>
#include <string>

namespace SearcherTest {

using VyTest::WindowsPath;

// The build folder on the Z: drive, with its separator at the end. Trees that the folder tree
// expands to lie here rather than in the user's temporary folder, where every other test leaves
// folders of its own that the tree would have to show.
inline std::string BuildFolderBase()
{
    return WindowsPath(std::string(VY_TEST_BINARY_DIR) + "/");
}

class TempTree {
public:
    // The tag tells several trees of one test apart; the base folder (with its separator at the
    // end) replaces the user's temporary folder.
    explicit TempTree(const std::string& tag = std::string(), const std::string& base = std::string())
    {
        char folder[MAX_PATH] = {};
        if (base.empty()) {
            ::GetTempPathA(MAX_PATH, folder);
        } else {
            base.copy(folder, MAX_PATH - 1);
        }
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "_" + info->name();
        for (char& c : name) {
            if (c == '/') {
                c = '_';
            }
        }
        root_ = std::string(folder) + "vy_searcher_" + name + tag + "_" + VyTest::ProcessUniqueSuffix();
        ::CreateDirectoryA(root_.c_str(), nullptr);
    }
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;
    ~TempTree() { VyTest::RemoveTree(root_); }

    const std::string& Root() const { return root_; }
    std::string PathOf(const std::string& relative) const { return root_ + "\\" + relative; }

    void Folder(const std::string& relative) const { ::CreateDirectoryA(PathOf(relative).c_str(), nullptr); }
    void File(const std::string& relative, const std::string& content = std::string()) const
    {
        HANDLE file = ::CreateFileA(PathOf(relative).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE) << relative;
        DWORD written = 0;
        ::WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
        ::CloseHandle(file);
    }
    // An empty file at the full path.
    static void Touch(const std::string& path)
    {
        HANDLE file = ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            ::CloseHandle(file);
        }
    }
    void Hide(const std::string& relative) const
    {
        ::SetFileAttributesA(PathOf(relative).c_str(), FILE_ATTRIBUTE_HIDDEN);
    }

private:
    std::string root_;
};

// The shell's item for a path, or null when the shell finds none.
inline VELKARO::Searcher::ItemIDList::SharedPtr ItemOf(const std::string& path)
{
    VELKARO::Searcher::ShellScope shell;
    LPITEMIDLIST list = ::ILCreateFromPathA(path.c_str());
    return list ? std::make_shared<VELKARO::Searcher::ItemIDList>(list) : nullptr;
}

} // namespace SearcherTest
