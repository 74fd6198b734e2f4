/*
 * Tests the window layer's forms, dialogs and controls: message loop exit codes, the
 * handle-to-form map, Created and WM_DESTROY hooks, accelerator tables and the key record
 * encoding, modal and modeless dialogs (including exceptions from handlers), the result mapping of
 * DialogProcedure, and style composition for controls. TestForm, TestDialog and TestModeless let
 * each test inject a Created hook; an unset hook accepts creation. A form's WM_DESTROY posts the
 * quit message. Tests therefore either run Loop to take the quit off the queue, or unregister that
 * handler before DestroyWindow, so that no quit message is left for a later test.
 */
#include "vy_gtest.h"
#include "vy_window_test_support.h"

#include "vyl/vy_control.h"
#include "vyl/vy_dialog.h"
#include "vyl/vy_exception.h"
#include "vyl/vy_exception_bridge.h"
#include "vyl/vy_form.h"

#include <functional>
#include <stdexcept>
#include <string>

using VyWindowTest::HasQuitMessage;
using VyWindowTest::TopPanel;
using WMResult = VyWindow::WMResult;
using Key = VyForm::AcceleratorKey;

namespace {

// A message number in the application's private WM_USER range, used for handlers registered by the
// tests.
const UINT Probe = WM_USER + 40;

class TestForm : public VyForm {
public:
    std::function<bool(TestForm&)> created;
    // Returning false refuses creation, as the hooks tests show.
    bool Created() override { return created ? created(*this) : true; }
};

// ---- the loop ----

TEST(VyFormLoop, QuitCodeIsTheExitCode)
{
    ::PostQuitMessage(5);
    // WM_QUIT carries the code given to PostQuitMessage, and Loop returns it.
    EXPECT_EQ(VyForm::Loop(), 5);
}

TEST(VyFormLoop, DestroyedFormEndsTheLoopWithItsExitCode)
{
    TestForm form;
    form.CreateTopLevel();
    EXPECT_EQ(VyForm::FindForm(form.GetHandle()), &form);
    // WM_CLOSE destroys the window, and its WM_DESTROY handler posts the quit with the form's exit
    // code: 0 by default, 9 after SetExitCode.
    form.PostMessage(WM_CLOSE, 0, 0);
    EXPECT_EQ(VyForm::Loop(), 0);

    TestForm second;
    second.SetExitCode(9);
    second.CreateTopLevel();
    second.PostMessage(WM_CLOSE, 0, 0);
    EXPECT_EQ(VyForm::Loop(), 9);
}

TEST(VyFormLoop, HandlerExceptionLeavesTheLoop)
{
    TestForm form;
    form.CreateTopLevel();
    form.RegisterSingleHandler(
        Probe, [](WPARAM, LPARAM) -> WMResult { throw VyInternalException("handler", 12); }, false);
    form.PostMessage(Probe, 0, 0);
    try {
        VyForm::Loop();
        FAIL() << "no exception";
    } catch (const VyInternalException& e) {
        EXPECT_STREQ(e.GetFileName(), "handler");
        EXPECT_EQ(e.GetLine(), 12u);
    }
    // The window survives the throw. With the quit handler removed, the DestroyWindow below posts
    // nothing.
    form.UnregisterSingleHandler(WM_DESTROY);
    ::DestroyWindow(form.GetHandle());
}

TEST(VyFormHooks, CreatedFalseDestroysTheFormAndChainedDestroyRunsFirst)
{
    TestForm refused;
    refused.created = [](TestForm&) { return false; };
    refused.CreateTopLevel();
    // Refusing creation leaves no handle, but the window existed long enough for its WM_DESTROY to
    // post a quit, which Loop then consumes.
    EXPECT_EQ(refused.GetHandle(), nullptr);
    // Its WM_DESTROY posted the quit; take it away again.
    EXPECT_TRUE(HasQuitMessage());
    EXPECT_EQ(VyForm::Loop(), 0);

    std::string order;
    TestForm form;
    form.created = [&](TestForm& self) {
        // The chained destroy handler returns NotHandled, so the form's own destroy handler still
        // runs afterwards and posts the quit with code 4.
        self.RegisterWMDestroy(
            [&] {
                order += "mine ";
                return WMResult::NotHandled();
            },
            true);
        return true;
    };
    form.SetExitCode(4);
    form.CreateTopLevel();
    ::DestroyWindow(form.GetHandle());
    EXPECT_EQ(order, "mine ");
    EXPECT_EQ(VyForm::Loop(), 4) << "the quit handler ran after the declining one";
}

TEST(VyFormHooks, DestroyedObjectLeavesTheFormMap)
{
    HWND handle;
    {
        TestForm form;
        form.CreateTopLevel();
        handle = form.GetHandle();
        // With the quit handler removed, the object can die before the window: its destructor must
        // drop the map entry, and the later DestroyWindow posts no quit.
        form.UnregisterSingleHandler(WM_DESTROY);
    }
    EXPECT_EQ(VyForm::FindForm(handle), nullptr);
    ::DestroyWindow(handle);
}

TEST(VyFormTyped, MouseMoveAndDropFilesAdapters)
{
    TestForm form;
    form.CreateTopLevel();
    int keys = 0, x = 0, y = 0;
    form.RegisterWMMouseMove(
        [&](int k, int px, int py) {
            keys = k;
            x = px;
            y = py;
            return WMResult::Handled(0);
        },
        false);
    // The low word 0xFFFD reaches the handler sign-extended as -3.
    form.SendMessage(WM_MOUSEMOVE, MK_SHIFT, MAKELPARAM(static_cast<WORD>(-3), 40));
    EXPECT_EQ(keys, MK_SHIFT);
    EXPECT_EQ(x, -3) << "signed";
    EXPECT_EQ(y, 40);
    HDROP got = nullptr;
    form.RegisterWMDropFiles(
        [&](HDROP drop) {
            got = drop;
            return WMResult::Handled(0);
        },
        false);
    // The wParam reaches the handler unchanged as the HDROP.
    form.SendMessage(WM_DROPFILES, 0x1234, 0);
    EXPECT_EQ(got, reinterpret_cast<HDROP>(0x1234));
    form.UnregisterSingleHandler(WM_DESTROY);
    ::DestroyWindow(form.GetHandle());
}

// ---- accelerators ----

class VyFormAccelerators : public ::testing::Test {
protected:
    // Commands 700 and 701 record "id/notification code". `other` is a separate top-level window
    // that counts the key-down messages reaching it, so each test can see whether a key was
    // translated or dispatched.
    void SetUp() override
    {
        form.CreateTopLevel();
        form.AddCommandHandler(700, [this](int code, HWND) {
            commands += "700/" + std::to_string(code) + " ";
            return WMResult::Handled(0);
        });
        form.AddCommandHandler(701, [this](int code, HWND) {
            commands += "701/" + std::to_string(code) + " ";
            return WMResult::Handled(0);
        });
        other.CreateTopLevel();
        other.RegisterSingleHandler(
            WM_KEYDOWN,
            [this](WPARAM, LPARAM) {
                ++keysAtOther;
                return WMResult::Handled(0);
            },
            false);
    }
    void TearDown() override
    {
        // Clears the process-wide table so it cannot translate keys in later tests.
        VyForm::ClearAccelerators();
        form.UnregisterSingleHandler(WM_DESTROY);
        ::DestroyWindow(form.GetHandle());
        ::DestroyWindow(other.GetHandle());
    }
    // A keystroke addressed to the other window, run through the loop's step.
    void Press(WORD key)
    {
        // lParam 1 sets a repeat count of one. The PeekMessage filter takes back exactly this
        // message, and TranslateAndDispatch runs one step of the loop on it.
        other.PostMessage(WM_KEYDOWN, key, 1);
        MSG message{};
        ASSERT_TRUE(::PeekMessageA(&message, other.GetHandle(), WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE));
        VyForm::TranslateAndDispatch(message);
    }

