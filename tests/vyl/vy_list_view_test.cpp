/*
 * Tests the VyListView wrapper on a report-style list view that is created as a child of the
 * shared form for each test and destroyed afterwards. VyListViewColumn and VyListViewItem values
 * are handles built from the view and an index, and columns and items are read and changed through
 * them. Fill builds a grid of texts and stamps each item's lParam with its row number. Failing
 * Windows calls are expected to raise errors naming the API, which ExpectFailure checks.
 * Parameterised cases cover both sort directions.
 */
#include "vy_gtest.h"
#include "vy_control_test_support.h"

#include "vyl/vy_exception.h"
#include "vyl/vy_list_view.h"

#include <stdexcept>
#include <string>
#include <vector>


namespace {

using ReportList = VyWindowWithStyle<VyListView, LVS_REPORT>;

class VyListViewTest : public VyWindowTest::SharedFormTest {
protected:
    // Creates the list with id 100 before each test and destroys it after, so each test starts
    // with no columns or items.
    void SetUp() override { MakeChild(list, 100); }
    void TearDown() override { DestroyChild(list); }

    // Rows of texts, each item's lParam its original row number.
    void Fill(const std::vector<std::vector<std::string>>& rows)
    {
        // The column count comes from the first row, and each column starts 80 wide.
        for (size_t c = 0; c < rows.front().size(); ++c) {
            list.AddColumn().SetWidth(80);
        }
        for (size_t r = 0; r < rows.size(); ++r) {
            VyListViewItem item = list.AddItem();
            LVITEMA record{};
            // Only LVIF_PARAM is set, so SetItem changes the lParam alone; the texts come from the
            // sub-item calls that follow.
            record.mask = LVIF_PARAM;
            record.iItem = item.GetIndex();
            record.lParam = static_cast<LPARAM>(r);
            item.SetItem(&record);
            for (size_t c = 0; c < rows[r].size(); ++c) {
                item.SetSubItemText(static_cast<int>(c), rows[r][c]);
            }
        }
    }

    // Reads the first column of every row in display order.
    std::vector<std::string> Column0()
    {
        std::vector<std::string> texts;
        for (int i = 0; i < list.GetItemCount(); ++i) {
            texts.push_back(list.GetItem(i).GetText());
        }
        return texts;
    }

    // Hands the call, the API name the error should carry and this source's name to the shared
    // checker.
    static void ExpectFailure(const std::function<void()>& call, const char* text)
    {
        VyWindowTest::ExpectWindowsFailure(call, text, "vy_list_view");
    }

