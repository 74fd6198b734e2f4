/*
 * Tests VyTreeView and its item handle VyTreeItem on a shared form: tree is child 200 with buttons
 * and lines, and other is a plain view created only by the ancestry test. Outline turns a subtree
 * into one string, so insertion places, sorting and moves can each be checked with a single
 * comparison. Moving or deleting through a handle makes that handle read invalid; other copies
 * still hold the dead item, and calls through them fail. Failing Windows calls are expected to
 * raise an exception naming the tree-view call and the source "vy_tree_view".
 */
#include "vy_gtest.h"
#include "vy_control_test_support.h"

#include "vyl/vy_exception.h"
#include "vyl/vy_tree_view.h"

#include <functional>
#include <string>
#include <vector>


namespace {

using Tree = VyWindowWithStyle<VyTreeView, TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT>;

class VyTreeViewTest : public VyWindowTest::SharedFormTest {
protected:
    void SetUp() override { MakeChild(tree, 200); }
    void TearDown() override
    {
        DestroyChild(tree);
        DestroyChild(other);
    }

    // "a(b c)" style outline of an item's subtree, texts of the children in order.
    static std::string Outline(const VyTreeItem& item)
    {
        std::string text;
        // Children are separated by spaces, and each non-empty subtree goes in parentheses; a with
        // children a1 (holding a1x) and a2 gives "a(a1(a1x) a2)".
        for (const VyTreeItem& child : item.GetChildren()) {
            if (!text.empty()) {
                text += ' ';
            }
            text += child.GetText();
            std::string inner = Outline(child);
            if (!inner.empty()) {
                text += "(" + inner + ")";
            }
        }
        return text;
    }

    static void ExpectFailure(const std::function<void()>& call, const char* text)
    {
        VyWindowTest::ExpectWindowsFailure(call, text, "vy_tree_view");
    }

