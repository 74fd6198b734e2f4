/*
 * Drives the dialog that lets a user choose which #IF blocks of a chart's random statements to
 * force while the chart is parsed, through what is on the screen. ParseAsking writes the chart to
 * a file and parses it on a worker thread; the parser's statements-built callback calls the
 * prompt, whose dialog runs on that worker while the information box comes up on the owner's
 * thread. A User on a third thread finds both windows, ticks tree rows and presses buttons, while
 * the test thread pumps messages until worker and user are done. Each test then checks the rows
 * and ticks it saw, the evaluation modes left in the #IF blocks, the seconds returned and the
 * ARTIST header of the chart.
 */
#include "vy_gtest.h"
#include "tests/support/vy_real_input.h"
#include "tests/support/vy_text_fit_check.h"
#include "tests/support/vy_window_probe.h"
#include "tests/support/vy_unique_name.h"
#include "core/conversion_fixture.h"
#include "vyl/vy_screenshot.h"
#include "vyl/vy_window_test_support.h"

#include "base/parser.h"
#include "common/string_table.h"
#include "dialogs/random_statement_dialog.h"
#include "vyl/vy_exception.h"
#include "vyl/vy_thread.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using VELKARO::RandomStatementDialog;
using VELKARO::RandomStatementPrompt;
namespace Parser = VELKARO::BL::Parser;

namespace {

using VyTest::WaitUntil;
using VyTest::TextOf;

// The dialog's button ids, used both to find the buttons with GetDlgItem and as the command id in
// the WM_COMMAND messages that stand in for clicks.
const int CheckId = RandomStatementDialog::CheckButtonId;
const int OkId = RandomStatementDialog::OKButtonId;

// ---- what the user sees: windows of this process on the screen ----

// The visible dialog of the thread with this caption; null when none came up in time.
HWND WaitForDialog(DWORD thread, const std::string& caption, DWORD milliseconds = 10000)
{
    // Only the exact caption is compared, and callers take it from the same string table the
    // dialog uses, so a lookup follows whichever language DLL is loaded.
    HWND found = VyTest::WaitForThreadDialog(thread, [&](HWND window) { return TextOf(window) == caption; }, milliseconds);
    if (found) {
        ::Sleep(150); // let it finish its start-up and paint
    }
    return found;
}

// One tree item as read: depth 0 for a root item and one more for each level below it, with the
// handle kept so a click can be aimed at the item later.
struct Row {
    int depth;
    std::string text;
    bool checked;
    HTREEITEM item;
};

// Walks the siblings starting at first and, before moving to the next sibling, all of each one's
// children, so rows come in the order the fully opened tree shows them; a text longer than 511
// characters is cut by the buffer.
void ReadRows(HWND tree, HTREEITEM first, int depth, std::vector<Row>& rows)
{
    for (HTREEITEM item = first; item;
         item = reinterpret_cast<HTREEITEM>(::SendMessageA(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item)))) {
        char text[512] = {};
        TVITEMA data{};
        data.mask = TVIF_TEXT | TVIF_STATE;
        data.hItem = item;
        data.stateMask = TVIS_STATEIMAGEMASK;
        data.pszText = text;
        data.cchTextMax = sizeof(text);
        ::SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&data));
        // With tree-view check boxes, state image 2 is the ticked box and 1 the empty one, so any
        // other state counts as not ticked.
        rows.push_back({depth, text, (data.state & TVIS_STATEIMAGEMASK) == INDEXTOSTATEIMAGEMASK(2), item});
        ReadRows(tree,
                 reinterpret_cast<HTREEITEM>(::SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(item))),
                 depth + 1, rows);
    }
}

std::vector<Row> ReadTree(HWND tree)
{
    std::vector<Row> rows;
    // An empty tree has no root item, so the walk gets null and the result is empty.
    ReadRows(tree, reinterpret_cast<HTREEITEM>(::SendMessageA(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0)), 0, rows);
    return rows;
}

// The rows' check marks as a string, one character per row: "x" ticked, "." not.
std::string Ticks(HWND tree)
{
    // For a chart row followed by four statements with only the chart ticked, the result is
    // "x....".
    std::string ticks;
    for (const Row& row : ReadTree(tree)) {
        ticks += row.checked ? 'x' : '.';
    }
    return ticks;
}

