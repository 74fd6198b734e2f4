// Top-level windows, the process's one accelerator table and the message loop.
#pragma once

#include "vyl/vy_panel.h"

#include <shellapi.h>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class VyMenu;

class VyForm : public VyPanel {
public:
    // A key of the accelerator table: FVIRTKEY always, plus FSHIFT, FCONTROL and FALT.
    class AcceleratorKey {
    public:
        AcceleratorKey();
        explicit AcceleratorKey(uint16_t key);
        AcceleratorKey(uint8_t flags, uint16_t key);
        AcceleratorKey(bool shift, bool control, bool alt, uint16_t key);
        // With the modifiers that are down at the moment of the call.
        static AcceleratorKey FromKeyboardState(uint16_t key);

        bool IsShift() const { return (flags_ & FSHIFT) != 0; }
        bool IsControl() const { return (flags_ & FCONTROL) != 0; }
        bool IsAlt() const { return (flags_ & FALT) != 0; }
        uint8_t GetFlags() const { return flags_; }
        uint16_t GetKey() const { return key_; }
        // "Shift+", "Ctrl+", "Alt+" and the keyboard layout's name of the key; empty for no key.
        std::string GetKeyText() const;
        // The record's four bytes (flags, 0, key low, key high) as eight lowercase hex digits.
        std::string ToHexString() const;
        // The default key when the text is not such a form.
        static AcceleratorKey FromHexString(const std::string& text);

        bool operator<(const AcceleratorKey& other) const
        {
            return flags_ != other.flags_ ? flags_ < other.flags_ : key_ < other.key_;
        }
        bool operator==(const AcceleratorKey& other) const { return flags_ == other.flags_ && key_ == other.key_; }

    private:
        uint8_t flags_;
        uint16_t key_;
    };

    class AcceleratorMap : public std::map<AcceleratorKey, uint16_t> {
    public:
        // Replaces the command of a key that is present.
        void Register(const AcceleratorKey& key, uint16_t commandId) { (*this)[key] = commandId; }
    };

    using CloseHandler = std::function<WMResult()>;
    using DestroyHandler = std::function<WMResult()>;
    using MouseMoveHandler = std::function<WMResult(int keys, int x, int y)>;
    using DropFilesHandler = std::function<WMResult(HDROP drop)>;

    VyForm();
    ~VyForm() override;

    DWORD GetStyle() const override { return WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX; }
    DWORD GetExtendedStyle() const override { return WS_EX_STATICEDGE; }
    bool CreatedInternal() override;
    // Where frames, dialogs and pages build their controls and register their handlers;
    // false makes the library destroy the window again.
    virtual bool Created();

    int GetExitCode() const { return exitCode_; }
    // Handed to PostQuitMessage when the window is destroyed.
    void SetExitCode(int exitCode) { exitCode_ = exitCode; }

    // The window takes the menu over and destroys it with itself.
    void SetMenu(const VyMenu& menu) const;
    VyMenu GetSystemMenu() const;
    void RegisterWMClose(CloseHandler handler, bool chain);
    void RegisterWMDestroy(DestroyHandler handler, bool chain);
    void RegisterWMMouseMove(MouseMoveHandler handler, bool chain);
    // The handler owns the drop and calls DragFinish (TakeDroppedFiles does).
    void RegisterWMDropFiles(DropFilesHandler handler, bool chain);
    // The paths of a drop, in the order dropped; ends the drop with DragFinish however it goes.
    static std::vector<std::string> TakeDroppedFiles(HDROP drop);
    // The paths of a file list in its order; the list stays its owner's (an OLE drop's medium).
    static std::vector<std::string> ReadDroppedFiles(HDROP drop);
    bool IsDialogMessage(MSG& message) const;
    // A frame gives the keyboard focus back to its control that had it last whenever the frame
    // is activated again or given the focus itself (after a dialog or a message box, after
    // another window was in front), as a dialog does; the control named here has it first.
    void KeepKeyboardFocus(const VyWindow& first);

    // Runs until WM_QUIT and returns its code.
    static int Loop();
    static int TranslateAndDispatch(MSG& message);
    static int PumpMessages();
    // One table for the whole process; a failed creation leaves the one in force.
    static void SetAccelerators(VyWindow& target, const AcceleratorMap& accelerators);
    // Takes the table out of force (before its target goes).
    static void ClearAccelerators();
    static WNDCLASSA MakeWindowClass(HINSTANCE instance, const char* className);

    // The forms whose own messages the loop gives to IsDialogMessageA.
    static VyForm* FindForm(HWND handle);
    static void RegisterForm(HWND handle, VyForm* form);
    static void UnregisterForm(HWND handle, const VyForm* form);

private:
    bool GiveFocusToKeptControl() const;

    int exitCode_;
    HWND keptFocus_ = nullptr;
};
