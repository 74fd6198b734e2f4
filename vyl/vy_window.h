// Window objects: one object per window, a process-wide registry from handle to object, and
// handler tables keyed by message number that the one shared window procedure dispatches to.
#pragma once

#include <windows.h>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>

class VyFont;
class VyIcon;
class VyReleasableDeviceContext;
class VyExtraordinarilyWindow;

class VyWindow {
public:
    // A handler's answer.
    struct WMResult {
        enum class Kind : int32_t {
            Handled = 0,
            NotHandled = 1,
            PassToParent = 2,
            SetMessageResult = 3, // dialogs: DWLP_MSGRESULT = value, the procedure returns TRUE
            ReturnValue = 4,      // dialogs: the procedure returns value
        };
        Kind kind;
        LRESULT value;

        static WMResult Handled(LRESULT value = 0) { return {Kind::Handled, value}; }
        static WMResult NotHandled() { return {Kind::NotHandled, 0}; }
        static WMResult PassToParent() { return {Kind::PassToParent, 0}; }
        static WMResult SetMessageResult(LRESULT value) { return {Kind::SetMessageResult, value}; }
        static WMResult ReturnValue(LRESULT value) { return {Kind::ReturnValue, value}; }
    };

    using Handler = std::function<WMResult(WPARAM, LPARAM)>;

    struct CreateParameter {
        VyWindow* parent;
        int32_t id;
        HINSTANCE instance;
        void* param;
        bool child;
        bool group;

        // No parent, id 0, the executable's module, no param, child.
        CreateParameter();
        // The parent's module (the executable's without a parent), id 0.
        explicit CreateParameter(VyWindow* parent);
        CreateParameter(VyWindow* parent, int32_t id);
        static CreateParameter CreateParameterWithId(VyWindow* parent, int32_t id) { return CreateParameter(parent, id); }
        static CreateParameter CreateParameterCopy(const CreateParameter& other) { return other; }

        CreateParameter WithParent(VyWindow* value) const;
        CreateParameter WithId(int32_t value) const;
        CreateParameter WithInstance(HINSTANCE value) const;
        CreateParameter WithParam(void* value) const;
        CreateParameter WithChild(bool value) const;
        CreateParameter WithGroup(bool value) const;
    };

    // The ShowWindow commands by the names the scripts see ("HIDE" 0 to "FORCE_MINIMIZE" 11).
    class ShowCommandTable {
    public:
        ShowCommandTable();
        const std::map<int, std::string>& GetValueToName() const { return valueToName_; }
        const std::map<std::string, int>& GetNameToValue() const { return nameToValue_; }
        // An empty name, or -1, when the table has no such entry.
        std::string GetName(int value) const;
        int GetValue(const std::string& name) const;

    private:
        std::map<int, std::string> valueToName_;
        std::map<std::string, int> nameToValue_;
    };
    static const ShowCommandTable& GetShowCommandTable();

    VyWindow();
    VyWindow(const VyWindow&) = delete;
    VyWindow& operator=(const VyWindow&) = delete;

    virtual DWORD GetStyle() const = 0;
    virtual DWORD GetExtendedStyle() const = 0;
    virtual const char* GetClassName() const = 0;
    // Called once the window exists and is registered; false makes Create destroy it again.
    virtual bool CreatedInternal();
    // Leaves the window alone; only the registry entry goes.
    virtual ~VyWindow();
    virtual void Create(const CreateParameter& parameter);

    void CreateTopLevel();
    void CreateWith(const CreateParameter& parameter);