// One user at the screen during one parse: the information box comes up on the owner's
// thread, the random-statement dialog on the worker's.
class User {
public:
    // Two thread ids because the information box and the dialog belong to different threads and
    // each is looked up among its own thread's windows.
    User(DWORD ownerThread, DWORD dialogThread) : ownerThread_(ownerThread), dialogThread_(dialogThread) {}

    // Reads and dismisses the information box; false when it did not come up.
    bool AnswerInformationBox()
    {
        // Waits up to the default ten seconds, then keeps the message from the box's child with id
        // 0xFFFF for the test to compare.
        HWND box = WaitForDialog(ownerThread_, VELKARO::StringTable::Convert::MBInfoRandomDialogCaption.GetString());
        if (!box) {
            return false;
        }
        boxText = TextOf(::GetDlgItem(box, 0xFFFF));
        // The ticks are read only when FindDialog was called first; otherwise the field stays
        // empty.
        ticksWhileBoxShown = dialog_ ? Ticks(Tree()) : "";
        ::PostMessageA(box, WM_COMMAND, IDOK, 0);
        // Waiting until the box is destroyed keeps a later lookup from finding the same box again.
        WaitUntil([box] { return !::IsWindow(box); });
        return true;
    }
    // Whether the information box comes up again within the time.
    bool InformationBoxAgain(DWORD milliseconds)
    {
        // Any visible dialog of the owner thread with that caption within the time counts as a
        // second box.
        return WaitForDialog(ownerThread_, VELKARO::StringTable::Convert::MBInfoRandomDialogCaption.GetString(),
                             milliseconds) != nullptr;
    }
    HWND FindDialog()
    {
        // The first dialog found is kept and returned from then on without checking that it still
        // exists.
        if (!dialog_) {
            dialog_ = WaitForDialog(dialogThread_, VELKARO::StringTable::Random::Title.GetString());
        }
        return dialog_;
    }
    HWND Dialog() const { return dialog_; }
    // The first child of the dialog with the tree-view class.
    HWND Tree() const { return ::FindWindowExA(dialog_, nullptr, "SysTreeView32", nullptr); }
    std::vector<Row> Rows() const { return ReadTree(Tree()); }

