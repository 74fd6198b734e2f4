#include "searcher_test_support.h"
#include "searcher/item_id_list.h"
#include "vyl/vy_exception.h"
#include "vyl/vy_image_list.h"
#include "vyl/vy_thread.h"

#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using VELKARO::Searcher::ItemIDList;

using SearcherTest::ItemOf;

std::string FileNameOf(const std::string& path)
{
    return path.substr(path.find_last_of('\\') + 1);
}

std::vector<std::string> FileNamesOf(const std::vector<ItemIDList::SharedPtr>& items)
{
    std::vector<std::string> names;
    for (const auto& item : items) {
        names.push_back(FileNameOf(item->GetPath()));
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The tree the searcher meets: charts, a text file, folders (one named like an archive, one
// empty), a dot-file and a file marked hidden.
class ItemIDListTree : public ::testing::Test {
protected:
    void SetUp() override
    {
        tree.File("demo.bms", "#TITLE demo\n");
        tree.File("song.bme", "#TITLE song\n");
        tree.File("notes.txt", "not a chart");
        tree.File(".dotfile.bms", "#TITLE dot\n");
        tree.File("secret.bms", "#TITLE secret\n");
        tree.Hide("secret.bms");
        tree.Folder("sub");
        tree.File("sub\\inner.bms", "#TITLE inner\n");
        tree.Folder("pack.zip");
        tree.File("pack.zip\\packed.bms", "#TITLE packed\n");
        tree.Folder("empty");
        root = ItemOf(tree.Root());
        ASSERT_TRUE(root);
    }

    SearcherTest::TempTree tree;
    ItemIDList::SharedPtr root;
};

TEST_F(ItemIDListTree, NonFoldersAreTheVisibleFilesWithTheirPathsNamesAndTypes)
{
    auto files = root->GetChildNonFolders(nullptr);
    EXPECT_EQ(FileNamesOf(files), (std::vector<std::string>{"demo.bms", "notes.txt", "song.bme"}));
    int imageCount = VyImageList::GetSystemSmallImageList().GetImageCount();
    for (const auto& file : files) {
        std::string path = file->GetPath();
        SCOPED_TRACE(path);
        EXPECT_EQ(path, tree.PathOf(FileNameOf(path)));
        EXPECT_EQ(file->GetPathOrThrow(), path);
        // The shell may hide the extension; the name always starts with the file's stem.
        std::string stem = FileNameOf(path).substr(0, FileNameOf(path).find('.'));
        EXPECT_EQ(file->GetDisplayName().rfind(stem, 0), 0u) << file->GetDisplayName();
        EXPECT_FALSE(file->GetTypeName().empty());
        EXPECT_FALSE(file->IsFolder());
        EXPECT_TRUE(file->IsFileSystem());
        EXPECT_FALSE(file->IsLink());
        EXPECT_GE(file->GetIconIndex(), 0);
        EXPECT_LT(file->GetIconIndex(), imageCount);
        // A file has nothing to enumerate: binding it as a folder fails quietly.
        EXPECT_TRUE(file->GetChildFolders(nullptr).empty());
        EXPECT_TRUE(file->GetChildNonFolders(nullptr).empty());
    }
}

TEST_F(ItemIDListTree, FoldersIncludeAnArchiveNamedFolderAndHaveChildrenOfTheirOwn)
{
    auto folders = root->GetChildFolders(nullptr);
    ASSERT_EQ(FileNamesOf(folders), (std::vector<std::string>{"empty", "pack.zip", "sub"}));
    std::map<std::string, ItemIDList::SharedPtr> byName;
    for (const auto& folder : folders) {
        byName[FileNameOf(folder->GetPath())] = folder;
        EXPECT_TRUE(folder->IsFolder());
        EXPECT_TRUE(folder->IsFileSystem());
        EXPECT_EQ(folder->GetDisplayName(), FileNameOf(folder->GetPath()));
        EXPECT_FALSE(folder->GetTypeName().empty());
        EXPECT_GE(folder->GetOpenIconIndex(), 0);
        EXPECT_NE(::GetFileAttributesA(folder->GetPath().c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
    }
    EXPECT_EQ(FileNamesOf(byName["sub"]->GetChildNonFolders(nullptr)), std::vector<std::string>{"inner.bms"});
    EXPECT_EQ(FileNamesOf(byName["pack.zip"]->GetChildNonFolders(nullptr)), std::vector<std::string>{"packed.bms"});
    EXPECT_TRUE(byName["empty"]->GetChildNonFolders(nullptr).empty());
    EXPECT_TRUE(byName["empty"]->GetChildFolders(nullptr).empty());
    EXPECT_TRUE(root->HasSubFolder());
    // Every query asks the shell afresh: children made twice are distinct objects.
    EXPECT_NE(root->GetChildFolders(nullptr)[0], folders[0]);
}

TEST_F(ItemIDListTree, AFolderThatIsGoneHasNoChildren)
{
    auto folders = root->GetChildFolders(nullptr);
    auto empty = std::find_if(folders.begin(), folders.end(),
                              [](const auto& f) { return FileNameOf(f->GetPath()) == "empty"; });
    ASSERT_NE(empty, folders.end());
    ASSERT_TRUE(::RemoveDirectoryA(tree.PathOf("empty").c_str()));
    EXPECT_TRUE((*empty)->GetChildNonFolders(nullptr).empty());
    EXPECT_TRUE((*empty)->GetChildFolders(nullptr).empty());
}

TEST(ItemIDList, TheDrivesItemHasNoPathAndItsFoldersAreDriveRoots)
{
    auto drives = ItemIDList::GetDrivesItemIDList(nullptr);
    ASSERT_TRUE(drives);
    EXPECT_EQ(drives->GetPath(), "");
    EXPECT_TRUE(drives->IsFolder());
    EXPECT_FALSE(drives->GetDisplayName().empty());
    try {
        drives->GetPathOrThrow();
        ADD_FAILURE() << "no exception";
    } catch (const VyWindowsSystemCallException& e) {
        // The shell sets no last error here; the exception must still name a reason.
        EXPECT_EQ(e.GetErrorNumber(), ERROR_PATH_NOT_FOUND);
        EXPECT_STREQ(e.GetFunctionName(), "::SHGetPathFromIDList");
        EXPECT_STREQ(e.GetFileName(), "searcher\\item_id_list");
    }
    std::set<std::string> roots;
    for (const auto& drive : drives->GetChildFolders(nullptr)) {
        std::string path = drive->GetPath();
        if (!path.empty()) {
            roots.insert(path);
            EXPECT_EQ(path.size(), 3u) << path;
            EXPECT_EQ(path.substr(1), ":\\") << path;
        }
    }
    EXPECT_EQ(roots.count("C:\\"), 1u);
}

// The Drives folder is no file-system folder: its children (the drives, the Control Panel) answer
// as the shell answers each of them asked alone, not with the Drives folder's own details (its
// third column is a drive's size).
TEST(ItemIDList, TheDrivesFoldersChildrenAnswerAsEachOfThemAskedAlone)
{
    auto drives = ItemIDList::GetDrivesItemIDList(nullptr);
    ASSERT_TRUE(drives);
    const auto children = drives->GetChildren(nullptr, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS);
    std::set<std::string> names;
    for (const auto& child : children) {
        const std::string name = child->GetDisplayName();
        SCOPED_TRACE(name);
        names.insert(name);
        const auto alone = std::make_shared<ItemIDList>(::ILClone(child->GetList()));
        EXPECT_EQ(alone->GetTypeName(), child->GetTypeName());
        EXPECT_EQ(alone->GetDisplayName(), child->GetDisplayName());
        EXPECT_EQ(alone->GetPath(), child->GetPath());
        EXPECT_EQ(alone->GetAttributes(), child->GetAttributes());
        EXPECT_EQ(alone->GetIconIndex(), child->GetIconIndex());
    }
    EXPECT_GE(children.size(), 2u);
}

// Each thread that asks the shell gets COM and a desktop folder of its own, and leaves its COM
// state as it found it.
TEST_F(ItemIDListTree, ItemsMadeOnOneThreadAreQueriedOnAnother)
{
    std::vector<std::string> expected = FileNamesOf(root->GetChildNonFolders(nullptr));
    struct Case {
        const char* name;
        DWORD apartment; // ~0u: COM not initialised on the thread
        HRESULT afterwards;
    };
    const Case cases[] = {
        {"no COM", ~0u, S_OK},
        {"single-threaded", COINIT_APARTMENTTHREADED, S_FALSE},
        {"multi-threaded", COINIT_MULTITHREADED, RPC_E_CHANGED_MODE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> names;
        std::string displayName;
        HRESULT afterwards = E_FAIL;
        VyFunctionThread thread([&] {
            if (c.apartment != ~0u) {
                ::CoInitializeEx(nullptr, c.apartment);
            }
            names = FileNamesOf(root->GetChildNonFolders(nullptr));
            displayName = root->GetChildFolders(nullptr).at(0)->GetDisplayName();
            afterwards = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
            if (SUCCEEDED(afterwards)) {
                ::CoUninitialize();
            }
            if (c.apartment != ~0u) {
                ::CoUninitialize();
            }
        });
        thread.Start();
        ASSERT_EQ(::WaitForSingleObject(thread.GetHandle(), 30000), WAIT_OBJECT_0);
        EXPECT_EQ(names, expected);
        EXPECT_FALSE(displayName.empty());
        EXPECT_EQ(afterwards, c.afterwards);
    }
}

} // namespace

namespace {

// The children of an enumeration carry the shell's answers from their folder; they must be the
// answers the shell gives each of them asked alone, for files of several kinds and folders.
TEST_F(ItemIDListTree, EnumeratedChildrenAnswerAsEachOfThemAskedAlone)
{
    tree.File("noextension", "x");
    tree.File("sound.WAV", "RIFF");
    tree.File("broken.lnk", "");
    tree.File("program.exe", "MZ");
    const auto children = root->GetChildren(nullptr, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS);
    ASSERT_GE(children.size(), 10u);
    for (const auto& child : children) {
        const std::string path = child->GetPath();
        SCOPED_TRACE(path);
        const ItemIDList::SharedPtr alone = ItemOf(path);
        ASSERT_TRUE(alone);
        EXPECT_EQ(alone->GetPath(), path);
        EXPECT_EQ(alone->GetPathOrThrow(), child->GetPathOrThrow());
        EXPECT_EQ(alone->GetDisplayName(), child->GetDisplayName());
        EXPECT_EQ(alone->GetTypeName(), child->GetTypeName());
        EXPECT_EQ(alone->GetAttributes(), child->GetAttributes());
        EXPECT_EQ(alone->GetIconIndex(), child->GetIconIndex());
        EXPECT_EQ(alone->GetOpenIconIndex(), child->GetOpenIconIndex());
    }
}

} // namespace