    TestForm form;
    TopPanel other;
    std::string commands;
    int keysAtOther = 0;
};

TEST_F(VyFormAccelerators, KeyReachesTheTargetWhereverItWasSent)
{
    VyForm::AcceleratorMap map;
    map.Register(Key(VK_F5), 700);
    VyForm::SetAccelerators(form, map);
    Press(VK_F5);
    // The key was addressed to `other` but became the form's command 700. Notification code 1
    // marks a WM_COMMAND that comes from an accelerator.
    EXPECT_EQ(commands, "700/1 ");
    EXPECT_EQ(keysAtOther, 0) << "a translated key is not dispatched";
    Press(VK_F6);
    EXPECT_EQ(keysAtOther, 1);
}

TEST_F(VyFormAccelerators, DeleteInAnEditEditsTheTextAndOtherKeysStayCommands)
{
    VyForm::AcceleratorMap map;
    map.Register(Key(VK_DELETE), 700);
    map.Register(Key(VK_F5), 701);
    VyForm::SetAccelerators(form, map);
    VyEdit edit;
    edit.CreateWith(VyWindow::CreateParameter(&other));
    struct Case {
        HWND window;
        WORD key;
        const char* commands;
        const char* text;
    };
    // The caret sits before 'a', so Delete inside the edit removes it, giving "bc", without a
    // command. F5 in the edit is still command 701, and Delete outside the edit is command 700.
    const Case cases[] = {
        {edit.GetHandle(), VK_DELETE, "", "bc"},
        {edit.GetHandle(), VK_F5, "701/1 ", "abc"},
        {other.GetHandle(), VK_DELETE, "700/1 ", "abc"},
    };
    for (const Case& c : cases) {
        commands.clear();
        edit.SetText("abc");
        edit.SendMessage(EM_SETSEL, 0, 0);
        ::PostMessageA(c.window, WM_KEYDOWN, c.key, 1);
        MSG message{};
        ASSERT_TRUE(::PeekMessageA(&message, c.window, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE));
        VyForm::TranslateAndDispatch(message);
        EXPECT_EQ(commands, c.commands) << c.key;
        EXPECT_EQ(edit.GetText(), c.text) << c.key;
    }
}

TEST_F(VyFormAccelerators, SecondTableReplacesTheFirstAndAFailedOneChangesNothing)
{
    VyForm::AcceleratorMap first;
    first.Register(Key(VK_F5), 700);
    VyForm::SetAccelerators(form, first);
    VyForm::AcceleratorMap second;
    second.Register(Key(VK_F7), 701);
    VyForm::SetAccelerators(form, second);
    // The second table replaces the first. F5 is no longer bound, so it is dispatched to `other`,
    // which raises keysAtOther to 1.
    Press(VK_F5);
    Press(VK_F7);
    EXPECT_EQ(commands, "701/1 ");
    EXPECT_EQ(keysAtOther, 1);

    try {
        // An empty map makes CreateAcceleratorTable fail and throw, and the table set before stays
        // in force, as the F7 press after the catch shows.
        VyForm::SetAccelerators(form, VyForm::AcceleratorMap());
        FAIL() << "an empty table was created";
    } catch (const VyWindowsSystemCallException& e) {
        EXPECT_STREQ(e.GetFunctionName(), "::CreateAcceleratorTable");
        EXPECT_STREQ(e.GetFileName(), "vy_form");
        EXPECT_EQ(e.GetLine(), 207u);
    }
    Press(VK_F7);
    EXPECT_EQ(commands, "701/1 701/1 ");
}

TEST(VyFormAcceleratorMap, RegisteringAKeyAgainKeepsTheLastCommand)
{
    VyForm::AcceleratorMap map;
    // The boolean constructor takes Shift, Ctrl and Alt in that order, so this key equals
    // Key(FSHIFT, 'A') and the second Register replaces command 1 with 2. The map then holds two
    // keys.
    map.Register(Key(true, false, false, 'A'), 1);
    map.Register(Key(FSHIFT, 'A'), 2);
    map.Register(Key(false, true, false, 'A'), 3);
    ASSERT_EQ(map.size(), 2u);
    EXPECT_EQ(map.at(Key(FSHIFT, 'A')), 2);
    // Flags order first: Shift (0x05) before Ctrl (0x09).
    EXPECT_EQ(map.begin()->first.GetFlags(), FVIRTKEY | FSHIFT);
}

struct HexCase {
    const char* name;
    const char* text;
    uint8_t flags;
    uint16_t key;
};

void PrintTo(const HexCase& hexCase, std::ostream* stream)
{
    *stream << hexCase.name;
}

class VyFormAcceleratorHex : public ::testing::TestWithParam<HexCase> {
};

TEST_P(VyFormAcceleratorHex, ReadsTheRecordsBytes)
{
    // The eight hex digits are four bytes: flags, an unused byte, then the key in low-high order.
    // "01003412" gives flags 0x01 and key 0x1234. FVIRTKEY is always set, so "00007000" gives
    // flags 0x01. Seven or ten digits, or digits that are not hex, give flags 0x01 and key 0,
    // while a ninth character is ignored.
    Key key = Key::FromHexString(GetParam().text);
    EXPECT_EQ(key.GetFlags(), GetParam().flags);
    EXPECT_EQ(key.GetKey(), GetParam().key);
}

INSTANTIATE_TEST_SUITE_P(Texts, VyFormAcceleratorHex,
                         ::testing::Values(HexCase{"CtrlShiftF", "0d004600", 0x0d, 0x46},
                                           HexCase{"NinthIgnored", "11002e00x", 0x11, 0x2e},
                                           HexCase{"HighByte", "01003412", 0x01, 0x1234},
                                           HexCase{"SecondPairUnused", "01ff2e00", 0x01, 0x2e},
                                           HexCase{"NoFlagsStillVirtual", "00007000", 0x01, 0x70},
                                           HexCase{"SevenCharacters", "0100460", 0x01, 0},
                                           HexCase{"TenCharacters", "0100460000", 0x01, 0},
                                           HexCase{"NotHex", "0d00zz00", 0x01, 0}),
                         [](const ::testing::TestParamInfo<HexCase>& info) { return std::string(info.param.name); });

TEST(VyFormAcceleratorKey, TextForms)
{
    // The default key encodes as the virtual-key flag alone with key 0.
    EXPECT_EQ(Key().ToHexString(), "01000000");
    EXPECT_EQ(Key(true, true, false, 0x46).ToHexString(), "0d004600");
    EXPECT_EQ(Key(0, 0x1234).ToHexString(), "01003412");
    Key ctrlShiftF(true, true, false, 'F');
    EXPECT_TRUE(ctrlShiftF.IsShift());
    EXPECT_TRUE(ctrlShiftF.IsControl());
    EXPECT_FALSE(ctrlShiftF.IsAlt());
    // Names read in the order Shift, Ctrl, Alt, then the key. Key 0 gives "" whatever the
    // modifiers.
    EXPECT_EQ(ctrlShiftF.GetKeyText(), "Shift+Ctrl+F");
    EXPECT_EQ(Key(true, true, true, 0).GetKeyText(), "");
    EXPECT_EQ(Key(false, false, true, VK_F5).GetKeyText(), "Alt+F5");
}

// ---- dialogs ----

class TestDialog : public VyDialog {
public:
    std::function<bool(TestDialog&)> created;
    bool Created() override { return created ? created(*this) : true; }
};

class TestModeless : public VyDialogModeless {
public:
    std::function<bool(TestModeless&)> created;
    bool Created() override { return created ? created(*this) : true; }
};

// Ends the dialog from a timer message, as a user's click would come in.
void EndByTimer(VyDialog& dialog, std::function<void()> action)
{
    ::SetTimer(dialog.GetHandle(), 1, 20, nullptr);
    // The 20 ms timer fires only once the dialog's own loop runs. The handler kills the timer
    // before running `action`, so a nested dialog's loop cannot make the same timer fire again.
    // `action` is captured by value and outlives this call.
    dialog.RegisterSingleHandler(
        WM_TIMER,
        [&dialog, action](WPARAM, LPARAM) {
            ::KillTimer(dialog.GetHandle(), 1);
            action();
            return WMResult::Handled(0);
        },
        false);
}

TEST(VyDialogModal, TimerEndsItWithItsCode)
{
    TopPanel owner;
    owner.CreateTopLevel();
    TestDialog dialog;
    HWND seen = nullptr;
    dialog.created = [&](TestDialog& self) {
        // Inside Created the handle is already in both the object map and the form map. After
        // ShowDialog returns, both entries are gone and the handle is null, while the parent stays
        // the owner.
        seen = self.GetHandle();
        EXPECT_EQ(VyWindow::FindObject(seen), &self);
        EXPECT_EQ(VyForm::FindForm(seen), &self);
        EndByTimer(self, [&self] { self.EndDialog(7); });
        return true;
    };
    EXPECT_EQ(dialog.ShowDialog(owner), 7);
    EXPECT_EQ(dialog.GetResult(), 7);
    EXPECT_EQ(dialog.GetHandle(), nullptr);
    EXPECT_EQ(dialog.GetParent(), &owner);
    EXPECT_EQ(VyWindow::FindObject(seen), nullptr);
    EXPECT_EQ(VyForm::FindForm(seen), nullptr);
    EXPECT_FALSE(HasQuitMessage()) << "ending a dialog never ends the program's loop";
    ::DestroyWindow(owner.GetHandle());
}

TEST(VyDialogModal, CloseButtonEndsWithZeroAndTheObjectShowsAgain)
{
    TopPanel owner;
    owner.CreateTopLevel();
    TestDialog dialog;
    int shown = 0;
    dialog.created = [&](TestDialog& self) {
        ++shown;
        // Both caption and system menu must be present, so the close button exists.
        EXPECT_EQ(self.GetWindowLongPtrA(GWL_STYLE) & (WS_CAPTION | WS_SYSMENU), WS_CAPTION | WS_SYSMENU);
        EndByTimer(self, [&self] { self.PostMessage(WM_CLOSE, 0, 0); });
        return true;
    };
    // WM_CLOSE ends the dialog with 0. The same object can be shown again, and Created runs each
    // time.
    EXPECT_EQ(dialog.ShowDialog(owner), 0);
    EXPECT_EQ(dialog.ShowDialog(owner), 0);
    EXPECT_EQ(shown, 2);
    ::DestroyWindow(owner.GetHandle());
}

TEST(VyDialogModal, HandlerExceptionReachesTheCallerOfShowDialog)
{
    TopPanel owner;
    owner.CreateTopLevel();
    TestDialog dialog;
    HWND seen = nullptr;
    dialog.created = [&](TestDialog& self) {
        seen = self.GetHandle();
        EndByTimer(self, [] { throw std::length_error("from the timer"); });
        return true;
    };
    try {
        // The exception thrown in the timer handler ends the dialog and is rethrown by ShowDialog.
        // The window is destroyed, the owner is enabled again, and the quit that ended the
        // dialog's loop is not left in the queue.
        dialog.ShowDialog(owner);
        FAIL() << "no exception";
    } catch (const std::length_error& e) {
        EXPECT_STREQ(e.what(), "from the timer");
    }
    EXPECT_FALSE(::IsWindow(seen)) << "the dialog ended";
    EXPECT_EQ(VyWindow::FindObject(seen), nullptr);
    EXPECT_EQ(dialog.GetHandle(), nullptr);
    EXPECT_FALSE(HasQuitMessage()) << "the quit that ended the dialog's loop is gone";
    EXPECT_TRUE(owner.IsEnabled());
    ::DestroyWindow(owner.GetHandle());
}

TEST(VyDialogModal, ExceptionInCreatedEndsTheDialogAtOnce)
{
    TopPanel owner;
    owner.CreateTopLevel();
    TestDialog dialog;
    dialog.created = [](TestDialog&) -> bool { throw VyInternalException("created", 3); };
    // An exception from Created ends the dialog before any loop runs and reaches ShowDialog's
    // caller.
    EXPECT_THROW(dialog.ShowDialog(owner), VyInternalException);
    EXPECT_EQ(dialog.GetHandle(), nullptr);
    EXPECT_FALSE(HasQuitMessage());
    ::DestroyWindow(owner.GetHandle());
}

TEST(VyDialogModal, NestedDialogFailureTravelsThroughTheOuterDialog)
{
    TopPanel owner;
    owner.CreateTopLevel();
    TestDialog inner;
    inner.created = [](TestDialog& self) {
        EndByTimer(self, [] { throw std::range_error("inner"); });
        return true;
    };
    TestDialog outer;
    bool outerGoesOn = false;
    outer.created = [&](TestDialog& self) {
        // inner.ShowDialog runs inside outer's timer handler. Inner's exception leaves it, skips
        // setting outerGoesOn, ends outer's dialog too, and reaches the caller of
        // outer.ShowDialog.
        EndByTimer(self, [&] {
            inner.ShowDialog(self);
            outerGoesOn = true;
        });
        return true;
    };
    EXPECT_THROW(outer.ShowDialog(owner), std::range_error);
    EXPECT_FALSE(outerGoesOn);
    EXPECT_EQ(outer.GetHandle(), nullptr);
    EXPECT_FALSE(HasQuitMessage());
    ::DestroyWindow(owner.GetHandle());
}

TEST(VyDialogModal, CreateIsRefused)
{
    TestDialog dialog;
    try {
        dialog.CreateTopLevel();
        FAIL() << "no exception";
    } catch (const VyInvalidOperationException& e) {
        // The exception names the object's dynamic class, not VyDialog.
        EXPECT_EQ(e.GetCauseClass(), typeid(TestDialog));
    }
}

TEST(VyDialogModeless, LivesUntilEndedAndPassesCommandsToItsOwner)
{
    TopPanel owner;
    owner.CreateTopLevel();
    int ownerCommands = 0;
    owner.AddCommandHandler(55, [&](int, HWND) {
        ++ownerCommands;
        return WMResult::Handled(0);
    });
    TestModeless dialog;
    // A modeless dialog returns 0 at once and stays alive and hidden until ended.
    EXPECT_EQ(dialog.ShowDialog(owner), 0);
    HWND handle = dialog.GetHandle();
    ASSERT_TRUE(::IsWindow(handle));
    EXPECT_FALSE(dialog.IsVisible()) << "the caller shows it";
    EXPECT_EQ(VyForm::FindForm(handle), &dialog);
    // The dialog does not handle command 55 itself, so the command reaches the owner's handler.
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(55, 0), 0);
    EXPECT_EQ(ownerCommands, 1);
    // EndDialog destroys the window immediately, stores the result and clears both map entries.
    dialog.EndDialog(3);
    EXPECT_EQ(dialog.GetResult(), 3);
    EXPECT_FALSE(::IsWindow(handle));
    EXPECT_EQ(VyWindow::FindObject(handle), nullptr);
    EXPECT_EQ(VyForm::FindForm(handle), nullptr);
    // Shown again, closed by its caption's button.
    dialog.ShowDialogOnDesktop();
    handle = dialog.GetHandle();
    EXPECT_EQ(::GetWindow(handle, GW_OWNER), nullptr) << "the desktop owns no window";
    dialog.Close();
    EXPECT_FALSE(::IsWindow(handle));
    EXPECT_EQ(dialog.GetHandle(), nullptr);
    ::DestroyWindow(owner.GetHandle());
}