    // A click on the item's check box, as the mouse gives it; waits for the mark to change.
    void ClickCheckBox(int row)
    {
        // at() throws when the row does not exist, which ends the user's steps instead of clicking
        // a wrong place.
        Row target = Rows().at(row);
        // The user opens the branch that holds the item first.
        ::SendMessageA(Tree(), TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(target.item));
        RECT rectangle{};
        *reinterpret_cast<HTREEITEM*>(&rectangle) = target.item;
        ::SendMessageA(Tree(), TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&rectangle));
        // The state image sits just left of the text.
        LPARAM point = MAKELPARAM(rectangle.left - 8, (rectangle.top + rectangle.bottom) / 2);
        ::PostMessageA(Tree(), WM_LBUTTONDOWN, MK_LBUTTON, point);
        ::PostMessageA(Tree(), WM_LBUTTONUP, 0, point);
        // Compares with the mark read before the click, so it waits for a change in either
        // direction.
        WaitUntil([&] { return Rows().at(row).checked != target.checked; });
    }
    // Clicks only rows whose mark differs, reading the tree afresh for each row so a mark changed
    // by an earlier click is seen; from "x...." a wanted "x..x." clicks row 3 alone, and rows past
    // the string's end are left as they are.
    void SetTicks(const std::string& wanted)
    {
        for (size_t row = 0; row < wanted.size(); ++row) {
            if (Rows().at(row).checked != (wanted[row] == 'x')) {
                ClickCheckBox(static_cast<int>(row));
            }
        }
    }
    // Posted as the button's BN_CLICKED notice, so it returns at once even when the command ends
    // the dialog; PressAndWait sends the same message instead and returns only after the dialog's
    // procedure has handled it.
    void Press(int id)
    {
        ::PostMessageA(dialog_, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(dialog_, id)));
    }
    // Sends the button's click and waits for the dialog to have handled it.
    void PressAndWait(int id)
    {
        ::SendMessageA(dialog_, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(dialog_, id)));
    }
    // WM_CLOSE is the way the tests leave the dialog without an answer.
    void Close() { ::PostMessageA(dialog_, WM_CLOSE, 0, 0); }
    // The dialog is kept topmost only for the picture and given 300 ms to repaint, and a zero
    // result from SaveWindow fails the test.
    void Screenshot(const std::string& name)
    {
        // Without a window manager nothing keeps the owned dialog above its owner.
        ::SetWindowPos(dialog_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        ::Sleep(300);
        std::string path = std::string(VY_TEST_BINARY_DIR) + "/" + name;
        EXPECT_GT(VyScreenshot::SaveWindow(dialog_, path), 0u) << path;
        ::SetWindowPos(dialog_, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    }
    // Whatever is still open goes, so that no test waits on a window.
    void CloseWhatIsLeft()
    {
        // Each round looks once, without waiting, for the box and the dialog, answers what it
        // finds and stops as soon as neither is there; at most 50 rounds of 100 ms.
        for (int round = 0; round < 50; ++round) {
            HWND box = WaitForDialog(ownerThread_, VELKARO::StringTable::Convert::MBInfoRandomDialogCaption.GetString(), 0);
            HWND dialog = WaitForDialog(dialogThread_, VELKARO::StringTable::Random::Title.GetString(), 0);
            if (!box && !dialog) {
                return;
            }
            if (box) {
                ::PostMessageA(box, WM_COMMAND, IDOK, 0);
            }
            if (dialog) {
                ::PostMessageA(dialog, WM_CLOSE, 0, 0);
            }
            ::Sleep(100);
        }
    }

    // Filled by AnswerInformationBox and read by the test after the user's steps.
    std::string boxText;
    std::string ticksWhileBoxShown;

private:
    DWORD ownerThread_;
    DWORD dialogThread_;
    // Null until FindDialog finds the dialog; Tree, Press, Close and Screenshot all act on it.
    HWND dialog_ = nullptr;
};

// Collects the mode of every #IF block in source order, looking inside #IF blocks for nested ones;
// for an #IF 1 holding an #IF 2, the outer mode comes first.
void CollectModes(const Parser::Block& block, std::vector<int>& modes)
{
    for (const auto& statement : block.statements) {
        if (auto* ifBlock = dynamic_cast<const Parser::IfBlock*>(statement.get())) {
            modes.push_back(ifBlock->evaluation_type);
            CollectModes(*ifBlock, modes);
        }
    }
}

// seconds stays -1 when the prompt was never asked, and failure stays empty when parsing threw
// nothing.
struct Parsed {
    std::shared_ptr<VELKARO::BL::BmsData> chart;
    double seconds = -1.0;
    // The evaluation modes of the #IF blocks in source order, as the parser evaluates them.
    std::vector<int> modes;
    std::string failure;
};

// Two #IF blocks of one #RANDOM 2, each setting the artist.
const char* const TwoBranches =
    "#TITLE base\n"
    "#RANDOM 2\n"
    "#IF 1\n"
    "#ARTIST one\n"
    "#ENDIF\n"
    "#IF 2\n"
    "#ARTIST two\n"
    "#ENDIF\n"
    "#ENDRANDOM\n";

// One owner window and one prompt serve every test of the suite; each parse writes its own
// numbered chart file into a folder unique to this process.
class RandomStatementDialogTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        VyWindow::InitializeCommonControls();
        // English texts are what the string-table comparisons below expect; the Japanese suite
        // loads its DLL after this setup.
        VELKARO::StringTable::LoadLanguageDll("english.dll");
        owner = new VyWindowTest::TopPanel();
        owner->CreateTopLevel();
        owner->SetText("Conversion");
        owner->SetPositionSize(100, 100, 400, 300);
        owner->Show();
        prompt = new RandomStatementPrompt();
        prompt->Attach(*owner);
        folder = VyTest::MakeTempDirectory("random-dialog-" + VyTest::ProcessUniqueSuffix());
    }
    static void TearDownTestSuite()
    {
        ::DestroyWindow(owner->GetHandle());
        delete owner;
        delete prompt;
        // Drops the loaded language library after the windows that used it are gone.
        VELKARO::StringTable::LanguageLibrary.reset();
    }

    // Parses the chart on a worker thread whose parser asks through the prompt, while the user
    // acts from a thread of its own; this thread answers the owner's messages meanwhile.
    static Parsed ParseAsking(const std::string& text, const std::function<void(User&)>& act, bool nesting = false)
    {
        // The counter is bumped before use, so after a parse charts holds the number in that
        // parse's file name, as the tree-reading test relies on.
        const std::string path = folder + "\\chart" + std::to_string(++charts) + ".bms";
        VyTest::WriteBytes(path, text);
        Parsed parsed;
        // The dialog comes up on the worker thread, so the user needs that thread's id before it
        // can look for the dialog; the wait below holds until the worker has stored it.
        std::atomic<DWORD> dialogThread{0};
        VyFunctionThread worker([&] {
            dialogThread = ::GetCurrentThreadId();
            try {
                Parser::Parser parser;
                parser.not_nesting_if_statement = !nesting;
                // Modes are collected after the prompt has returned, so they show what the dialog
                // set in the #IF blocks before the parser goes on to evaluate them.
                parser.callbacks.statements_built_callback = [&](Parser::Parser& running) {
                    parsed.seconds = prompt->Ask(path, running.work_data->root_block);
                    CollectModes(running.work_data->root_block, parsed.modes);
                };
                parsed.chart = parser.Parse(path);
            } catch (const VyException& e) {
                parsed.failure = e.Dump();
            } catch (const std::exception& e) {
                parsed.failure = e.what();
            }
        });
        worker.Start();
        WaitUntil([&] { return dialogThread != 0; });
        // The owner window was created on this thread, so its information box comes up here and is
        // shown only while this thread pumps below.
        const DWORD ownerThread = ::GetCurrentThreadId();
        VyFunctionThread user([&] {
            User person(ownerThread, dialogThread);
            act(person);
            // Runs after act even when an ASSERT inside it returned early, so no window is left
            // for the worker or this thread to wait on.
            person.CloseWhatIsLeft();
        });
        user.Start();
        // Pumping is needed because the information box belongs to this thread; the wait ends
        // after at most a minute.
        EXPECT_TRUE(VyWindowTest::PumpUntil([&] { return worker.IsFinished() && user.IsFinished(); }, 60000));
        user.Wait();
        worker.Wait();
        EXPECT_EQ(parsed.failure, "");
        return parsed;
    }

    // Empty when the parse produced no chart or the chart has no ARTIST header.
    static std::string Artist(const Parsed& parsed)
    {
        if (!parsed.chart || parsed.chart->headers.count("ARTIST") == 0) {
            return "";
        }
        return parsed.chart->headers.at("ARTIST");
    }

    static inline VyWindowTest::TopPanel* owner = nullptr;
    static inline RandomStatementPrompt* prompt = nullptr;
    static inline std::string folder;
    static inline int charts = 0;
};

