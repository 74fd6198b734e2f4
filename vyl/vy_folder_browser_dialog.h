// The shell's folder browser, opened at a preselected folder.
#pragma once

#include <windows.h>
#include <string>

class VyWindow;

class VyFolderBrowserDialog {
public:
    VyFolderBrowserDialog() = default;

    std::string& GetPath() { return path_; }
    const std::string& GetPath() const { return path_; }
    void SetPath(const std::string& path) { path_ = path; }
    const std::string& GetTitle() const { return title_; }
    void SetTitle(const std::string& title) { title_ = title; }
    void Clear();

    // True with the chosen folder in the path; false, path unchanged, when the user cancelled.
    bool ShowDialog();
    bool ShowDialogFor(const VyWindow& owner);

private:
    static int CALLBACK BrowseCallback(HWND handle, UINT message, LPARAM lParam, LPARAM data);
    bool ShowOwnedBy(HWND owner);

    std::string path_;
    std::string title_;
};