TEST(VyDialogModeless, RefusedByCreatedRaisesAndLeavesNoEntry)
{
    TopPanel owner;
    owner.CreateTopLevel();
    TestModeless dialog;
    HWND seen = nullptr;
    dialog.created = [&](TestModeless& self) {
        seen = self.GetHandle();
        return false;
    };
    try {
        dialog.ShowDialog(owner);
        FAIL() << "no exception";
    } catch (const VyWindowsSystemCallException& e) {
        // Refusal in Created surfaces as a failed CreateDialogIndirectParam, and no map entry
        // survives for the handle seen during Created.
        EXPECT_STREQ(e.GetFunctionName(), "::CreateDialogIndirectParam");
        EXPECT_EQ(e.GetLine(), 179u);
        EXPECT_STREQ(e.GetFileName(), "vy_dialog");
    }
    EXPECT_EQ(dialog.GetHandle(), nullptr);
    EXPECT_EQ(VyWindow::FindObject(seen), nullptr);
    EXPECT_EQ(VyForm::FindForm(seen), nullptr);
    ::DestroyWindow(owner.GetHandle());
}

struct AnswerCase {
    const char* name;
    WMResult answer;
    INT_PTR returned;
    LONG_PTR messageResult;
};

void PrintTo(const AnswerCase& answerCase, std::ostream* stream)
{
    *stream << answerCase.name;
}