// An item is "line : #KIND value"; an #IF block also gives the line of its #ENDIF, and statements
// that get no row return false and leave the text empty.
TEST(RandomStatementItemText, EachStatementKindAndTheLeftOutOnes)
{
    auto line = [](int number) {
        auto raw = std::make_shared<Parser::RawLine>();
        raw->number = number;
        return raw;
    };
    Parser::RootBlock root;
    Parser::IfBlock ifBlock(line(12), &root, 3);
    ifBlock.end_line = line(40);
    struct Case {
        const Parser::Statement* statement;
        bool shown;
        std::string text;
    };
    Parser::GenerateRandom random(line(7), 5);
    Parser::SetRandom setRandom(line(8), 2);
    Parser::EndRandom endRandom(line(99));
    Parser::Header header(line(1), "TITLE", "x");
    Parser::Channel channel(line(2), 1, VELKARO::BL::Word(), VELKARO::BL::Channel(VELKARO::BL::Word()));
    for (const Case& c : {Case{&ifBlock, true, "12 : #IF 3  \x81\x60  40 : #ENDIF"},
                          Case{&random, true, "7 : #RANDOM 5"}, Case{&setRandom, true, "8 : #SETRANDOM 2"},
                          Case{&endRandom, true, "99 : #ENDRANDOM"}, Case{&header, false, ""},
                          Case{&channel, false, ""}}) {
        SCOPED_TRACE(c.text);
        std::string text = "left over";
        EXPECT_EQ(RandomStatementDialog::MakeItemText(*c.statement, text), c.shown);
        EXPECT_EQ(text, c.text);
    }
}

