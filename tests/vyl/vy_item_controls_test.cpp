/*
 * Tests the combo box, list box and progress bar wrappers on real child windows of the shared test
 * form. Each test builds one control through Make, fills or sets it up, and compares what the
 * wrapper returns with what the control reports back. The progress cases come from a table of
 * values, so each value runs as its own named test.
 */
#include "vy_gtest.h"
#include "vy_control_test_support.h"

#include "vyl/vy_item_controls.h"

#include <string>


namespace {

class VyItemControlsTest : public VyWindowTest::SharedFormTest {
protected:
    // Creates the control as a child of the fixture's form with the given id, then sizes it to 200
    // by 150. Each test passes its own id.
    template <class Control>
    void Make(Control& control, int id)
    {
        control.CreateWith(VyWindow::CreateParameter(form, id));
        control.SetPositionSize(0, 0, 200, 150);
    }
};

using DropDownList = VyWindowWithStyle<VyComboBox, CBS_DROPDOWNLIST | WS_VSCROLL>;
using MultipleList = VyWindowWithStyle<VyListBox, LBS_EXTENDEDSEL>;

TEST_F(VyItemControlsTest, ComboBoxItemsTextsAndSelection)
{
    DropDownList combo;
    Make(combo, 1);
    // The expected style is the tab stop bit plus exactly the bits the alias adds, so no other
    // default bit may be present.
    EXPECT_EQ(combo.GetStyle(), static_cast<DWORD>(WS_TABSTOP | CBS_DROPDOWNLIST | WS_VSCROLL));
    EXPECT_EQ(combo.AddString("alpha"), 0);
    EXPECT_EQ(combo.AddString("beta"), 1);
    EXPECT_EQ(combo.InsertString(1, "between"), 1);
    EXPECT_EQ(combo.GetCount(), 3);
    EXPECT_EQ(combo.GetTextLength(1), 7);
    EXPECT_EQ(combo.GetText(1), "between");
    // An index past the three items reads as empty text, while the length query reports CB_ERR.
    EXPECT_EQ(combo.GetText(7), "");
    EXPECT_EQ(combo.GetTextLength(7), CB_ERR);
    // A start of -1 searches from the top, so the prefix "be" first matches "between" at 1.
    // Starting at 1 skips that item and finds "beta" at 2.
    EXPECT_EQ(combo.FindString(-1, "be"), 1);
    EXPECT_EQ(combo.FindString(1, "be"), 2);

    EXPECT_EQ(combo.GetSelectedIndex(), -1);
    EXPECT_EQ(combo.GetSelectedText(), "");
    combo.SetSelectedIndex(2);
    EXPECT_EQ(combo.GetSelectedText(), "beta");
    combo.SetSelectedIndex(-1);
    EXPECT_EQ(combo.GetSelectedIndex(), -1);

    // DeleteString returns the number of items left: 3 minus 1 gives 2.
    EXPECT_EQ(combo.DeleteString(0), 2);
    combo.Clear();
    EXPECT_EQ(combo.GetCount(), 0);
}

TEST_F(VyItemControlsTest, ComboBoxSelectStringSearchesAfterTheFirstItem)
{
    DropDownList combo;
    Make(combo, 2);
    combo.AddString("same");
    combo.AddString("other");
    combo.AddString("same");
    // "same" sits at both 0 and 2, yet 2 is selected, because the search begins after item 0.
    combo.SelectString("same");
    EXPECT_EQ(combo.GetSelectedIndex(), 2);
    combo.SelectString("other");
    EXPECT_EQ(combo.GetSelectedIndex(), 1);
    // Wrapping around reaches item 0.
    combo.Clear();
    combo.AddString("first");
    combo.AddString("second");
    combo.SelectString("first");
    EXPECT_EQ(combo.GetSelectedIndex(), 0);
    // A failed search clears the selection rather than keeping "first".
    combo.SelectString("missing");
    EXPECT_EQ(combo.GetSelectedIndex(), -1);
    EXPECT_EQ(combo.GetSelectedText(), "");
}

TEST_F(VyItemControlsTest, ListBoxItemsTextsAndSingleSelection)
{
    VyListBox list;
    Make(list, 3);
    EXPECT_EQ(list.GetStyle(), static_cast<DWORD>(WS_TABSTOP | LBS_NOTIFY));
    EXPECT_EQ(list.AddString("english.dll"), 0);
    EXPECT_EQ(list.AddString("japanese.dll"), 1);
    EXPECT_EQ(list.InsertString(0, "deutsch.dll"), 0);
    EXPECT_EQ(list.GetCount(), 3);
    EXPECT_EQ(list.GetText(2), "japanese.dll");
    EXPECT_EQ(list.GetTextLength(2), 12);
    EXPECT_EQ(list.GetText(-1), "");
    // The insert of "deutsch.dll" at 0 has moved "english.dll" to index 1.
    EXPECT_EQ(list.FindString(-1, "eng"), 1);
    EXPECT_EQ(list.GetSelectedText(), "");
    list.SetSelectedIndex(1);
    EXPECT_EQ(list.GetSelectedIndex(), 1);
    EXPECT_EQ(list.GetSelectedText(), "english.dll");
    EXPECT_TRUE(list.IsSelected(1));
    list.ClearSelection();
    // With nothing selected, a single-selection list answers LB_ERR.
    EXPECT_EQ(list.GetSelectedIndex(), LB_ERR);
    EXPECT_EQ(list.GetSelectedText(), "");
    list.SetItemHeight(21);
    EXPECT_EQ(list.GetItemHeight(), 21);
    EXPECT_EQ(list.DeleteString(0), 2);
    list.Clear();
    EXPECT_EQ(list.GetCount(), 0);
}

TEST_F(VyItemControlsTest, ListBoxMultipleSelection)
{
    MultipleList list;
    Make(list, 4);
    for (const char* text : {"a", "b", "c", "d"}) {
        list.AddString(text);
    }
    // Extended selection lets several items be selected at once. Deselecting 3 leaves 0 and 2, so
    // the count is 2.
    list.Select(0);
    list.Select(2);
    list.Select(3);
    list.Deselect(3);
    EXPECT_EQ(list.GetSelectedCount(), 2);
    EXPECT_TRUE(list.IsSelected(2));
    EXPECT_FALSE(list.IsSelected(3));
}

TEST_F(VyItemControlsTest, ListBoxEnableRedrawDoesNotRepaintByItself)
{
    VyListBox list;
    Make(list, 5);
    list.Show();
    list.AddString("x");
    // The predicate never holds, so this only pumps messages until the limit runs out, which lets
    // the pending paint run.
    VyWindowTest::PumpUntil([] { return false; }, 100);
    ::ValidateRect(list.GetHandle(), nullptr);
    // Nothing changed while redrawing was off: switching it on again invalidates nothing.
    list.DisableRedraw();
    list.EnableRedraw();
    RECT update{};
    EXPECT_FALSE(::GetUpdateRect(list.GetHandle(), &update, FALSE));
    list.DisableRedraw();
    // Adding an item while redraw is off still changes the contents; the count checks that the
    // item arrived.
    list.AddString("y");
    list.EnableRedraw();
    EXPECT_EQ(list.GetCount(), 2);
}

struct ProgressCase {
    const char* name;
    int value;
    int expected;
};

// Lets gtest show a case by its name in test output.
void PrintTo(const ProgressCase& c, std::ostream* out)
{
    *out << c.name;
}

class VyProgressValueTest : public VyItemControlsTest, public ::testing::WithParamInterface<ProgressCase> {
};

TEST_P(VyProgressValueTest, RangeAndPositionKeepTheirLow16Bits)
{
    VyProgress progress;
    Make(progress, 6);
    progress.SetRange(GetParam().value);
    EXPECT_EQ(progress.GetRangeMaximum(), GetParam().expected);
    progress.SetPosition(GetParam().value);
    EXPECT_EQ(progress.GetPosition(), GetParam().expected);
}

// Values wider than 16 bits wrap: 70000 minus 65536 gives 4464, and 65536 itself gives 0. 65535 is
// the largest value kept whole.
INSTANTIATE_TEST_SUITE_P(Values, VyProgressValueTest,
                         ::testing::Values(ProgressCase{"small", 100, 100}, ProgressCase{"wide", 70000, 4464},
                                           ProgressCase{"sixteen_bits", 65535, 65535},
                                           ProgressCase{"exactly_65536", 65536, 0}),
                         [](const ::testing::TestParamInfo<ProgressCase>& info) { return info.param.name; });

TEST_F(VyItemControlsTest, ProgressStepsAndDeltas)
{
    VyProgress progress;
    Make(progress, 7);
    progress.SetRange(1000);
    // SetPosition, DeltaPosition and StepIt each return the position before the change. Here
    // DeltaPosition(50) moves the bar from 100 to 150 and returns 100.
    EXPECT_EQ(progress.SetPosition(100), 0);
    EXPECT_EQ(progress.DeltaPosition(50), 100);
    EXPECT_EQ(progress.GetPosition(), 150);
    // SetStep returns the previous step, 10 on a new control. StepIt then adds 25 to 150, giving
    // 175.
    EXPECT_EQ(progress.SetStep(25), 10);
    EXPECT_EQ(progress.StepIt(), 150);
    EXPECT_EQ(progress.GetPosition(), 175);
}

} // namespace
