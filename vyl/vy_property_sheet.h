// Modal property sheets whose pages are panels built in code on an empty in-memory template;
// the four page notifications reach six per-page function objects.
#pragma once

#include "vyl/vy_form.h"
#include "vyl/vy_panel.h"

#include <windows.h>
#include <commctrl.h>
#include <prsht.h>
#include <functional>
#include <string>
#include <vector>

class VyPropertySheet : public VyForm {
public:
    class Page : public VyPanel {
    public:
        struct Handlers {
            // Empty: the page is included and created.
            std::function<bool()> Create;
            std::function<void()> Release;
            std::function<void()> SetActive;
            // Empty, or true: the page may be left.
            std::function<bool()> KillActive;
            // Empty, or true: the values are accepted.
            std::function<bool()> Apply;
            std::function<void()> Reset;
        };

        explicit Page(const std::string& title);
        ~Page() override;

        DWORD GetStyle() const override { return WS_DLGFRAME; }
        DWORD GetExtendedStyle() const override { return 0; }
        bool CreatedInternal() override;
        // Pages get their windows only from the sheet.
        void Create(const CreateParameter& parameter) override;
        // Where a page builds its controls and sets its handlers.
        virtual bool Created();

        // Dialog units.
        void SetSize(int cx, int cy);
        Handlers& GetHandlers() { return handlers_; }
        VyPropertySheet* GetPropertySheet() const { return sheet_; }
        const std::string& GetTitle() const { return title_; }
        // Enables the sheet's Apply button.
        void NotifyChanged() const;

    private:
        friend class VyPropertySheet;
        static INT_PTR CALLBACK DialogProcedure(HWND handle, UINT message, WPARAM wParam, LPARAM lParam);
        static UINT CALLBACK PageCallback(HWND handle, UINT message, LPPROPSHEETPAGEA page);
        WMResult RouteNotification(const Handler& tableHandler, WPARAM wParam, LPARAM lParam);
        void SetMessageResult(LRESULT value) const;

        PROPSHEETPAGEA record_;
        VyPropertySheet* sheet_;
        std::string title_;
        HGLOBAL template_;
        Handlers handlers_;
    };

    explicit VyPropertySheet(bool showApplyButton);
    ~VyPropertySheet() override;

    // Sheets get their windows only from ShowDialog.
    void Create(const CreateParameter& parameter) override;

    // Pages are shown in the order added; the caller keeps them alive.
    void AddPage(Page& page);
    void SetShowApplyButton(bool show) { showApplyButton_ = show; }
    bool IsShowApplyButton() const { return showApplyButton_; }
    // Modal; true only when the sheet ended asking for a restart or a reboot (results 2 and 3):
    // the pages' Apply handlers carry the outcome.
    bool ShowDialog(VyWindow& owner);

private:
    static int CALLBACK SheetCallback(HWND handle, UINT message, LPARAM lParam);

    std::vector<Page*> pages_;
    bool showApplyButton_;
};