// Random statements without any #IF give false; one #IF block in the root makes it true.
TEST(RandomStatementItemText, OnlyATopLevelIfBlockCalls)
{
    Parser::RootBlock root;
    EXPECT_FALSE(RandomStatementDialog::HasIfBlock(root));
    root.statements.push_back(std::make_shared<Parser::GenerateRandom>(nullptr, 2));
    root.statements.push_back(std::make_shared<Parser::EndRandom>(nullptr));
    EXPECT_FALSE(RandomStatementDialog::HasIfBlock(root));
    root.statements.push_back(std::make_shared<Parser::IfBlock>(nullptr, &root, 1));
    EXPECT_TRUE(RandomStatementDialog::HasIfBlock(root));
}

// While the dialog shows, the owner must be disabled and the tree hold the chart path at depth 0
// and one row per random statement at depth 1; afterwards the owner is enabled again.
TEST_F(RandomStatementDialogTest, ShowsTheStatementsAsATreeAndGreetsOnce)
{
    std::vector<Row> rows;
    std::string title, checkText, okText;
    DWORD style = 0, exStyle = 0, treeStyle = 0;
    bool ownerEnabled = true;
    Parsed parsed = ParseAsking(TwoBranches, [&](User& user) {
        ASSERT_TRUE(user.FindDialog());
        ASSERT_TRUE(user.AnswerInformationBox());
        ownerEnabled = ::IsWindowEnabled(owner->GetHandle()) != FALSE;
        rows = user.Rows();
        title = TextOf(user.Dialog());
        checkText = TextOf(::GetDlgItem(user.Dialog(), CheckId));
        okText = TextOf(::GetDlgItem(user.Dialog(), OkId));
        style = static_cast<DWORD>(::GetWindowLongA(user.Dialog(), GWL_STYLE));
        exStyle = static_cast<DWORD>(::GetWindowLongA(user.Dialog(), GWL_EXSTYLE));
        treeStyle = static_cast<DWORD>(::GetWindowLongA(user.Tree(), GWL_STYLE));
        user.Screenshot("random_statement_dialog.png");
        user.PressAndWait(OkId);
    });
    EXPECT_EQ(title, VELKARO::StringTable::Random::Title.GetString());
    EXPECT_EQ(checkText, VELKARO::StringTable::Random::CheckButton.GetString());
    EXPECT_EQ(okText, VELKARO::StringTable::Random::OKButton.GetString());
    EXPECT_EQ(style & (WS_THICKFRAME | WS_CAPTION | WS_POPUP), static_cast<DWORD>(WS_THICKFRAME | WS_CAPTION));
    EXPECT_TRUE(exStyle & WS_EX_TOOLWINDOW);
    EXPECT_EQ(treeStyle & 0xFFFF, 0x0137u);
    EXPECT_TRUE(treeStyle & WS_TABSTOP);
    EXPECT_FALSE(ownerEnabled);
    ASSERT_EQ(rows.size(), 5u);
    struct Expected {
        int depth;
        std::string text;
    };
    const std::vector<Expected> expected = {
        {0, folder + "\\chart" + std::to_string(charts) + ".bms"},
        {1, "2 : #RANDOM 2"},
        {1, "3 : #IF 1  \x81\x60  5 : #ENDIF"},
        {1, "6 : #IF 2  \x81\x60  8 : #ENDIF"},
        {1, "9 : #ENDRANDOM"},
    };
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i].depth, expected[i].depth);
        EXPECT_EQ(rows[i].text, expected[i].text);
    }
    // The greeting ticks the chart's line only.
    EXPECT_EQ(parsed.modes, (std::vector<int>{Parser::IfBlock::Never, Parser::IfBlock::Never}));
    EXPECT_TRUE(::IsWindowEnabled(owner->GetHandle()));
}

