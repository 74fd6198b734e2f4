/*
 * Tests tree items that carry a pointer to a caller's object. AddLastChildWith stores the pointer
 * with the new item, and wrapping any VyTreeItem in VyTreeItemWith reads it back. The tests
 * compare addresses, so the item keeps the very object the caller passed in. The objects stay
 * owned by the test. Pointers survive navigation, replacement, check-box changes and moves, and a
 * const element type gives back a const pointer.
 */
#include "vy_gtest.h"
#include "vy_control_test_support.h"

#include "vyl/vy_tree_view.h"

#include <string>
#include <vector>

namespace {

struct Record {
    std::string name;
};

using Item = VyTreeItemWith<Record>;

class VyTreeItemWithTest : public VyWindowTest::SharedFormTest {
protected:
    // A plain tree view as child 300 of the shared form, destroyed after each test.
    void SetUp() override { MakeChild(tree, 300); }
    void TearDown() override { DestroyChild(tree); }

    VyTreeView tree;
};

TEST_F(VyTreeItemWithTest, ItemsFoundByNavigationGiveBackTheirPointers)
{
    std::vector<Record> records = {{"a"}, {"b"}, {"c"}, {"d"}};
    Item top = Item(tree.GetRoot()).AddLastChildWith("top", &records[0]);
    Item first = top.AddLastChildWith("first", &records[1]);
    top.AddLastChildWith("second", &records[2]);
    first.AddLastChildWith("inner", &records[3]);

    struct Case {
        VyTreeItem item;
        const Record* expected;
    };
    // Each item is reached only by navigation, so a match shows the pointer is stored in the tree
    // item itself, not in the wrapper that AddLastChildWith returned.
    for (const Case& c : {Case{tree.GetRoot().GetFirstChild(), &records[0]},
                          Case{top.GetFirstChild(), &records[1]},
                          Case{top.GetFirstChild().GetNextSibling(), &records[2]},
                          Case{first.GetFirstChild(), &records[3]}}) {
        // The item's text labels any failure in this loop.
        SCOPED_TRACE(c.item.GetText());
        EXPECT_EQ(Item(c.item).GetData(), c.expected);
    }
}

TEST_F(VyTreeItemWithTest, PlainItemsAnswerNullAndDataCanBeReplaced)
{
    Record kept{"kept"};
    Record replaced{"replaced"};
    Item plain(tree.GetRoot().AddLastChild("plain"));
    // An item added without data answers nullptr.
    EXPECT_EQ(plain.GetData(), nullptr);
    plain.SetData(&kept);
    EXPECT_EQ(plain.GetData(), &kept);
    plain.SetData(&replaced);
    // Read through a fresh wrapper found by navigation, showing that SetData changed the tree
    // item, not just the wrapper.
    EXPECT_EQ(Item(tree.GetRoot().GetFirstChild()).GetData(), &replaced);
    plain.SetData(nullptr);
    EXPECT_EQ(plain.GetData(), nullptr);
    // Data and check box are separate fields of the item.
    plain.SetData(&kept);
    // Changing the check box leaves the stored pointer as it was.
    plain.SetChecked(false);
    EXPECT_EQ(plain.GetData(), &kept);
}

TEST_F(VyTreeItemWithTest, MovedItemsKeepTheirPointers)
{
    Record parent{"parent"};
    Record child{"child"};
    Item from = Item(tree.GetRoot()).AddLastChildWith("from", &parent);
    from.AddLastChildWith("child", &child);
    VyTreeItem to = tree.GetRoot().AddLastChild("to");
    Item moved(from.MoveToLast(to));
    EXPECT_EQ(moved.GetData(), &parent);
    // The child moved along with its parent keeps its pointer too.
    EXPECT_EQ(Item(moved.GetFirstChild()).GetData(), &child);
}

TEST_F(VyTreeItemWithTest, ConstPointersStayConst)
{
    const Record record{"const"};
    // With const Record as the type, GetData returns a pointer to const, matching the const object
    // stored.
    VyTreeItemWith<const Record> item = VyTreeItemWith<const Record>(tree.GetRoot()).AddLastChildWith("c", &record);
    const Record* data = item.GetData();
    EXPECT_EQ(data, &record);
    EXPECT_EQ(data->name, "const");
}

} // namespace