class VyDialogAnswers : public ::testing::TestWithParam<AnswerCase> {
};

TEST_P(VyDialogAnswers, ProcedureReturnsWhatTheKindSays)
{
    TestModeless dialog;
    // The desktop owner gives the dialog no parent form, so PassToParent has no parent to pass to.
    dialog.ShowDialog(VyWindow::GetDesktop());
    ::SetWindowLongPtrA(dialog.GetHandle(), DWLP_MSGRESULT, -1);
    WMResult answer = GetParam().answer;
    dialog.RegisterSingleHandler(Probe, [answer](WPARAM, LPARAM) { return answer; }, false);
    EXPECT_EQ(VyDialog::DialogProcedure(dialog.GetHandle(), Probe, 0, 0), GetParam().returned);
    EXPECT_EQ(::GetWindowLongPtrA(dialog.GetHandle(), DWLP_MSGRESULT), GetParam().messageResult);
    dialog.EndDialog(0);
}

// Handled returns TRUE without writing the slot. NotHandled, and PassToParent without a parent,
// return FALSE. SetMessageResult(5) returns TRUE and writes 5 to the slot. ReturnValue(5) returns
// 5 itself.
INSTANTIATE_TEST_SUITE_P(Kinds, VyDialogAnswers,
                         ::testing::Values(AnswerCase{"Handled", WMResult::Handled(9), TRUE, -1},
                                           AnswerCase{"NotHandled", WMResult::NotHandled(), FALSE, -1},
                                           AnswerCase{"ParentlessPass", WMResult::PassToParent(), FALSE, -1},
                                           AnswerCase{"SetMessageResult", WMResult::SetMessageResult(5), TRUE, 5},
                                           AnswerCase{"ReturnValue", WMResult::ReturnValue(5), 5, -1}),
                         [](const ::testing::TestParamInfo<AnswerCase>& info) { return std::string(info.param.name); });