// The box shows while the dialog is already up, with only the chart row ticked, and a later check
// button press must not bring it back within 700 ms.
TEST_F(RandomStatementDialogTest, InformationBoxComesFirstWithTheChartLineTicked)
{
    std::string text, ticks;
    bool again = true;
    ParseAsking(TwoBranches, [&](User& user) {
        ASSERT_TRUE(user.FindDialog());
        ASSERT_TRUE(user.AnswerInformationBox());
        text = user.boxText;
        ticks = user.ticksWhileBoxShown;
        // The dialog's loop goes idle again and again; the box comes once.
        user.PressAndWait(CheckId);
        again = user.InformationBoxAgain(700);
        user.Press(OkId);
    });
    EXPECT_EQ(text, VELKARO::StringTable::Convert::MBInfoRandomDialogMessage.GetString());
    EXPECT_EQ(ticks, "x....");
    EXPECT_FALSE(again);
}

TEST_F(RandomStatementDialogTest, OkForcesTheTickedBlocksAndClosingForcesNone)
{
    struct Case {
        const char* name;
        std::string ticks; // rows: chart, #RANDOM, #IF 1, #IF 2, #ENDRANDOM
        bool ok;
        std::vector<int> modes;
        std::string artist;
    };
    // Row 0 is the chart; with OK the ticked #IF blocks become Always and the others Never, so
    // "x..x." yields Never, Always and the artist "two", while closing leaves both at
    // ByRandomValue for the parser to draw.
    const std::vector<Case> cases = {
        {"only the second", "x..x.", true, {Parser::IfBlock::Never, Parser::IfBlock::Always}, "two"},
        {"only the first", "x.x..", true, {Parser::IfBlock::Always, Parser::IfBlock::Never}, "one"},
        {"nothing ticked", "x....", true, {Parser::IfBlock::Never, Parser::IfBlock::Never}, ""},
        {"closed unanswered", "x..x.", false, {Parser::IfBlock::ByRandomValue, Parser::IfBlock::ByRandomValue}, "?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string ticked;
        Parsed parsed = ParseAsking(TwoBranches, [&](User& user) {
            ASSERT_TRUE(user.FindDialog());
            ASSERT_TRUE(user.AnswerInformationBox());
            user.SetTicks(c.ticks);
            ticked = Ticks(user.Tree());
            if (c.ok) {
                user.Press(OkId);
            } else {
                user.Close();
            }
        });
        EXPECT_EQ(ticked, c.ticks);
        EXPECT_EQ(parsed.modes, c.modes);
        // "?" marks the closed case, where the artist depends on the parser's own draw.
        if (c.artist == "?") {
            // The parser drew its number as usual: exactly one branch.
            EXPECT_TRUE(Artist(parsed) == "one" || Artist(parsed) == "two") << Artist(parsed);
        } else {
            EXPECT_EQ(Artist(parsed), c.artist);
        }
    }
}

// Each chart's expected ticks after the check button, one character per row: with #SETRANDOM 1, an
// #IF 1 that holds #SETRANDOM 2 and its #IF 2 and #IF 1, then an outer #IF 1, the eight rows give
// "xxxxx.xx": the inner #IF 1 stays empty and the last #IF 1 is ticked.
TEST_F(RandomStatementDialogTest, CheckButtonTicksOneSimulatedEvaluation)
{
    struct Case {
        const char* name;
        std::string chart;
        bool nesting;
        std::string ticks; // after the check button, one character per row
    };
    const std::vector<Case> cases = {
        {"set random ticks the block for its number",
         "#SETRANDOM 2\n#IF 1\n#ARTIST one\n#ENDIF\n#IF 2\n#ARTIST two\n#ENDIF\n#ENDRANDOM\n", false, "xx.xx"},
        {"an if 0 outside every random", "#IF 0\n#ARTIST zero\n#ENDIF\n#IF 1\n#ENDIF\n", false, "xx."},
        {"a nested random leaves the outer number",
         "#SETRANDOM 1\n#IF 1\n#SETRANDOM 2\n#IF 2\n#ENDIF\n#IF 1\n#ENDIF\n#ENDRANDOM\n#ENDIF\n#IF 1\n#ENDIF\n", true,
         "xxxxx.xx"},
        {"an unticked branch ticks nothing inside",
         "#SETRANDOM 1\n#IF 2\n#SETRANDOM 3\n#IF 3\n#ENDIF\n#ENDRANDOM\n#ENDIF\n", true, "xx...."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> presses;
        ParseAsking(
            c.chart,
            [&](User& user) {
                ASSERT_TRUE(user.FindDialog());
                ASSERT_TRUE(user.AnswerInformationBox());
                // Three presses must give the same ticks, so repeated checks do not change the
                // outcome.
                for (int press = 0; press < 3; ++press) {
                    user.PressAndWait(CheckId);
                    presses.push_back(Ticks(user.Tree()));
                }
                user.Press(OkId);
            },
            c.nesting);
        EXPECT_EQ(presses, (std::vector<std::string>(3, c.ticks)));
    }
}

// After the check button sets the ticks from #SETRANDOM 2, OK forces #IF 2 on and #IF 1 off, and
// the artist comes from the second branch.
TEST_F(RandomStatementDialogTest, CheckButtonThenOkConvertsTheSetBranch)
{
    Parsed parsed = ParseAsking("#SETRANDOM 2\n#IF 1\n#ARTIST one\n#ENDIF\n#IF 2\n#ARTIST two\n#ENDIF\n#ENDRANDOM\n",
                                [&](User& user) {
                                    ASSERT_TRUE(user.FindDialog());
                                    ASSERT_TRUE(user.AnswerInformationBox());
                                    user.PressAndWait(CheckId);
                                    user.Press(OkId);
                                });
    EXPECT_EQ(parsed.modes, (std::vector<int>{Parser::IfBlock::Never, Parser::IfBlock::Always}));
    EXPECT_EQ(Artist(parsed), "two");
}

// The inner #IF 2 is forced Always, but its outer #IF 1 is forced Never, so its #ARTIST is never
// reached and the header stays empty.
TEST_F(RandomStatementDialogTest, ATickedBlockInsideAnUntickedOneHasNoEffect)
{
    Parsed parsed = ParseAsking(
        "#RANDOM 2\n#IF 1\n#RANDOM 2\n#IF 2\n#ARTIST inner\n#ENDIF\n#ENDRANDOM\n#ENDIF\n#ENDRANDOM\n",
        [&](User& user) {
            ASSERT_TRUE(user.FindDialog());
            ASSERT_TRUE(user.AnswerInformationBox());
            // Rows: chart, #RANDOM, #IF 1, #RANDOM, #IF 2, #ENDRANDOM, #ENDRANDOM.
            user.SetTicks("x...x..");
            user.Press(OkId);
        },
        true);
    EXPECT_EQ(parsed.modes, (std::vector<int>{Parser::IfBlock::Never, Parser::IfBlock::Always}));
    EXPECT_EQ(Artist(parsed), "");
}

TEST_F(RandomStatementDialogTest, RandomWithoutIfAsksNothing)
{
    // A dialog would stay until the user closes it, and its time would count.
    Parsed parsed = ParseAsking("#TITLE t\n#RANDOM 2\n#ARTIST a\n#ENDRANDOM\n", [](User&) {});
    // Zero seconds and no modes show the prompt returned without a dialog, and the #ARTIST inside
    // #RANDOM is read plainly.
    EXPECT_EQ(parsed.seconds, 0.0);
    EXPECT_TRUE(parsed.modes.empty());
    EXPECT_EQ(Artist(parsed), "a");
}

// The user keeps the dialog open 1200 ms, so the seconds returned must be at least 1.2 and below
// the minute ParseAsking allows.
TEST_F(RandomStatementDialogTest, TheTimeInTheDialogIsReturned)
{
    Parsed parsed = ParseAsking(TwoBranches, [&](User& user) {
        ASSERT_TRUE(user.FindDialog());
        ASSERT_TRUE(user.AnswerInformationBox());
        ::Sleep(1200);
        user.Press(OkId);
    });
    EXPECT_GE(parsed.seconds, 1.2);
    EXPECT_LT(parsed.seconds, 60.0);
}

// The display's own keyboard and mouse, with no other program's windows in the way.
class RandomStatementDialogRealInputTest : public RandomStatementDialogTest {};

// OK is the dialog's default button: once the user has ticked a block with the mouse, Enter
// ends the dialog with OK and the ticks hold, with the keyboard still in the tree.
TEST_F(RandomStatementDialogRealInputTest, EnterPressesOk)
{
    // Set on the user's thread and checked only after ParseAsking has joined it.
    bool tickedByTheClick = false, focusInTheTree = false, okDrawnAsDefault = false, endedByEnter = false;
    Parsed parsed = ParseAsking(TwoBranches, [&](User& user) {
        ASSERT_TRUE(user.FindDialog());
        ASSERT_TRUE(user.AnswerInformationBox());
        // Rows: chart, #RANDOM, #IF 1, #IF 2, #ENDRANDOM; the check box sits left of the text.
        const Row row = user.Rows().at(3);
        ::SendMessageA(user.Tree(), TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(row.item));
        RECT item{};
        *reinterpret_cast<HTREEITEM*>(&item) = row.item;
        ::SendMessageA(user.Tree(), TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&item));
        // Aimed as in ClickCheckBox, then turned into screen coordinates because a real mouse
        // click lands where the screen point is.
        POINT box{item.left - 8, (item.top + item.bottom) / 2};
        ::ClientToScreen(user.Tree(), &box);
        // Without a window manager nothing keeps the owned dialog above its owner on the screen.
        ::SetWindowPos(user.Dialog(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        ::Sleep(200);
        VyTest::ClickAt(box);
        // Row 3 is #IF 2, so a working click turns "x...." into "x..x.".
        tickedByTheClick = WaitUntil([&] { return Ticks(user.Tree()) == "x..x."; }, 3000);
        focusInTheTree = WaitUntil([&] { return VyTest::KeyboardFocus() == user.Tree(); }, 3000);
        const LONG okStyle = ::GetWindowLongA(::GetDlgItem(user.Dialog(), OkId), GWL_STYLE);
        okDrawnAsDefault = (okStyle & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
        // Enter is pressed with the keyboard in the tree, so only the default push button can end
        // the dialog with OK.
        VyTest::PressKey(VK_RETURN);
        const HWND dialog = user.Dialog();
        endedByEnter = WaitUntil([dialog] { return !::IsWindow(dialog); }, 3000);
    });
    EXPECT_TRUE(tickedByTheClick);
    EXPECT_TRUE(focusInTheTree);
    EXPECT_TRUE(okDrawnAsDefault);
    EXPECT_TRUE(endedByEnter);
    EXPECT_EQ(parsed.modes, (std::vector<int>{Parser::IfBlock::Never, Parser::IfBlock::Always}));
    EXPECT_EQ(Artist(parsed), "two");
}

// The dialog read whole in both languages: every text fits its control and no control covers
// another.
class RandomStatementDialogTextsTest : public RandomStatementDialogTest {
protected:
    static void ReadsTheDialog(const std::string& picture)
    {
        // Stays this text when an ASSERT ends the user's steps before the dialog is read, so the
        // check below fails.
        std::string report = "the dialog did not come up";
        ParseAsking(TwoBranches, [&](User& user) {
            ASSERT_TRUE(user.FindDialog());
            ASSERT_TRUE(user.AnswerInformationBox());
            report = VyTest::ReadWindowTexts(user.Dialog(), picture);
            user.PressAndWait(OkId);
        });
        EXPECT_EQ("", report);
    }
};

class RandomStatementDialogTextsJapaneseLocaleTest : public RandomStatementDialogTextsTest {
protected:
    static void SetUpTestSuite()
    {
        RandomStatementDialogTextsTest::SetUpTestSuite();
        // Loaded after the base setup, which loads English, so the Japanese texts are the ones
        // shown.
        VELKARO::StringTable::LoadLanguageDll("japanese.dll");
    }
};

// Reads the dialog with the English texts and saves its picture under this name.
TEST_F(RandomStatementDialogTextsTest, EveryTextFits) { ReadsTheDialog("random_statement_dialog_texts.png"); }

TEST_F(RandomStatementDialogTextsJapaneseLocaleTest, EveryTextFits)
{
    ReadsTheDialog("random_statement_dialog_texts_japanese.png");
}

} // namespace
