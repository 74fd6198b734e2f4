// Dialogs size their controls to their texts: the rectangles given are the least a control gets.
#include "vy_gtest.h"
#include "tests/support/vy_text_fit_check.h"
#include "vyl/vy_window_test_support.h"

#include "vyl/vy_control.h"
#include "vyl/vy_dialog.h"
#include "vyl/vy_list_view.h"
#include "vyl/vy_text_fit.h"

#include <functional>
#include <ostream>
#include <string>

// Rectangles compared and printed by the tests.
inline bool operator==(const RECT& a, const RECT& b)
{
    // Compares field by field so EXPECT_EQ can compare RECTs. It is defined at global scope like
    // RECT, so argument-dependent lookup finds it and PrintTo.
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

inline void PrintTo(const RECT& r, std::ostream* out)
{
    *out << "{" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << "}";
}

namespace {

using RadioButton = VyWindowWithStyle<VyButtonWithCheck, BS_AUTORADIOBUTTON>;
using GroupBox = VyWindowWithStyle<VyPushButton, BS_GROUPBOX>;
using ReportList = VyWindowWithStyle<VyListView, LVS_REPORT>;

// Wider than any rectangle it is given below, so every control holding it has to grow.
const char* const LongText = "A text far longer than the rectangle its control was given";

// A modeless dialog whose controls are made by build when the dialog is created. build must be set
// before ShowDialog, because calling an empty std::function throws std::bad_function_call.
class FitDialog : public VyDialogModeless {
public:
    std::function<void(FitDialog&)> build;
    bool Created() override
    {
        build(*this);
        return true;
    }
};

RECT PlaceOf(const VyWindow& control)
{
    // The control's rectangle is taken relative to its parent, the dialog, so expectations are in
    // dialog client coordinates.
    return VyTest::PlaceIn(::GetParent(control.GetHandle()), control.GetHandle());
}

class VyTextFitTest : public ::testing::Test {
protected:
    // Common controls are initialized before any list view is created. The owner is a 300 by 200
    // top-level panel placed at 20, 20.
    void SetUp() override
    {
        VyWindow::InitializeCommonControls();
        owner_.CreateTopLevel();
        owner_.SetPositionSize(20, 20, 300, 200);
    }
    void TearDown() override
    {
        // EndDialog runs only when a dialog handle exists, since a test that fails before showing
        // leaves none. The owner is destroyed last.
        if (dialog_.GetHandle()) {
            dialog_.EndDialog(0);
        }
        ::DestroyWindow(owner_.GetHandle());
    }
    // Shows the dialog, built at a client size of 300 by 200; what the user reads of it.
    std::string Show(const std::function<void(FitDialog&)>& build)
    {
        // The client size is set before the test places its controls, so their margins count
        // against 300 by 200.
        dialog_.build = [build](FitDialog& dialog) {
            dialog.SetClientSize(300, 200, false);
            build(dialog);
        };
        dialog_.ShowDialog(owner_);
        dialog_.Show();
        // The predicate never holds, so messages are pumped up to the full limit. This lets the
        // fitting and painting run before the screenshot and checks.
        VyWindowTest::PumpUntil([] { return false; }, 100);
        // The screenshot is named after the current test and saved in the test binary directory
        // for inspection.
        VyScreenshot::SaveWindow(dialog_.GetHandle(),
                                 std::string(VY_TEST_BINARY_DIR) + "/vy_text_fit_" +
                                     ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".png");
        // The report has one line per cut text, then one per overlap. An empty report means no
        // text was found cut and no controls overlap.
        std::string report;
        for (const std::string& line : VyTest::FindCutTexts(dialog_.GetHandle())) {
            report += line + "\n";
        }
        for (const std::string& line : VyTest::FindOverlaps(dialog_.GetHandle())) {
            report += line + "\n";
        }
        return report;
    }
    static void Place(VyWindow& control, FitDialog& dialog, int x, int y, int width, int height,
                      const std::string& text, int id = 0)
    {
        // The control is created with the given id, then sized, given its text and shown, in that
        // order.
        control.CreateWith(VyWindow::CreateParameter(&dialog, id));
        control.SetPositionSize(x, y, width, height);
        control.SetText(text);
        control.Show();
    }

    VyWindowTest::TopPanel owner_;
    FitDialog dialog_;
};

TEST_F(VyTextFitTest, ALabelGrowsToItsTextAndTheEditOnItsRightMovesAlong)
{
    VyLabel label;
    VyEdit edit;
    VyPushButton below;
    EXPECT_EQ("", Show([&](FitDialog& dialog) {
                  Place(label, dialog, 8, 10, 60, 16, LongText);
                  Place(edit, dialog, 64, 8, 80, 20, "");
                  Place(below, dialog, 8, 40, 60, 24, "OK");
              }));
    const RECT labelPlace = PlaceOf(label);
    const RECT editPlace = PlaceOf(edit);
    EXPECT_EQ(8, labelPlace.left);
    EXPECT_GT(labelPlace.right, 68);
    // The edit starts Gap after the label's grown right edge and keeps its width of 80 and its top
    // of 8.
    EXPECT_EQ(labelPlace.right + VyTextFit::Gap, editPlace.left);
    EXPECT_EQ(80, editPlace.right - editPlace.left);
    EXPECT_EQ(8, editPlace.top);
    // Not in the label's row: it stays.
    EXPECT_EQ((RECT{8, 40, 68, 64}), PlaceOf(below));
    // The dialog grows to hold the edit with the margin its controls had.
    EXPECT_EQ(300 - 144 + editPlace.right, dialog_.GetClientWidth());
    EXPECT_EQ(200, dialog_.GetClientHeight());
}

TEST_F(VyTextFitTest, AGroupBoxGrowsAroundItsButtonAndWhatLiesRightOfItMovesAlong)
{
    RadioButton first;
    RadioButton second;
    GroupBox group;
    VyPushButton right;
    EXPECT_EQ("", Show([&](FitDialog& dialog) {
                  Place(first, dialog, 16, 24, 100, 16, "One");
                  Place(second, dialog, 16, 44, 100, 16, LongText);
                  Place(group, dialog, 8, 8, 120, 60, "Kind");
                  Place(right, dialog, 140, 20, 60, 24, "Go");
              }));
    const RECT secondPlace = PlaceOf(second);
    const RECT groupPlace = PlaceOf(group);
    // The long text widens the second radio button past its old right edge of 116. The first
    // button keeps its rectangle.
    EXPECT_GT(secondPlace.right, 116);
    EXPECT_EQ((RECT{16, 24, 116, 40}), PlaceOf(first));
    // The group box still encloses the grown button with at least 4 pixels to spare. The button to
    // its right moves to group right + Gap and stays in its row.
    EXPECT_LE(secondPlace.right, groupPlace.right - 4);
    EXPECT_EQ(8, groupPlace.left);
    EXPECT_EQ(groupPlace.right + VyTextFit::Gap, PlaceOf(right).left);
    EXPECT_EQ(20, PlaceOf(right).top);
}

TEST_F(VyTextFitTest, ALabelEndsWhereTheControlsOverItsBlankPartStart)
{
    VyLabel top;
    VyLabel next;
    VyPushButton button;
    EXPECT_EQ("", Show([&](FitDialog& dialog) {
                  Place(top, dialog, 8, 8, 200, 24, "Short");
                  Place(next, dialog, 8, 24, 100, 20, "Next");
                  Place(button, dialog, 150, 8, 60, 16, "X");
              }));
    // The button at x 150 covers the label's blank right part, so the label ends Gap before 150.
    // Its bottom drops from 32 to 24, where the next label starts. The other controls keep their
    // places, and the dialog keeps its width.
    EXPECT_EQ((RECT{8, 8, 150 - VyTextFit::Gap, 24}), PlaceOf(top));
    EXPECT_EQ((RECT{8, 24, 108, 44}), PlaceOf(next));
    EXPECT_EQ((RECT{150, 8, 210, 24}), PlaceOf(button));
    EXPECT_EQ(300, dialog_.GetClientWidth());
}

TEST_F(VyTextFitTest, AColumnGrowsToItsHeadingAndTheListToItsColumns)
{
    ReportList list;
    EXPECT_EQ("", Show([&](FitDialog& dialog) {
                  list.CreateWith(VyWindow::CreateParameter(&dialog));
                  list.SetPositionSize(4, 4, 292, 192);
                  for (const char* heading : {"Name", LongText}) {
                      VyListViewColumn column = list.AddColumn();
                      column.SetText(heading);
                      column.SetWidth(120);
                  }
                  list.Show();
              }));
    // Name fits in 120 and keeps that width. Only the long heading's column widens, and the list
    // grows to at least the sum of both column widths.
    EXPECT_EQ(120, list.GetColumn(0).GetWidth());
    const int second = list.GetColumn(1).GetWidth();
    EXPECT_GT(second, 120);
    EXPECT_GE(PlaceOf(list).right - PlaceOf(list).left, 120 + second);
}

TEST_F(VyTextFitTest, AResizableLayoutIsFittedAgainAfterEachSizeAndKeepsTheWidthItGrewTo)
{
    VyPushButton left;
    VyPushButton right;
    std::string report = Show([&](FitDialog& dialog) {
        left.CreateWith(VyWindow::CreateParameter(&dialog));
        right.CreateWith(VyWindow::CreateParameter(&dialog));
        left.SetText(LongText);
        right.SetText("Right");
        dialog.RegisterWMSize(
            [&](int, int width, int) {
                // The buttons split the width in halves. The right button ends at 2 * (width / 2)
                // - 8, so at width 200 the left one spans 8 to 96 and the right one 104 to 192.
                left.SetPositionSize(8, 8, width / 2 - 12, 24);
                right.SetPositionSize(width / 2 + 4, 8, width / 2 - 12, 24);
                return VyWindow::WMResult::Handled(0);
            },
            false);
        dialog.SetClientSize(200, 100, false);
        left.Show();
        right.Show();
    });
    EXPECT_EQ("", report);
    // The outer window width after fitting, which is the width the layout grew to.
    const int grown = dialog_.GetWidth();
    EXPECT_GT(dialog_.GetClientWidth(), 200);
    // The right button still ends within the 8-pixel right margin, give or take one pixel.
    EXPECT_LE(PlaceOf(right).right, dialog_.GetClientWidth() - 8 + 1);
    // The user makes it wider, then tries to make it narrower than it grew to.
    dialog_.SetSize(grown + 100, dialog_.GetHeight());
    // The immediately called lambda gathers only the cut-text lines, without the overlap check.
    EXPECT_EQ("", [&] {
        std::string cut;
        for (const std::string& line : VyTest::FindCutTexts(dialog_.GetHandle())) {
            cut += line + "\n";
        }
        return cut;
    }());
    // limits is zero-filled and then filled by the dialog. The minimum tracking width must equal
    // the grown width, so the dialog cannot be dragged narrower than that.
    MINMAXINFO limits{};
    dialog_.SendMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
    EXPECT_EQ(grown, limits.ptMinTrackSize.x);
}

} // namespace