    Tree tree;
    VyTreeView other;
};

TEST_F(VyTreeViewTest, RootNavigationAndInsertionPlaces)
{
    VyTreeItem root = tree.GetRoot();
    EXPECT_TRUE(root.IsRoot());
    // The root is the view's own top, which has no parent and starts with no children.
    EXPECT_TRUE(root.GetParent().IsInvalid());
    EXPECT_TRUE(root.GetFirstChild().IsInvalid());

    VyTreeItem b = root.AddLastChild("b");
    VyTreeItem a = root.AddFirstChild("a");
    VyTreeItem d = root.AddLastChild("d");
    // c goes right after b, 0 right before a at the front, and c2 right before d, giving "0 a b c
    // c2 d".
    root.InsertChildAfter(b, "c");
    root.InsertChildBefore(a, "0");
    root.InsertChildBefore(d, "c2");
    EXPECT_EQ(Outline(root), "0 a b c c2 d");
    EXPECT_EQ(root.GetFirstChild().GetText(), "0");
    EXPECT_TRUE(a.GetParent().IsRoot());
    EXPECT_EQ(a.GetNextSibling(), b);
    EXPECT_EQ(b.GetPrevSibling(), a);
    EXPECT_TRUE(d.GetNextSibling().IsInvalid());
    EXPECT_TRUE(root.GetFirstChild().GetPrevSibling().IsInvalid());

    // Sorted insertion by text: adding y, then x, then z gives "x y z".
    VyTreeItem child = b.AddSortedChild("y");
    b.AddSortedChild("x");
    b.AddSortedChild("z");
    EXPECT_EQ(Outline(b), "x y z");
    EXPECT_EQ(child.GetParent(), b);
    EXPECT_TRUE(b.HasChildren());
    EXPECT_FALSE(a.HasChildren());

    VyTreeItem untitled = a.AddLastChild("");
    EXPECT_EQ(untitled.GetText(), "");
}

TEST_F(VyTreeViewTest, TextsImagesAndCheckState)
{
    VyTreeItem item = tree.GetRoot().AddLastChild("first");
    item.SetText("renamed");
    EXPECT_EQ(item.GetText(), "renamed");
    item.SetText(std::string(20000, 't'));
    std::string cut = item.GetText();
    // Of the 20000 characters given, 16383 come back.
    EXPECT_EQ(cut.size(), 16383u);
    EXPECT_EQ(cut.find_first_not_of('t'), std::string::npos);
    // SetImages sets the normal and the selected image together; the setters below change them one
    // at a time.
    item.SetImages(3);
    TVITEMA record{};
    record.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    record.hItem = item.GetHandle();
    item.GetItem(&record);
    EXPECT_EQ(record.iImage, 3);
    EXPECT_EQ(record.iSelectedImage, 3);
    item.SetImage(1);
    item.SetSelectedImage(2);
    item.GetItem(&record);
    EXPECT_EQ(record.iImage, 1);
    EXPECT_EQ(record.iSelectedImage, 2);

    // No state image: checked.
    EXPECT_TRUE(item.IsChecked());
    // The check-box style is added after creation, and from then on SetChecked changes what
    // IsChecked reads.
    tree.SetWindowLongPtrA(GWL_STYLE, tree.GetWindowLongPtrA(GWL_STYLE) | TVS_CHECKBOXES);
    item.SetChecked(false);
    EXPECT_FALSE(item.IsChecked());
    item.SetChecked(true);
    EXPECT_TRUE(item.IsChecked());

    // A copy of the handle: Delete invalidates only gone, while item still holds the deleted
    // handle, so SetText through it fails.
    VyTreeItem gone = item;
    gone.Delete();
    EXPECT_TRUE(gone.IsInvalid());
    ExpectFailure([&] { item.SetText("x"); }, "TreeView_SetItem");
}

TEST_F(VyTreeViewTest, IteratingWhileDeletingVisitsEveryChildOnce)
{
    VyTreeItem parent = tree.GetRoot().AddLastChild("parent");
    for (const char* text : {"1", "2", "3", "4"}) {
        parent.AddLastChild(text);
    }
    std::vector<std::string> visited;
    // The current child is deleted inside the loop, and the expected result shows each child is
    // still visited once, in order.
    for (VyTreeItem& child : parent.GetChildren()) {
        visited.push_back(child.GetText());
        child.Delete();
    }
    EXPECT_EQ(visited, (std::vector<std::string>{"1", "2", "3", "4"}));
    EXPECT_TRUE(parent.GetFirstChild().IsInvalid());
    // A parent with no children gives begin equal to end.
    EXPECT_TRUE(parent.GetChildren().begin() == parent.GetChildren().end());
    std::vector<std::string> topLevel;
    for (const VyTreeItem& item : tree.GetRoot().GetChildren()) {
        topLevel.push_back(item.GetText());
    }
    EXPECT_EQ(topLevel, (std::vector<std::string>{"parent"}));
}

TEST_F(VyTreeViewTest, MovingASubtreeKeepsItsShapeAndData)
{
    VyTreeItem root = tree.GetRoot();
    VyTreeItem a = root.AddLastChild("a");
    VyTreeItem b = root.AddLastChild("b");
    VyTreeItem a1 = a.AddLastChild("a1");
    a1.AddLastChild("a1x");
    a.AddLastChild("a2");
    TVITEMA record{};
    record.mask = TVIF_PARAM | TVIF_IMAGE;
    record.hItem = a.GetHandle();
    record.lParam = 77;
    record.iImage = 5;
    // Item data and an image set on a, so the move can be checked for carrying them.
    a.SetItem(&record);

    // MoveToLast returns the item at its new place, and a reads invalid afterwards; the whole
    // subtree comes along.
    VyTreeItem moved = a.MoveToLast(b);
    EXPECT_TRUE(a.IsInvalid());
    EXPECT_EQ(Outline(root), "b(a(a1(a1x) a2))");
    EXPECT_EQ(moved.GetText(), "a");
    EXPECT_EQ(moved.GetParent(), b);
    TVITEMA read{};
    read.mask = TVIF_PARAM | TVIF_IMAGE;
    read.hItem = moved.GetHandle();
    moved.GetItem(&read);
    EXPECT_EQ(read.lParam, 77);
    EXPECT_EQ(read.iImage, 5);

    VyTreeItem back = moved.MoveToFirst(root);
    EXPECT_EQ(Outline(root), "a(a1(a1x) a2) b");
    VyTreeItem c = root.AddLastChild("c");
    VyTreeItem bValue = root.GetFirstChild().GetNextSibling();
    // Moves b under root to just after c.
    bValue.MoveAfter(root, c);
    EXPECT_EQ(Outline(root), "a(a1(a1x) a2) c b");
    VyTreeItem last = root.GetFirstChild().GetNextSibling().GetNextSibling();
    // Moves b under root to just before a, which is back.
    last.MoveBefore(root, back);
    EXPECT_EQ(Outline(root), "b a(a1(a1x) a2) c");
    // b becomes a child of a, sorted by text among a1 and a2, so the order is a1 a2 b.
    root.GetFirstChild().MoveToSorted(back);
    EXPECT_EQ(Outline(root), "a(a1(a1x) a2 b) c");
}

TEST_F(VyTreeViewTest, MovingUnderItselfIsRefusedAndChangesNothing)
{
    VyTreeItem root = tree.GetRoot();
    VyTreeItem a = root.AddLastChild("a");
    VyTreeItem a1 = a.AddLastChild("a1");
    VyTreeItem a1x = a1.AddLastChild("a1x");
    // Moving a under itself or under its own descendant, and moving root under a, are each
    // refused, and the checks below show the tree unchanged.
    EXPECT_THROW(a.MoveToLast(a), VyInvalidOperationException);
    EXPECT_THROW(a.MoveToLast(a1x), VyInvalidOperationException);
    EXPECT_THROW(root.MoveToLast(a), VyInvalidOperationException);
    EXPECT_TRUE(a.IsValid());
    EXPECT_EQ(Outline(root), "a(a1(a1x))");
}

TEST_F(VyTreeViewTest, AncestryAcrossItemsAndViews)
{
    MakeChild(other, 201);
    VyTreeItem root = tree.GetRoot();
    VyTreeItem a = root.AddLastChild("a");
    VyTreeItem a1 = a.AddLastChild("a1");
    VyTreeItem b = root.AddLastChild("b");
    VyTreeItem foreign = other.GetRoot().AddLastChild("foreign");
    // An item other than the root counts as its own ancestor; the root does not, and no item is a
    // descendant of itself. Items of another view are never related.
    EXPECT_TRUE(a.IsAncestorOf(a));
    EXPECT_TRUE(a.IsAncestorOf(a1));
    EXPECT_FALSE(a1.IsAncestorOf(a));
    EXPECT_FALSE(b.IsAncestorOf(a1));
    EXPECT_TRUE(root.IsAncestorOf(a1));
    EXPECT_FALSE(root.IsAncestorOf(root));
    EXPECT_FALSE(root.IsAncestorOf(foreign));
    EXPECT_FALSE(a.IsAncestorOf(foreign));
    EXPECT_TRUE(a1.IsDescendantOf(a));
    EXPECT_TRUE(a1.IsDescendantOf(root));
    EXPECT_FALSE(root.IsDescendantOf(root));
    EXPECT_FALSE(a.IsDescendantOf(a1));
    // Moving into another view copies the subtree there.
    VyTreeItem moved = a.MoveToLast(other.GetRoot());
    EXPECT_EQ(moved.GetView(), &other);
    EXPECT_EQ(Outline(other.GetRoot()), "foreign a(a1)");
    EXPECT_EQ(Outline(root), "b");
}

TEST_F(VyTreeViewTest, ExpandCollapseToggleAndSelection)
{
    VyTreeItem root = tree.GetRoot();
    VyTreeItem a = root.AddLastChild("a");
    a.AddLastChild("a1");
    VyTreeItem leaf = root.AddLastChild("leaf");
    EXPECT_FALSE(a.IsExpanded());
    // IsExpandedOnce becomes true with the first Expand.
    EXPECT_FALSE(a.IsExpandedOnce());
    a.Expand();
    EXPECT_TRUE(a.IsExpanded());
    EXPECT_TRUE(a.IsExpandedOnce());
    a.Collapse();
    EXPECT_FALSE(a.IsExpanded());
    a.Toggle();
    EXPECT_TRUE(a.IsExpanded());
    // leaf has no children, so expanding it fails.
    ExpectFailure([&] { leaf.Expand(); }, "TreeView_Expand");

    EXPECT_TRUE(tree.GetSelected().IsInvalid());
    leaf.Select();
    EXPECT_EQ(tree.GetSelected(), leaf);

    EXPECT_TRUE(tree.GetDropHilight().IsInvalid());
    // The drop highlight is separate from the selection: it marks a while leaf stays selected, and
    // ClearDropTarget removes it.
    a.SelectDropTarget();
    EXPECT_TRUE(a.IsDropHighlighted());
    EXPECT_FALSE(leaf.IsDropHighlighted());
    tree.ClearDropTarget();
    EXPECT_TRUE(tree.GetDropHilight().IsInvalid());

    a.AddLastChild("b2");
    a.AddLastChild("a0");
    // Sorting by text turns a1 b2 a0 into a0 a1 b2.
    a.SortChildren();
    EXPECT_EQ(Outline(a), "a0 a1 b2");
}

TEST_F(VyTreeViewTest, RectanglesAndHitTest)
{
    VyTreeItem root = tree.GetRoot();
    VyTreeItem first = root.AddLastChild("first");
    VyTreeItem second = root.AddLastChild("second");
    VyTreeItem hidden = first.AddLastChild("inside");
    VyTreeItem::Rectangle line = second.GetRectangle();
    VyTreeItem::Rectangle text = second.GetTextRectangle();
    EXPECT_TRUE(line.visible);
    EXPECT_TRUE(text.visible);
    EXPECT_LE(line.rectangle.left, text.rectangle.left);
    EXPECT_GT(text.rectangle.right, text.rectangle.left);
    // inside lies under first, which is collapsed, so it has no visible rectangle.
    EXPECT_FALSE(hidden.GetRectangle().visible);
    // A point 2 pixels inside the left edge of second's text, at its vertical middle.
    VyTreeItem hit = tree.HitTest(text.rectangle.left + 2, (text.rectangle.top + text.rectangle.bottom) / 2);
    EXPECT_EQ(hit, second);
    // This point is expected to hit no item.
    EXPECT_TRUE(tree.HitTest(200, 280).IsInvalid());
    tree.SetItemHeight(24);
    EXPECT_EQ(tree.GetItemHeight(), 24);
}

TEST_F(VyTreeViewTest, DragImageNeedsAnImageList)
{
    VyTreeItem item = tree.GetRoot().AddLastChild("dragged");
    VyTreeViewDragImage empty;
    EXPECT_TRUE(empty.GetItem().IsInvalid());
    EXPECT_FALSE(empty.IsDragging());
    // Without an image list, creating a drag image fails.
    ExpectFailure([&] { item.CreateDragImage(); }, "TreeView_CreateDragImage");
    VyImageList images = VyImageList::Create(16, 16, ILC_COLOR32 | ILC_MASK, 1, 1);
    // The same list serves as both the normal and the state image list.
    tree.SetImageList(images);
    tree.SetImageListState(images);
    EXPECT_EQ(reinterpret_cast<HIMAGELIST>(tree.SendMessage(TVM_GETIMAGELIST, TVSIL_NORMAL, 0)), images.GetHandle());
    EXPECT_EQ(reinterpret_cast<HIMAGELIST>(tree.SendMessage(TVM_GETIMAGELIST, TVSIL_STATE, 0)), images.GetHandle());
    // The new drag image refers to item but is not dragging until a drag starts.
    VyTreeViewDragImage drag = item.CreateDragImage();
    EXPECT_EQ(drag.GetItem(), item);
    EXPECT_FALSE(drag.IsDragging());
}

TEST_F(VyTreeViewTest, EditLabelNeedsTheEditStyleAndDeleteAllEmptiesTheTree)
{
    VyTreeItem item = tree.GetRoot().AddLastChild("label");
    tree.SetFocus();
    // Without TVS_EDITLABELS, EditLabel fails; the focus is set first so that only the style
    // differs.
    ExpectFailure([&] { item.EditLabel(); }, "TreeView_EditLabel");
    tree.SetWindowLongPtrA(GWL_STYLE, tree.GetWindowLongPtrA(GWL_STYLE) | TVS_EDITLABELS);
    item.EditLabel();
    HWND edit = reinterpret_cast<HWND>(tree.SendMessage(TVM_GETEDITCONTROL, 0, 0));
    ASSERT_NE(edit, nullptr);
    char text[32] = {};
    ::GetWindowTextA(edit, text, sizeof(text));
    EXPECT_STREQ(text, "label");
    // true ends editing without saving, so the text stays "label".
    EXPECT_TRUE(tree.EndEditLabelNow(true));
    EXPECT_EQ(item.GetText(), "label");

    tree.GetRoot().AddLastChild("more");
    tree.DeleteAllItems();
    EXPECT_TRUE(tree.GetRoot().GetFirstChild().IsInvalid());
    // DeleteAllItems removed the item too, so deleting it through the old handle fails.
    ExpectFailure([&] { item.Delete(); }, "TreeView_DeleteItem");
}

} // namespace