// ---- controls ----

TEST(VyControls, StylesComposeFromTheTemplates)
{
    // WithStyle ORs its bits into the base style: 0x00010880 without ES_READONLY (0x0800) leaves
    // 0x00010080 for VyEdit. OverwriteStyle replaces the style entirely.
    EXPECT_EQ((VyWindowWithStyle<VyEdit, ES_READONLY>().GetStyle()), 0x00010880u);
    EXPECT_EQ((VyWindowOverwriteStyle<VyEdit, 0x00300804>().GetStyle()), 0x00300804u);
    using ListLike = BasedOnVyWindow<0x00010040, WS_EX_CLIENTEDGE, VyWindowClassName::ListView>;
    // Nested WithStyle applies both ORs: 0x00010040 | 0x1 | 0x800C = 0x0001804D.
    EXPECT_EQ((VyWindowWithStyle<VyWindowWithStyle<ListLike, 1>, 0x800C>().GetStyle()), 0x0001804Du);
    EXPECT_STREQ(VyStatusBar().GetClassName(), "msctls_statusbar32");
    EXPECT_EQ(VyStatusBar().GetStyle(), 0x10000103u);
    EXPECT_EQ(VyEdit().GetExtendedStyle(), static_cast<DWORD>(WS_EX_CLIENTEDGE));
    EXPECT_STREQ(VyWindowClassName::Progress::name, "msctls_progress32");
    EXPECT_STREQ(VyWindowClassName::TreeView::name, "SysTreeView32");
    EXPECT_STREQ(VyWindowClassName::ToolBar::name, "ToolbarWindow32");
}

