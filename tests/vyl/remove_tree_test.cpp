// The tests' folder removal takes what a test made and nothing a link in it points to: under
// Wine a link to a folder looks like a folder, and the Z: drive is the whole file system.
#include "vy_gtest.h"
#include "tests/support/test_files.h"

#include "vyl/vy_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>

TEST(RemoveTree, TakesALinkToAFolderButNotWhatTheFolderHolds)
{
    const std::string outside = VyTest::MakeTempDirectory("remove-tree-outside");
    VyTest::WriteBytes(outside + "\\keep.txt", "kept");
    const std::string tree = VyTest::MakeTempDirectory("remove-tree");
    ASSERT_TRUE(::CreateDirectoryA((tree + "\\inner").c_str(), nullptr));
    VyTest::WriteBytes(tree + "\\inner\\made.txt", "made");
    const std::optional<std::string> target = VyFile::GetRuntimePath(outside);
    const std::optional<std::string> link = VyFile::GetRuntimePath(tree + "\\inner\\link");
    ASSERT_TRUE(target && link);
    ASSERT_EQ(::symlink(target->c_str(), link->c_str()), 0);
    ASSERT_TRUE(VyTest::FileExists(tree + "\\inner\\link\\keep.txt"));

    VyTest::RemoveTree(tree);

    EXPECT_FALSE(VyTest::FileExists(tree));
    struct stat seen {};
    EXPECT_NE(::lstat(link->c_str(), &seen), 0) << "the link is left";
    EXPECT_EQ(VyTest::ReadBytesIfAny(outside + "\\keep.txt"), "kept");
}

TEST(RemoveTree, GivenALinkTakesTheLinkAlone)
{
    const std::string outside = VyTest::MakeTempDirectory("remove-tree-target");
    VyTest::WriteBytes(outside + "\\keep.txt", "kept");
    const std::string folder = VyTest::MakeTempDirectory("remove-tree-link");
    const std::optional<std::string> target = VyFile::GetRuntimePath(outside);
    const std::optional<std::string> link = VyFile::GetRuntimePath(folder + "\\link");
    ASSERT_TRUE(target && link);
    ASSERT_EQ(::symlink(target->c_str(), link->c_str()), 0);

    VyTest::RemoveTree(folder + "\\link");

    struct stat seen {};
    EXPECT_NE(::lstat(link->c_str(), &seen), 0) << "the link is left";
    EXPECT_EQ(VyTest::ReadBytesIfAny(outside + "\\keep.txt"), "kept");
}
