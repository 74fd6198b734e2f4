/*
 * Tests VyDirectory's folder listing: GetEntries matches a wildcard pattern, keeps what a filter
 * accepts and returns full paths, while GetEntriesRecursively also walks into folders. Each test
 * builds its own tree under the temporary folder in SetUp and removes it in TearDown, so tests
 * never see each other's files. Listings are sorted before comparison wherever the order the
 * system returns is not what the test checks.
 */
#include "vy_gtest.h"
#include "vyl/vy_directory.h"
#include "vyl/vy_exception.h"

#include <windows.h>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using Paths = std::vector<std::string>;

// Takes the vector by value and returns it sorted, so listings compare regardless of the order the
// search returned them in.
Paths Sorted(Paths paths)
{
    std::sort(paths.begin(), paths.end());
    return paths;
}

// Gives the position of path, or paths.size() when it is absent, so a missing entry compares as
// lying after every present one.
size_t IndexOf(const Paths& paths, const std::string& path)
{
    return static_cast<size_t>(std::find(paths.begin(), paths.end(), path) - paths.begin());
}

// A folder tree of the test's own under the temporary folder, removed afterwards.
class VyDirectoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char temp[MAX_PATH];
        ASSERT_GT(::GetTempPathA(sizeof(temp), temp), 0u);
        // The test name and process id make the root distinct per test and per process;
        // CreateDirectoryA fails on an existing folder, which stops SetUp.
        root_ = std::string(temp) + "vy_directory_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
                std::to_string(::GetCurrentProcessId());
        ASSERT_TRUE(::CreateDirectoryA(root_.c_str(), nullptr));
    }

    void TearDown() override { Remove(root_); }

    std::string Path(const std::string& relative) const { return root_ + "\\" + relative; }
    void Folder(const std::string& relative) { ASSERT_TRUE(::CreateDirectoryA(Path(relative).c_str(), nullptr)); }
    void File(const std::string& relative)
    {
        // CREATE_NEW fails on an existing file, so a test that names the same file twice stops at
        // the assertion.
        HANDLE file = ::CreateFileA(Path(relative).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        ::CloseHandle(file);
    }

    // Deletes the tree depth first: files are deleted, subfolders are emptied by the recursive
    // call, and only then is the folder removed, since RemoveDirectoryA needs it empty. Failures
    // are ignored.
    static void Remove(const std::string& folder)
    {
        WIN32_FIND_DATAA found;
        HANDLE search = ::FindFirstFileA((folder + "\\*").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                std::string name = found.cFileName;
                // Skipping the dot entries keeps the recursion from entering the folder itself or
                // its parent again.
                if (name == "." || name == "..") {
                    continue;
                }
                if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                    Remove(folder + "\\" + name);
                } else {
                    ::DeleteFileA((folder + "\\" + name).c_str());
                }
            } while (::FindNextFileA(search, &found));
            ::FindClose(search);
        }
        ::RemoveDirectoryA(folder.c_str());
    }

    std::string root_;
};

TEST_F(VyDirectoryTest, FilePatternListsOnlyMatchingPlainFiles)
{
    File("a.nut");
    File("b.nut");
    File("c.txt");
    File("d.nut.bak");
    // A folder whose name matches the pattern: FileFilter leaves it out and DirectoryFilter keeps
    // it, while d.nut.bak matches neither.
    Folder("tools.nut");
    VyDirectory directory(root_);
    EXPECT_EQ(directory.GetPath(), root_);
    EXPECT_EQ(Sorted(directory.GetEntries("*.nut", VyDirectory::FileFilter)), Paths({Path("a.nut"), Path("b.nut")}));
    EXPECT_EQ(directory.GetEntries("*.nut", VyDirectory::DirectoryFilter), Paths({Path("tools.nut")}));
}

TEST_F(VyDirectoryTest, EmptyFolderHasOnlyItsDotEntries)
{
    VyDirectory directory(root_);
    EXPECT_TRUE(directory.GetEntries("*.nut", VyDirectory::FileFilter).empty());
    EXPECT_TRUE(directory.GetEntries("*.nut", VyDirectory::AllFilter).empty());
    // The dot entries come back for the "*" pattern with AllFilter, but not for "*.nut" and not
    // with FileFilter.
    EXPECT_EQ(Sorted(directory.GetEntries("*", VyDirectory::AllFilter)), Paths({Path("."), Path("..")}));
    EXPECT_TRUE(directory.GetEntries("*", VyDirectory::FileFilter).empty());
}

TEST_F(VyDirectoryTest, AllFilterListsFilesFoldersAndDotEntries)
{
    File("x.bms");
    Folder("sub");
    VyDirectory directory(root_);
    EXPECT_EQ(Sorted(directory.GetEntries("*", VyDirectory::AllFilter)),
              Sorted({Path("."), Path(".."), Path("x.bms"), Path("sub")}));
}