    // With chain, an existing handler runs after the new one when the new one declines.
    void RegisterSingleHandler(UINT message, Handler handler, bool chain);
    void UnregisterSingleHandler(UINT message);
    Handler GetSingleHandler(UINT message) const;
    WMResult Dispatch(UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK WindowProcedure(HWND handle, UINT message, WPARAM wParam, LPARAM lParam);
    // Dispatch with the walk to the parents, without the default procedure.
    static WMResult DispatchByHandle(HWND handle, UINT message, WPARAM wParam, LPARAM lParam);
    // Attaches the object to the window whose handle it holds; unanswered messages go to the old procedure.
    void Subclass();
    static void RegisterWindowClass(const WNDCLASSA& windowClass);
    static void InitializeCommonControls();

    // The process-wide registry from handle to object.
    static VyWindow* FindObject(HWND handle);
    static void RegisterObject(HWND handle, VyWindow* object);
    static void UnregisterObject(HWND handle, const VyWindow* object);

    // The desktop window, and the owner that stands for none; neither is ever registered.
    static VyExtraordinarilyWindow& GetDesktop();
    static VyExtraordinarilyWindow& GetNullOwner();

    LRESULT SendMessage(UINT message, WPARAM wParam, LPARAM lParam) const;
    void PostMessage(UINT message, WPARAM wParam, LPARAM lParam) const;
    LRESULT Close() const;

    VyWindow* GetParent() const { return parent_; }
    HWND GetHandle() const { return handle_; }
    int32_t GetId() const { return id_; }
    HINSTANCE GetInstance() const { return instance_; }

    int64_t GetWindowLongPtrA(int index) const;
    void SetWindowLongPtrA(int index, int64_t value) const;
    uint64_t GetClassLongPtrA(int index) const;
    void SetClassLongPtrA(int index, int64_t value) const;

    RECT GetRectangle() const;
    POINT GetPosition() const;
    int GetWidth() const;
    int GetHeight() const;
    POINT GetPositionInParent() const;
    int GetClientWidth() const;
    int GetClientHeight() const;
    std::pair<int, int> GetClientSize() const;
    POINT GetClientOffset() const;
    void SetClientSize(int width, int height, bool hasMenu) const;
    void SetPosition(int x, int y) const;
    void SetSize(int width, int height) const;
    void SetPositionSize(int x, int y, int width, int height, bool repaint = true) const;
    void SetRectangle(const RECT& rectangle) const;
    void MoveToCenterOf(const VyWindow& other) const;
    void MoveToCenterOfParent() const;
    WINDOWPLACEMENT& GetWindowPlacement(WINDOWPLACEMENT& placement) const;
    void SetWindowPlacement(WINDOWPLACEMENT& placement) const;
    POINT ScreenToClient(POINT point) const;
    POINT ClientToScreen(POINT point) const;

    bool Show() const;
    bool Hide() const;
    bool Minimize() const;
    bool Maximize() const;
    bool Restore() const;
    bool ShowWithCommand(int command) const;
    bool IsIconic() const;
    bool IsZoomed() const;
    bool IsVisible() const;
    bool IsEnabled() const;
    void SetEnabled(bool enabled) const;
    void SetActive() const;
    void SetFocus() const;
    void SetForeground() const;
    void BringToTop() const;
    void SendToBottom() const;
    void PlaceBehind(const VyWindow& other) const;
    void SetTopMost(bool topMost) const;
    void ApplyStyle(DWORD style) const;
    void SetFont(const VyFont& font) const;
    void SetIcon(const VyIcon& icon) const;
    void SetSmallIcon(const VyIcon& icon) const;
    void DragAcceptFiles(bool accept) const;

    void Update() const;
    void Invalidate() const;
    void DisableRedraw() const;
    void EnableRedraw() const;
    // Runs the function with redrawing off; redrawing comes back also when it raises.
    void StopRedraw(const std::function<void()>& function) const;
    VyReleasableDeviceContext GetDeviceContext() const;
    int GetTextLength() const;
    std::string GetText() const;
    void SetText(const std::string& text) const;
    void SetCapture() const;
    bool IsCapturing() const;
    static void ReleaseCapture();
    static POINT GetCursorPosition();
    static void SetCursorPosition(POINT point);
    static int SignedLowWord(LPARAM value) { return static_cast<int16_t>(value & 0xFFFF); }
    static int SignedHighWord(LPARAM value) { return static_cast<int16_t>((value >> 16) & 0xFFFF); }

protected:
    // For the classes that get their windows elsewhere (dialogs, sheets, pages).
    void SetHandle(HWND handle) { handle_ = handle; }
    void SetParent(VyWindow* parent) { parent_ = parent; }
    void SetId(int32_t id) { id_ = id; }
    void SetInstance(HINSTANCE instance) { instance_ = instance; }

private:
    void MoveTo(int x, int y, int width, int height, bool repaint) const;
    void PlaceInZOrder(HWND insertAfter, uint32_t line) const;

    VyWindow* parent_;
    HWND handle_;
    int32_t id_;
    HINSTANCE instance_;
    WNDPROC previousProcedure_;
    std::unordered_map<UINT, std::shared_ptr<const Handler>> handlers_;
};

// A window that the library did not create: never registered, so its handlers never run.
class VyExtraordinarilyWindow : public VyWindow {
public:
    explicit VyExtraordinarilyWindow(HWND handle);
    VyExtraordinarilyWindow(HWND handle, VyWindow* parent);

    DWORD GetStyle() const override { return 0; }
    DWORD GetExtendedStyle() const override { return 0; }
    const char* GetClassName() const override { return nullptr; }
};
