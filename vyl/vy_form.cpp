/*
 * Runs the top-level windows and the one message loop of the GUI thread. Each form registers its
 * handle in a process-wide map when it is created. TranslateAndDispatch uses that map to give
 * dialog-key handling to the form a message is addressed to, after first trying the single
 * accelerator table set through SetAccelerators. A form's WM_DESTROY posts a quit message with its
 * exit code, and that message ends Loop. AcceleratorKey also turns a key into an eight-digit hex
 * string and back, for storage.
 */
#include "vyl/vy_form.h"
#include "vyl/vy_exception_bridge.h"
#include "vyl/vy_handle_map.h"
#include "vyl/vy_menu.h"
#include "vyl/vy_utility.h"
#include "vyl/vy_windows_error.h"
#include "vyl/vy_windows_handle_holder.h"

#include <cstdio>
#include <memory>
#include <vector>

using VyExceptionBridge::Call;

namespace {

// The API name, the file tag and the line number go to RaiseLastError, which takes the last error
// itself.
[[noreturn]] void Raise(const char* apiName, uint32_t line)
{
    VyUtility::RaiseLastError(apiName, "vy_form", line);
}

VyLockedMap<HWND, VyForm*>& FormMap()
{
    // Never destroyed: forms with static lifetime unregister at exit.
    static auto* map = new VyLockedMap<HWND, VyForm*>();
    return *map;
}

// The table is destroyed with the holder. The target is not owned and must outlive the table.
struct AcceleratorHolder {
    AcceleratorHolder(HACCEL table, VyWindow* target) : table(table, ::DestroyAcceleratorTable), target(target) {}
    VyUtility::ScopedHandleHolder<HACCEL> table;
    VyWindow* target;
};

// Belongs to the GUI thread, like the loop that reads it.
std::unique_ptr<AcceleratorHolder> accelerators;

// Delete edits the text of an edit control (an editable combo box's included) that has it; a
// table's command for the key would take it from the user typing there.
bool IsDeleteInTextField(const MSG& message)
{
    if (message.message != WM_KEYDOWN || message.wParam != VK_DELETE) {
        return false;
    }
    // Eight bytes hold "Edit" and its NUL. A longer class name is cut to 7 characters, and a cut
    // name longer than 4 characters never equals "Edit".
    char name[8] = {};
    ::GetClassNameA(message.hwnd, name, sizeof(name));
    return ::lstrcmpiA(name, "Edit") == 0;
}

} // namespace

// ---- accelerator keys ----

VyForm::AcceleratorKey::AcceleratorKey() : AcceleratorKey(0, 0)
{
}

VyForm::AcceleratorKey::AcceleratorKey(uint16_t key) : AcceleratorKey(0, key)
{
}

// FVIRTKEY is always added, so the key is read as a virtual-key code and not as a character.
VyForm::AcceleratorKey::AcceleratorKey(uint8_t flags, uint16_t key)
    : flags_(static_cast<uint8_t>(flags | FVIRTKEY)), key_(key)
{
}

VyForm::AcceleratorKey::AcceleratorKey(bool shift, bool control, bool alt, uint16_t key)
    : AcceleratorKey(static_cast<uint8_t>((shift ? FSHIFT : 0) | (control ? FCONTROL : 0) | (alt ? FALT : 0)), key)
{
}

VyForm::AcceleratorKey VyForm::AcceleratorKey::FromKeyboardState(uint16_t key)
{
    // The high bit of GetKeyState is set while the key is held down.
    auto down = [](int virtualKey) { return (::GetKeyState(virtualKey) & 0x8000) != 0; };
    return AcceleratorKey(down(VK_SHIFT), down(VK_CONTROL), down(VK_MENU), key);
}

std::string VyForm::AcceleratorKey::GetKeyText() const
{
    if (key_ == 0) {
        return std::string();
    }
    UINT scan = ::MapVirtualKeyA(key_, MAPVK_VK_TO_VSC);
    // A key that maps to no scan code has no name, so it gives empty text just as key 0 does.
    if (scan == 0) {
        return std::string();
    }
    std::string text;
    if (IsShift()) {
        text += "Shift+";
    }
    if (IsControl()) {
        text += "Ctrl+";
    }
    if (IsAlt()) {
        text += "Alt+";
    }
    char name[256] = {};
    // GetKeyNameText expects the scan code in bits 16 to 23. For example, 'A' with Control gives
    // "Ctrl+A", with the name taken from the keyboard layout.
    if (::GetKeyNameTextA(static_cast<LONG>(scan << 16), name, 256) == 0) {
        Raise("::GetKeyNameText", 90);
    }
    return text + name;
}

std::string VyForm::AcceleratorKey::ToHexString() const
{
    char text[9];
    // The bytes are the flags, a zero, then the key's low and high bytes. For example, Ctrl+A has
    // flags FVIRTKEY|FCONTROL (0x09) and key 0x41, which gives "09004100".
    std::snprintf(text, sizeof(text), "%02x%02x%02x%02x", flags_, 0u, key_ & 0xFFu, (key_ >> 8) & 0xFFu);
    return text;
}