class VyControlsInAForm : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Common controls are registered before the status bar window is created.
        VyWindow::InitializeCommonControls();
        form.CreateTopLevel();
        form.SetClientSize(400, 300, false);
    }
    void TearDown() override
    {
        form.UnregisterSingleHandler(WM_DESTROY);
        ::DestroyWindow(form.GetHandle());
    }
    TestForm form;
};

TEST_F(VyControlsInAForm, StatusBarWithOnePartShowsItsText)
{
    VyStatusBar status;
    status.CreateWith(VyWindow::CreateParameter(&form, 90));
    EXPECT_TRUE(::GetWindowLongPtrA(status.GetHandle(), GWL_STYLE) & WS_VISIBLE) << "no Show needed";
    // A right edge of -1 extends the only part to the bar's right end. The check allows a margin
    // of 30 pixels.
    status.SetParts(1, {-1});
    status.SetText(0, "ready", 0);
    EXPECT_EQ(status.SendMessage(SB_GETPARTS, 0, 0), 1);
    char text[64] = {};
    status.SendMessage(SB_GETTEXTA, 0, reinterpret_cast<LPARAM>(text));
    EXPECT_STREQ(text, "ready");
    RECT part{};
    status.SendMessage(SB_GETRECT, 0, reinterpret_cast<LPARAM>(&part));
    EXPECT_GE(part.right, status.GetClientWidth() - 30) << "one part as wide as the bar";
    // A short list never lets the control read past its end.
    status.SetParts(3, {50});
    EXPECT_EQ(status.SendMessage(SB_GETPARTS, 0, 0), 3);
    // Without a drawing type a part is drawn as a plain sunken part.
    status.SetText(2, "third");
    status.SendMessage(SB_GETTEXTA, 2, reinterpret_cast<LPARAM>(text));
    EXPECT_STREQ(text, "third");
    // The high word of the length reply is the drawing type, and 0 is the default.
    EXPECT_EQ(HIWORD(status.SendMessage(SB_GETTEXTLENGTHA, 2, 0)), 0);
}