    ReportList list;
};

TEST_F(VyListViewTest, StylesOfTheControl)
{
    // The default styles: report view, shared image lists, tab stop and client edge.
    EXPECT_EQ(list.GetViewMode(), LVS_REPORT);
    EXPECT_TRUE(list.HasStyle(LVS_SHAREIMAGELISTS));
    EXPECT_TRUE(list.HasStyle(WS_TABSTOP));
    EXPECT_TRUE(list.GetWindowLongPtrA(GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
    char className[64] = {};
    ::GetClassNameA(list.GetHandle(), className, sizeof(className));
    EXPECT_STREQ(className, "SysListView32");
}

TEST_F(VyListViewTest, ColumnsTextWidthFormatAndDeletion)
{
    EXPECT_EQ(list.GetColumnCount(), 0);
    VyListViewColumn first = list.AddColumn();
    VyListViewColumn second = list.AddColumn();
    EXPECT_EQ(first.GetIndex(), 0);
    EXPECT_EQ(second.GetIndex(), 1);
    // Inserting at 1 pushes the later column to index 2, which is why "Description" is set through
    // GetColumn(2).
    VyListViewColumn between = list.InsertColumn(1);
    EXPECT_EQ(between.GetIndex(), 1);
    EXPECT_EQ(list.GetColumnCount(), 3);

    first.SetText("Name");
    list.GetColumn(2).SetText("Description");
    EXPECT_EQ(first.GetText(), "Name");
    EXPECT_EQ(list.GetColumn(2).GetText(), "Description");
    // A newly inserted column has empty text.
    EXPECT_EQ(between.GetText(), "");

    first.SetWidth(123);
    EXPECT_EQ(first.GetWidth(), 123);
    second.SetFormat(LVCFMT_RIGHT);
    // Only the justification bits are compared, since the format may carry other bits.
    EXPECT_EQ(second.GetFormat() & LVCFMT_JUSTIFYMASK, LVCFMT_RIGHT);

    // Auto-size codes travel in the low word of the width.
    VyListViewItem item = list.AddItem();
    item.SetText("a rather long item text that needs room");
    first.SetWidth(10);
    first.AutoSizeWidth();
    // Auto-sizing to the long item text widens the column from 10 to more than 100.
    EXPECT_GT(first.GetWidth(), 100);
    list.GetColumn(2).SetWidth(5);
    list.GetColumn(2).AutoSizeWidthToHeader();
    EXPECT_GT(list.GetColumn(2).GetWidth(), 5);

    between.SetWidth(0);
    // A width of 0 is reported as a failure of ListView_GetColumnWidth, since that call also
    // returns 0 on error.
    ExpectFailure([&] { between.GetWidth(); }, "ListView_GetColumnWidth");

    between.Delete();
    EXPECT_EQ(list.GetColumnCount(), 2);
    // With only two columns there is no column 7, so deleting it fails.
    ExpectFailure([&] { list.GetColumn(7).Delete(); }, "ListView_DeleteColumn");
    list.DeleteAllColumns();
    EXPECT_EQ(list.GetColumnCount(), 0);
    // Nothing to delete: the loop ends at once.
    list.DeleteAllColumns();
    // A negative index gives an invalid column handle instead of throwing.
    EXPECT_TRUE(list.GetColumn(-1).IsInvalid());
}

TEST_F(VyListViewTest, LongTextsComeBackCutToTheBuffer)
{
    list.AddColumn().SetText(std::string(9000, 'c'));
    // Texts come back with at most 8191 characters, which leaves room for the terminating NUL in
    // 8192 bytes, so 9000 characters are cut.
    EXPECT_EQ(list.GetColumn(0).GetText(), std::string(8191, 'c'));
    VyListViewItem item = list.AddItem();
    item.SetText(std::string(9000, 'x'));
    EXPECT_EQ(item.GetText(), std::string(8191, 'x'));
    // Asking for a sub-item past the last column returns empty text instead of failing.
    EXPECT_EQ(item.GetSubItemText(3), "");
}

TEST_F(VyListViewTest, ItemsTextsImagesAndDeletion)
{
    Fill({{"b", "2"}, {"a", "1"}, {"c", "3"}});
    EXPECT_EQ(list.GetItemCount(), 3);
    // Rows keep their insertion order; nothing sorts them.
    EXPECT_EQ(Column0(), (std::vector<std::string>{"b", "a", "c"}));
    EXPECT_EQ(list.GetItem(1).GetSubItemText(1), "1");
    VyListViewItem inserted = list.InsertItem(0);
    EXPECT_EQ(inserted.GetIndex(), 0);
    EXPECT_EQ(inserted.GetText(), "");
    // An item's own value moves with it.
    EXPECT_EQ(list.GetItem(2).GetParam(), 1);
    EXPECT_EQ(list.GetItem(2).GetText(), "a");
    inserted.SetImage(4);
    EXPECT_EQ(inserted.GetImage(), 4);
    inserted.Delete();
    EXPECT_EQ(list.GetItemCount(), 3);
    // Index 10 is past the three items, so both delete and GetItem fail and name their APIs.
    ExpectFailure([&] { list.GetItem(10).Delete(); }, "ListView_DeleteItem");
    ExpectFailure(
        [&] {
            LVITEMA record{};
            record.mask = LVIF_TEXT;
            record.iItem = 10;
            list.GetItem(10).GetItem(&record);
        },
        "ListView_GetItem");
    list.EnsureVisible(2);
    list.DeleteAllItems();
    EXPECT_EQ(list.GetItemCount(), 0);
}

TEST_F(VyListViewTest, MovedItemKeepsItsTextsImageAndValue)
{
    struct Case {
        int from;
        int to;
        std::vector<std::string> expected;
    };
    // The target is the index the item goes before in the old order: moving 0 before 3 gives b, c,
    // a, d.
    for (const Case& c : {Case{0, 3, {"b", "c", "a", "d"}}, Case{3, 1, {"a", "d", "b", "c"}},
                          Case{1, 0, {"b", "a", "c", "d"}}}) {
        list.DeleteAllItems();
        list.DeleteAllColumns();
        Fill({{"a", "1"}, {"b", "2"}, {"c", "3"}, {"d", "4"}});
        list.GetItem(c.from).SetImage(5);
        list.MoveItem(c.from, c.to);
        EXPECT_EQ(Column0(), c.expected) << c.from << " before " << c.to;
        // When the target lies after the source, taking the item out first shifts it down by one.
        // Moving 0 to 3 leaves the item at 2, while moving 3 to 1 leaves it at 1.
        const int moved = c.to < c.from ? c.to : c.to - 1;
        // Sub-item text, image and lParam all travel with the moved item; its second column holds
        // its old row plus one.
        EXPECT_EQ(list.GetItem(moved).GetSubItemText(1), std::to_string(c.from + 1));
        EXPECT_EQ(list.GetItem(moved).GetImage(), 5);
        EXPECT_EQ(list.GetItem(moved).GetParam(), c.from);
    }
}

TEST_F(VyListViewTest, ItemWithoutStateImageCountsAsChecked)
{
    Fill({{"a"}, {"b"}, {"c"}});
    EXPECT_FALSE(list.IsCheckBoxes());
    // Without the check box style an item's state image is empty, and an empty state image counts
    // as checked, so every row is listed.
    EXPECT_TRUE(list.GetItem(0).IsChecked());
    EXPECT_EQ(list.GetCheckedIndices(), (std::vector<int>{0, 1, 2}));

    list.SetCheckBoxes(true);
    EXPECT_TRUE(list.IsCheckBoxes());
    list.GetItem(0).SetChecked(false);
    list.GetItem(1).SetChecked(true);
    list.GetItem(2).SetChecked(false);
    EXPECT_FALSE(list.GetItem(0).IsChecked());
    EXPECT_TRUE(list.GetItem(1).IsChecked());
    EXPECT_EQ(list.GetCheckedIndices(), (std::vector<int>{1}));
    // The returned handles point back to this view and carry the checked row's index.
    std::vector<VyListViewItem> checked = list.GetCheckedItems();
    ASSERT_EQ(checked.size(), 1u);
    EXPECT_EQ(checked[0].GetIndex(), 1);
    EXPECT_EQ(checked[0].GetView(), &list);
}

TEST_F(VyListViewTest, SelectionFocusAndDropHighlight)
{
    Fill({{"a"}, {"b"}, {"c"}, {"d"}});
    // A start of -1 means searching from the first row. No row is selected yet, so the result is
    // invalid.
    EXPECT_TRUE(list.GetNextSelected(-1).IsInvalid());
    list.GetItem(1).SetSelected(true);
    list.GetItem(3).SetSelected(true);
    EXPECT_EQ(list.GetSelectedCount(), 2);
    EXPECT_EQ(list.GetSelectedIndices(), (std::vector<int>{1, 3}));
    EXPECT_EQ(list.GetNextSelected(-1).GetIndex(), 1);
    EXPECT_EQ(list.GetNextSelected(1).GetIndex(), 3);
    // Searching after the last selected row finds nothing.
    EXPECT_TRUE(list.GetNextSelected(3).IsInvalid());
    list.GetItem(1).SetSelected(false);
    EXPECT_EQ(list.GetSelectedItems().size(), 1u);

    list.GetItem(2).SetFocused(true);
    EXPECT_TRUE(list.GetItem(2).IsFocused());
    EXPECT_EQ(list.GetFocusedIndices(), (std::vector<int>{2}));
    list.GetItem(2).SetSelectionMark();
    // The selection mark is read straight from the control with a message.
    EXPECT_EQ(list.SendMessage(LVM_GETSELECTIONMARK, 0, 0), 2);

    list.GetItem(0).SetDropHighlighted(true);
    EXPECT_TRUE(list.GetItem(0).IsDropHighlighted());
    // -1 again starts the search from the first row.
    EXPECT_EQ(list.GetNextDropHighlighted(-1).GetIndex(), 0);
}

TEST_F(VyListViewTest, SingleSelectionAndTheOtherStyleSwitches)
{
    struct Switch {
        const char* name;
        std::function<bool()> get;
        std::function<void(bool)> set;
        DWORD bit;
        bool extended;
        // For some switches a set bit means false: LVS_NOSCROLL set means not scrollable,
        // LVS_SINGLESEL set means not multiple, and LVS_SHOWSELALWAYS set means the selection is
        // not hidden.
        bool bitSetMeansTrue;
    };
    std::vector<Switch> switches = {
        {"grid", [&] { return list.IsGridLines(); }, [&](bool on) { list.SetGridLines(on); }, LVS_EX_GRIDLINES, true, true},
        {"full row", [&] { return list.IsFullRowSelect(); }, [&](bool on) { list.SetFullRowSelect(on); },
         LVS_EX_FULLROWSELECT, true, true},
        {"header drag", [&] { return list.IsHeaderDragDrop(); }, [&](bool on) { list.SetHeaderDragDrop(on); },
         LVS_EX_HEADERDRAGDROP, true, true},
        {"edit labels", [&] { return list.IsEditLabels(); }, [&](bool on) { list.SetEditLabels(on); }, LVS_EDITLABELS,
         false, true},
        {"scrollable", [&] { return list.IsScrollable(); }, [&](bool on) { list.SetScrollable(on); }, LVS_NOSCROLL,
         false, false},
        {"multiple", [&] { return list.IsMultipleSelection(); }, [&](bool on) { list.SetMultipleSelection(on); },
         LVS_SINGLESEL, false, false},
        {"hide selection", [&] { return list.IsHideSelection(); }, [&](bool on) { list.SetHideSelection(on); },
         LVS_SHOWSELALWAYS, false, false},
    };
    for (const Switch& s : switches) {
        SCOPED_TRACE(s.name);
        // Extended switches live in the list view's extended style, the others in the window
        // style.
        auto bitIsSet = [&] {
            return s.extended ? list.HasExtendedStyle(s.bit) : list.HasStyle(s.bit);
        };
        s.set(true);
        // Setting the switch twice checks that it does not toggle.
        s.set(true);
        EXPECT_TRUE(s.get());
        EXPECT_EQ(bitIsSet(), s.bitSetMeansTrue);
        s.set(false);
        EXPECT_FALSE(s.get());
        EXPECT_EQ(bitIsSet(), !s.bitSetMeansTrue);
        // Other bits stay.
        EXPECT_EQ(list.GetViewMode(), LVS_REPORT);
    }
    // Grid lines and check boxes are both extended style bits, so clearing one must leave the
    // other set.
    list.SetGridLines(true);
    list.SetCheckBoxes(true);
    list.SetGridLines(false);
    EXPECT_TRUE(list.IsCheckBoxes());
}

TEST_F(VyListViewTest, ViewModeReplacesTheTwoModeBits)
{
    // The control's own style handling leaves error codes behind; the switch still succeeds.
    list.SetViewMode(LVS_LIST);
    EXPECT_EQ(list.GetViewMode(), LVS_LIST);
    list.SetViewMode(LVS_REPORT);
    EXPECT_EQ(list.GetViewMode(), LVS_REPORT);
    list.SetViewMode(LVS_ICON);
    EXPECT_EQ(list.GetViewMode(), LVS_ICON);
    // Arranging in icon view keeps the shared image lists style.
    list.Arrange(LVA_ALIGNLEFT);
    EXPECT_TRUE(list.HasStyle(LVS_SHAREIMAGELISTS));
}

TEST_F(VyListViewTest, HitTestOnAnItemAndOnEmptySpace)
{
    Fill({{"first"}, {"second"}});
    RECT rectangle{};
    // LVM_GETITEMRECT reads from left which part of the item to measure, so LVIR_BOUNDS goes there
    // before the call and is overwritten by the result.
    rectangle.left = LVIR_BOUNDS;
    ASSERT_TRUE(list.SendMessage(LVM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&rectangle)));
    // A point 5 pixels inside row 1's left edge, halfway down the row, hits row 1.
    VyListViewItem hit = list.HitTest(rectangle.left + 5, (rectangle.top + rectangle.bottom) / 2);
    EXPECT_EQ(hit.GetIndex(), 1);
    // A point away from both rows gives an invalid item, which IsInvalid and IsValid both report.
    VyListViewItem miss = list.HitTest(5, 280);
    EXPECT_TRUE(miss.IsInvalid());
    EXPECT_FALSE(miss.IsValid());
}

TEST_F(VyListViewTest, HeaderHitTestKinds)
{
    list.AddColumn().SetWidth(100);
    list.AddColumn().SetWidth(100);
    // Two 100-wide columns span 0 to 200, so x 150 lies in the second header.
    VyListView::HeaderHitTestResult onSecond = list.HeaderHitTest(150, 5);
    EXPECT_EQ(onSecond.kind, VyListView::HeaderHitTestResult::OnHeader);
    EXPECT_EQ(onSecond.column.GetIndex(), 1);
    // x 100 is the boundary between the two columns, so it reports the divider.
    VyListView::HeaderHitTestResult divider = list.HeaderHitTest(100, 5);
    EXPECT_EQ(divider.kind, VyListView::HeaderHitTestResult::OnDivider);
    // Past 200 there is no header, and the column handle is invalid.
    VyListView::HeaderHitTestResult nowhere = list.HeaderHitTest(300, 5);
    EXPECT_EQ(nowhere.kind, VyListView::HeaderHitTestResult::Nowhere);
    EXPECT_TRUE(nowhere.column.IsInvalid());
}

struct SortCase {
    const char* name;
    bool ascending;
    std::vector<std::string> expected;
};

void PrintTo(const SortCase& c, std::ostream* out)
{
    *out << c.name;
}

// Runs the list view fixture once for each sort direction.
class VyListViewSortTest : public VyListViewTest, public ::testing::WithParamInterface<SortCase> {
};

TEST_P(VyListViewSortTest, SortsByTheComparisonOfTheItemsData)
{
    std::vector<std::string> names = {"delta", "alpha", "charlie", "bravo"};
    Fill({{names[0]}, {names[1]}, {names[2]}, {names[3]}});
    // The callers keep pointers to their own data in the items.
    for (int i = 0; i < 4; ++i) {
        LVITEMA record{};
        record.mask = LVIF_PARAM;
        record.iItem = i;
        // Replaces the row number Fill stored with the address of the matching name. names stays
        // in scope for the whole test, so the pointers outlive the sort.
        record.lParam = reinterpret_cast<LPARAM>(&names[i]);
        list.GetItem(i).SetItem(&record);
    }
    // Sort casts each item's lParam to the given pointer type and passes it to the comparison;
    // false reverses the order.
    list.Sort<const std::string*>([](const std::string* a, const std::string* b) { return a->compare(*b); },
                                  GetParam().ascending);
    EXPECT_EQ(Column0(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Orders, VyListViewSortTest,
                         ::testing::Values(SortCase{"ascending", true, {"alpha", "bravo", "charlie", "delta"}},
                                           SortCase{"descending", false, {"delta", "charlie", "bravo", "alpha"}}),
                         [](const ::testing::TestParamInfo<SortCase>& info) { return info.param.name; });

TEST_F(VyListViewTest, ComparisonExceptionLeavesTheSortAsItWasThrown)
{
    Fill({{"b"}, {"a"}, {"c"}});
    int calls = 0;
    try {
        // The first comparison throws, and the exception passes out of SortItems to the caller.
        list.SortItems([&](LPARAM, LPARAM) -> int {
            ++calls;
            throw std::runtime_error("comparison failed");
        });
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "comparison failed");
    }
    // Later comparisons of the same sort were not asked once the first one failed.
    EXPECT_EQ(calls, 1);
    // The list still works and sorts.
    list.SortItems([](LPARAM a, LPARAM b) { return static_cast<int>(b - a); });
    // This sort compares b minus a by lParam. Rows b, a, c hold 0, 1, 2, so the descending order
    // is c, a, b.
    EXPECT_EQ(Column0(), (std::vector<std::string>{"c", "a", "b"}));
}

TEST_F(VyListViewTest, EmptyComparisonFailsWhenCalled)
{
    Fill({{"b"}, {"a"}});
    // An empty comparison or function throws std::bad_function_call once it is invoked; with two
    // rows the sort does invoke it.
    EXPECT_THROW(list.SortItems(VyListView::Comparison()), std::bad_function_call);
    EXPECT_THROW(list.RunWithoutRedraw(std::function<void()>()), std::bad_function_call);
}

TEST_F(VyListViewTest, RunWithoutRedrawRunsTheFunction)
{
    int runs = 0;
    // The function runs once, and its changes are kept.
    list.RunWithoutRedraw([&] {
        ++runs;
        list.AddItem().SetText("x");
    });
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(list.GetItemCount(), 1);
}

TEST_F(VyListViewTest, ImageListsBelongToTheCaller)
{
    // No image list is set yet, so the getters fail instead of returning an empty handle.
    ExpectFailure([&] { list.GetSmallImageList(); }, "ListView_GetImageList");
    ExpectFailure([&] { list.GetLargeImageList(); }, "ListView_GetImageList");
    // Neither list gets an image, which is why the counts checked below are 0.
    VyImageList smallList = VyImageList::Create(1, 16, ILC_COLOR32 | ILC_MASK, 8, 1);
    list.SetSmallImageList(smallList);
    EXPECT_EQ(list.GetSmallImageList().GetHandle(), smallList.GetHandle());
    VyImageList largeList = VyImageList::Create(32, 32, ILC_COLOR32 | ILC_MASK, 1, 1);
    list.SetLargeImageList(largeList);
    EXPECT_EQ(list.GetLargeImageList().GetHandle(), largeList.GetHandle());
    // The shared-image-lists style: destroying the control leaves the lists alive.
    ::DestroyWindow(list.GetHandle());
    // The image list handles still answer after the control is gone: count 0, no image 0, icon
    // height 16.
    EXPECT_EQ(smallList.GetImageCount(), 0);
    IMAGEINFO info{};
    EXPECT_FALSE(::ImageList_GetImageInfo(smallList.GetHandle(), 0, &info));
    EXPECT_EQ(::ImageList_GetImageCount(largeList.GetHandle()), 0);
    int cx = 0, cy = 0;
    EXPECT_TRUE(::ImageList_GetIconSize(smallList.GetHandle(), &cx, &cy));
    EXPECT_EQ(cy, 16);
}

TEST_F(VyListViewTest, DragImageOfAnItemAndItsDropTarget)
{
    Fill({{"first"}, {"second"}});
    // A default drag image refers to no item and no target, sits at 0,0, and calling
    // ClearDropHighlight on it is expected not to throw.
    VyListViewDragImage empty;
    EXPECT_TRUE(empty.GetItem().IsInvalid());
    EXPECT_TRUE(empty.GetDropTarget().IsInvalid());
    EXPECT_EQ(empty.GetImagePosition().x, 0);
    EXPECT_EQ(empty.GetImagePosition().y, 0);
    empty.ClearDropHighlight();

    VyListViewDragImage drag = list.GetItem(0).CreateDragImage();
    EXPECT_EQ(drag.GetItem().GetIndex(), 0);
    EXPECT_TRUE(drag.GetDropTarget().IsInvalid());
    // BeginDrag starts the drag; DragEnter and the static DragMove then move the image over the
    // list.
    drag.BeginDrag(0, 0, 0);
    EXPECT_TRUE(drag.IsDragging());
    drag.DragEnter(list, 10, 10);
    VyDragImage::DragMove(12, 30);
    VyListViewItem target = list.GetItem(1);
    target.SetDropHighlighted(true);
    drag.SetDropTarget(target);
    // Clearing the highlight turns it off on the target but keeps the target recorded.
    drag.ClearDropHighlight();
    EXPECT_FALSE(target.IsDropHighlighted());
    EXPECT_EQ(drag.GetDropTarget().GetIndex(), 1);
    drag.DragLeave();
    drag.EndDrag();
    EXPECT_FALSE(drag.IsDragging());
    // Row 9 does not exist, so creating its drag image fails.
    ExpectFailure([&] { list.GetItem(9).CreateDragImage(); }, "ListView_CreateDragImage");
}

TEST_F(VyListViewTest, EditLabelNeedsTheEditStyle)
{
    Fill({{"label"}});
    // Gives the list focus before label editing is tried.
    list.SetFocus();
    // Without LVS_EDITLABELS, starting an edit fails.
    ExpectFailure([&] { list.GetItem(0).EditLabel(); }, "ListView_EditLabel");
    list.SetEditLabels(true);
    list.GetItem(0).EditLabel();
    EXPECT_TRUE(list.GetItem(0).IsFocused());
    // The edit control opened by the list holds the item's label.
    HWND edit = reinterpret_cast<HWND>(list.SendMessage(LVM_GETEDITCONTROL, 0, 0));
    ASSERT_NE(edit, nullptr);
    char text[32] = {};
    ::GetWindowTextA(edit, text, sizeof(text));
    EXPECT_STREQ(text, "label");
    // Cancels the open edit before the test ends.
    list.SendMessage(LVM_CANCELEDITLABEL, 0, 0);
}

} // namespace