VyForm::AcceleratorKey VyForm::AcceleratorKey::FromHexString(const std::string& text)
{
    // A ninth character is accepted and ignored. Any other length, or a pair that fails to parse,
    // gives the empty key (flags FVIRTKEY, key 0).
    if (text.size() != 8 && text.size() != 9) {
        return AcceleratorKey();
    }
    uint32_t bytes[4] = {};
    for (size_t pair = 0; pair < 4; ++pair) {
        if (!VyUtility::StringToUnsignedInteger(text.substr(pair * 2, 2), bytes[pair], 16)) {
            return AcceleratorKey();
        }
    }
    // The second byte is parsed but not used. "09004100" gives flags 0x09 and key 0x41.
    return AcceleratorKey(static_cast<uint8_t>(bytes[0]), static_cast<uint16_t>(bytes[2] | (bytes[3] << 8)));
}

// ---- forms ----

VyForm::VyForm() : VyPanel(true), exitCode_(0)
{
}

VyForm::~VyForm()
{
    if (GetHandle()) {
        // EraseIfValue removes the entry only while the handle still maps to this form, so a form
        // that later received the same handle keeps its entry.
        UnregisterForm(GetHandle(), this);
    }
}

bool VyForm::CreatedInternal()
{
    // The base runs first so the window is set up before the form is registered and its handlers
    // are added.
    VyPanel::CreatedInternal();
    RegisterForm(GetHandle(), this);
    RegisterWMDestroy(
        [this] {
            ::PostQuitMessage(exitCode_);
            return WMResult::Handled(0);
        },
        false);
    return Created();
}

bool VyForm::Created()
{
    return true;
}

void VyForm::SetMenu(const VyMenu& menu) const
{
    BOOL set = Call([&] { return ::SetMenu(GetHandle(), menu.GetHandle()); });
    if (!set) {
        Raise("::SetMenu", 322);
    }
    // Windows destroys a window's menu with the window.
    menu.ReleaseOwnership();
}

VyMenu VyForm::GetSystemMenu() const
{
    // FALSE returns the window's own system menu. That menu belongs to the window, so it is
    // wrapped without ownership.
    return VyMenu(::GetSystemMenu(GetHandle(), FALSE), false);
}

void VyForm::RegisterWMClose(CloseHandler handler, bool chain)
{
    RegisterSingleHandler(
        WM_CLOSE, [handler = std::move(handler)](WPARAM, LPARAM) { return handler(); }, chain);
}

void VyForm::RegisterWMDestroy(DestroyHandler handler, bool chain)
{
    RegisterSingleHandler(
        WM_DESTROY, [handler = std::move(handler)](WPARAM, LPARAM) { return handler(); }, chain);
}

void VyForm::KeepKeyboardFocus(const VyWindow& first)
{
    // The kept control starts as first and afterwards follows whichever child had the focus when
    // the frame was last deactivated.
    keptFocus_ = first.GetHandle();
    RegisterSingleHandler(
        WM_ACTIVATE,
        [this](WPARAM wParam, LPARAM) {
            if (LOWORD(wParam) == WA_INACTIVE) {
                // A dialog or a box that this frame opens, or another window, takes the focus now.
                const HWND focus = ::GetFocus();
                // Only a child of this frame is kept, so focus that moved to another window does
                // not replace it.
                if (focus && ::IsChild(GetHandle(), focus)) {
                    keptFocus_ = focus;
                }
                return WMResult::NotHandled();
            }
            // The default would give the focus to the frame itself, where no key does anything.
            return HIWORD(wParam) == 0 && GiveFocusToKeptControl() ? WMResult::Handled(0) : WMResult::NotHandled();
        },
        true);
    RegisterSingleHandler(
        WM_SETFOCUS,
        [this](WPARAM, LPARAM) { return GiveFocusToKeptControl() ? WMResult::Handled(0) : WMResult::NotHandled(); },
        true);
}

bool VyForm::GiveFocusToKeptControl() const
{
    // When the kept control is gone, hidden or disabled, the answer is false and the message goes
    // on to default handling.
    if (!keptFocus_ || !::IsChild(GetHandle(), keptFocus_) || !::IsWindowVisible(keptFocus_) ||
        !::IsWindowEnabled(keptFocus_)) {
        return false;
    }
    ::SetFocus(keptFocus_);
    return true;
}

void VyForm::RegisterWMMouseMove(MouseMoveHandler handler, bool chain)
{
    RegisterSingleHandler(
        WM_MOUSEMOVE,
        [handler = std::move(handler)](WPARAM wParam, LPARAM lParam) {
            // The signed word helpers keep negative coordinates, which occur left of or above the
            // client area.
            return handler(static_cast<int>(wParam), SignedLowWord(lParam), SignedHighWord(lParam));
        },
        chain);
}