TEST_F(VyDirectoryTest, RecursiveWalkListsEachFolderBeforeItsContents)
{
    File("top.bms");
    Folder("a");
    File("a\\one.bms");
    Folder("a\\deeper");
    File("a\\deeper\\two.bms");
    Folder("b");
    VyDirectory directory(root_);
    // Each visited folder adds its own dot entries joined to its path, e.g. root\a\. and
    // root\a\.., and these are not walked into.
    const Paths all = directory.GetEntriesRecursively("*", VyDirectory::AllFilter);
    const Paths expected = {Path("."),           Path(".."),           Path("top.bms"),
                            Path("a"),           Path("a\\."),         Path("a\\.."),
                            Path("a\\one.bms"),  Path("a\\deeper"),    Path("a\\deeper\\."),
                            Path("a\\deeper\\.."), Path("a\\deeper\\two.bms"), Path("b"),
                            Path("b\\."),        Path("b\\..")};
    EXPECT_EQ(Sorted(all), Sorted(expected));
    EXPECT_LT(IndexOf(all, Path("a")), IndexOf(all, Path("a\\one.bms")));
    EXPECT_LT(IndexOf(all, Path("a\\deeper")), IndexOf(all, Path("a\\deeper\\two.bms")));
    // Depth first: a folder's contents come before the next entry of its parent.
    const size_t a = IndexOf(all, Path("a"));
    // Everything under a lies between a and the later of its two files; top.bms and b must fall
    // outside that range.
    const size_t aLast = std::max(IndexOf(all, Path("a\\one.bms")), IndexOf(all, Path("a\\deeper\\two.bms")));
    for (const std::string& top : {Path("top.bms"), Path("b")}) {
        const size_t at = IndexOf(all, top);
        EXPECT_TRUE(at < a || at > aLast) << top;
    }

    EXPECT_EQ(Sorted(directory.GetEntriesRecursively("*", VyDirectory::FileFilter)),
              Sorted({Path("top.bms"), Path("a\\one.bms"), Path("a\\deeper\\two.bms")}));
}

TEST_F(VyDirectoryTest, RecursiveWalkEntersOnlyFoldersThatMatchThePattern)
{
    File("x.bms");
    Folder("skipped");
    File("skipped\\hidden.bms");
    // Only folders whose own names match *.bms are entered: skipped\hidden.bms is never listed,
    // while set.bms is entered, its inner.bms kept and inner.wav left out by the pattern.
    Folder("set.bms");
    File("set.bms\\inner.bms");
    File("set.bms\\inner.wav");
    VyDirectory directory(root_);
    EXPECT_EQ(Sorted(directory.GetEntriesRecursively("*.bms", VyDirectory::FileFilter)),
              Sorted({Path("x.bms"), Path("set.bms\\inner.bms")}));
}

TEST_F(VyDirectoryTest, PatternWithoutMatchesGivesNothing)
{
    File("a.txt");
    EXPECT_TRUE(VyDirectory(root_).GetEntries("*.bms", VyDirectory::AllFilter).empty());
    EXPECT_TRUE(VyDirectory(root_).GetEntriesRecursively("*.bms", VyDirectory::AllFilter).empty());
}

TEST_F(VyDirectoryTest, FolderThatVanishesDuringTheWalkIsSkipped)
{
    Folder("gone");
    File("stays.txt");
    // The filter sees a folder before the walk enters it: remove it right then.
    VyDirectory::Filter filter = [this](const std::string& path) {
        // Removing gone here makes the walk find nothing when it enters it; gone itself stays in
        // the result since the filter returned true.
        if (path == Path("gone")) {
            ::RemoveDirectoryA(path.c_str());
        }
        return true;
    };
    const Paths all = VyDirectory(root_).GetEntriesRecursively("*", filter);
    EXPECT_EQ(Sorted(all), Sorted({Path("."), Path(".."), Path("gone"), Path("stays.txt")}));
}

TEST_F(VyDirectoryTest, PathThatIsNoFolderIsRefused)
{
    File("plain.txt");
    for (const std::string& path : {Path("plain.txt"), Path("missing")}) {
        try {
            VyDirectory directory(path);
            FAIL() << path;
        } catch (const VyFileAccessException& e) {
            EXPECT_EQ(e.GetPath(), path);
            // A plain file and a missing path both give error number 2, with the path exactly as
            // given.
            EXPECT_EQ(e.GetErrorNumber(), 2);
        }
    }
}

TEST_F(VyDirectoryTest, EmptyFilterFailsAtTheFirstEntry)
{
    File("a.txt");
    // A default-constructed std::function is empty, so calling it on the first match throws
    // std::bad_function_call, which comes out of GetEntries.
    EXPECT_THROW(VyDirectory(root_).GetEntries("*.txt", VyDirectory::Filter()), std::bad_function_call);
}

TEST_F(VyDirectoryTest, FilterSeesFullPaths)
{
    File("keep.wav");
    File("drop.wav");
    Paths seen;
    VyDirectory::Filter filter = [&seen](const std::string& path) {
        seen.push_back(path);
        return path.find("keep") != std::string::npos;
    };
    EXPECT_EQ(VyDirectory(root_).GetEntries("*.wav", filter), Paths({Path("keep.wav")}));
    // The filter is called once per entry the pattern matches, with the full path, including the
    // ones it rejects.
    EXPECT_EQ(Sorted(seen), Sorted({Path("keep.wav"), Path("drop.wav")}));
}

} // namespace