TEST_F(VyControlsInAForm, CheckButtonEditAndLabel)
{
    VyWindowWithStyle<VyButtonWithCheck, BS_3STATE> threeState;
    threeState.CreateWith(VyWindow::CreateParameter(&form, 91));
    EXPECT_FALSE(threeState.GetCheck());
    threeState.SetCheck(true);
    EXPECT_TRUE(threeState.GetCheck());
    threeState.SendMessage(BM_SETCHECK, BST_INDETERMINATE, 0);
    // GetCheck treats any state other than unchecked as checked.
    EXPECT_TRUE(threeState.GetCheck()) << "indeterminate counts as checked";

    VyEdit edit;
    edit.CreateWith(VyWindow::CreateParameter(&form, 92));
    edit.SetLimitText(5);
    EXPECT_EQ(edit.SendMessage(EM_GETLIMITTEXT, 0, 0), 5);
    edit.SetReadOnly(true);
    // SetReadOnly shows up as the ES_READONLY bit in the window style.
    EXPECT_TRUE(edit.GetWindowLongPtrA(GWL_STYLE) & ES_READONLY);
    edit.SetText("line");
    EXPECT_EQ(edit.GetText(), "line");
    EXPECT_EQ(edit.GetFirstVisibleLine(), 0);

    VyWindowWithStyle<VyLabel, SS_CENTER> label;
    label.CreateWith(VyWindow::CreateParameter(&form, 93));
    label.SetText("caption");
    EXPECT_EQ(label.GetText(), "caption");
    EXPECT_TRUE(label.GetWindowLongPtrA(GWL_STYLE) & SS_CENTER);
}

} // namespace