void VyForm::RegisterWMDropFiles(DropFilesHandler handler, bool chain)
{
    RegisterSingleHandler(
        WM_DROPFILES,
        [handler = std::move(handler)](WPARAM wParam, LPARAM) { return handler(reinterpret_cast<HDROP>(wParam)); },
        chain);
}

std::vector<std::string> VyForm::TakeDroppedFiles(HDROP drop)
{
    // DragFinish runs when finish goes out of scope, even if ReadDroppedFiles throws.
    const VyUtility::ScopedHandleHolder<HDROP> finish(drop, ::DragFinish);
    return ReadDroppedFiles(drop);
}

std::vector<std::string> VyForm::ReadDroppedFiles(HDROP drop)
{
    // The index 0xFFFFFFFF asks for the number of dropped files, not for a name.
    const UINT count = ::DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
    std::vector<std::string> paths;
    paths.reserve(count);
    for (UINT i = 0; i < count; ++i) {
        // The length does not include the NUL, so the buffer and the size passed are one larger.
        const UINT length = ::DragQueryFileA(drop, i, nullptr, 0);
        std::vector<char> name(length + 1, '\0');
        ::DragQueryFileA(drop, i, name.data(), length + 1);
        paths.emplace_back(name.data());
    }
    return paths;
}

bool VyForm::IsDialogMessage(MSG& message) const
{
    HWND handle = GetHandle();
    if (!handle) {
        return false;
    }
    return Call([&] { return ::IsDialogMessageA(handle, &message); }) != FALSE;
}

// ---- the message loop ----

int VyForm::Loop()
{
    MSG message{};
    for (;;) {
        // Messages sent from other threads run our procedures inside GetMessage.
        BOOL result = Call([&] { return ::GetMessageA(&message, nullptr, 0, 0); });
        if (result == -1) {
            Raise("::GetMessage", 223);
        }
        if (result == 0) {
            return static_cast<int>(message.wParam);
        }
        TranslateAndDispatch(message);
    }
}

int VyForm::TranslateAndDispatch(MSG& message)
{
    // A message that becomes an accelerator command is finished, and it is neither translated nor
    // dispatched.
    if (accelerators && !IsDeleteInTextField(message)) {
        HWND target = accelerators->target->GetHandle();
        HACCEL table = accelerators->table.Get();
        int translated = Call([&] { return ::TranslateAcceleratorA(target, table, &message); });
        if (translated) {
            return translated;
        }
    }
    // Only messages addressed to a form's own window, not to its controls.
    VyForm* form = FindForm(message.hwnd);
    // A message that IsDialogMessage has handled, such as Tab moving between controls, must not be
    // dispatched again.
    if (form && form->GetHandle() && form->IsDialogMessage(message)) {
        return TRUE;
    }
    ::TranslateMessage(&message);
    return static_cast<int>(Call([&] { return ::DispatchMessageA(&message); }));
}

int VyForm::PumpMessages()
{
    MSG message{};
    // PeekMessage never waits, so this returns once the queue is empty.
    while (Call([&] { return ::PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE); })) {
        TranslateAndDispatch(message);
    }
    return 0;
}

void VyForm::SetAccelerators(VyWindow& target, const AcceleratorMap& map)
{
    std::vector<ACCEL> table;
    table.reserve(map.size());
    for (const auto& entry : map) {
        // Each entry maps a key to the command ID that TranslateAccelerator sends to the target.
        table.push_back(ACCEL{entry.first.GetFlags(), entry.first.GetKey(), entry.second});
    }
    HACCEL handle = ::CreateAcceleratorTableA(table.data(), static_cast<int>(table.size()));
    if (!handle) {
        Raise("::CreateAcceleratorTable", 207);
    }
    // The old table, if any, is destroyed only after the new one has been created. The target must
    // outlive the table or a later call to ClearAccelerators.
    accelerators = std::make_unique<AcceleratorHolder>(handle, &target);
}

void VyForm::ClearAccelerators()
{
    accelerators.reset();
}

WNDCLASSA VyForm::MakeWindowClass(HINSTANCE instance, const char* className)
{
    WNDCLASSA windowClass{};
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = &VyWindow::WindowProcedure;
    windowClass.hInstance = instance;
    windowClass.hIcon = ::LoadIconA(nullptr, IDI_APPLICATION);
    windowClass.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
    // A system color index plus 1, cast to a brush, is how a window class takes a system color as
    // its background.
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
    windowClass.lpszClassName = className;
    return windowClass;
}

VyForm* VyForm::FindForm(HWND handle)
{
    return FormMap().Find(handle);
}

void VyForm::RegisterForm(HWND handle, VyForm* form)
{
    FormMap().Insert(handle, form);
}

void VyForm::UnregisterForm(HWND handle, const VyForm* form)
{
    FormMap().EraseIfValue(handle, const_cast<VyForm*>(form));
}
