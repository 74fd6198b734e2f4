// Standard message boxes; one owned by a window is centred on it.
#pragma once

#include "vyl/vy_string.h"

#include <windows.h>
#include <string>

class VyWindow;

class VyMessageBox {
public:
    VyMessageBox(int buttonType, std::string text, std::string caption, int icon);

    int GetButtonType() const { return buttonType_; }
    const std::string& GetText() const { return text_; }
    void SetText(const std::string& text) { text_ = text; }
    void AppendText(const std::string& text) { text_ += text; }
    VyString::Appender GetTextAppender() { return VyString::Appender(text_); }
    const std::string& GetCaption() const { return caption_; }
    void SetCaption(const std::string& caption) { caption_ = caption; }
    int GetIcon() const { return icon_; }
    void SetIcon(int icon) { icon_ = icon; }
    int GetExtraFlags() const { return extraFlags_; }
    void SetExtraFlags(int flags) { extraFlags_ = flags; }

    // Both return the ID of the button pressed, or 0 when MessageBoxA failed.
    int Show() const;
    int ShowFor(const VyWindow& owner);

    static LRESULT CALLBACK CallWndProcRetHook(int code, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK CenteringWindowProcedure(HWND handle, UINT message, WPARAM wParam, LPARAM lParam);

private:
    UINT GetFlags() const { return static_cast<UINT>(extraFlags_ | icon_ | buttonType_); }

    int buttonType_;
    std::string text_;
    std::string caption_;
    int icon_;
    int extraFlags_;
    HHOOK hook_;
    const VyWindow* owner_;
};

// One button set fixed by the type: 0 MB_OK to 5 MB_RETRYCANCEL.
template <int ButtonType>
class VyMessageBoxWithType : public VyMessageBox {
    static_assert(ButtonType >= 0 && ButtonType <= 5, "a button set of MessageBoxA");

public:
    VyMessageBoxWithType(std::string text, std::string caption, int icon)
        : VyMessageBox(ButtonType, std::move(text), std::move(caption), icon)
    {
    }
};
