// The common open and save dialogs: options in, chosen paths out.
#pragma once

#include <windows.h>
#include <commdlg.h>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class VyWindow;

class VyFileDialog {
public:
    class Filter {
    public:
        Filter() = default;
        static Filter FilterWithPattern(std::string description, std::string pattern);
        const std::string& GetDescription() const { return description_; }
        void SetDescription(const std::string& description) { description_ = description; }
        std::vector<std::string>& GetPatterns() { return patterns_; }
        const std::vector<std::string>& GetPatterns() const { return patterns_; }

    private:
        std::string description_;
        std::vector<std::string> patterns_;
    };

    explicit VyFileDialog(uint32_t bufferSize);
    VyFileDialog(const VyFileDialog&) = delete;
    VyFileDialog& operator=(const VyFileDialog&) = delete;

    // Back to the defaults; the places-bar switch stays as it is.
    virtual void Reset();
    // True when the user chose a file; false when cancelled or when the dialog failed.
    virtual bool ShowDialog(const VyWindow& owner) = 0;
    bool ShowDialogWithoutOwner();

    bool GetFileMustExist() const { return fileMustExist_; }
    void SetFileMustExist(bool value) { fileMustExist_ = value; }
    bool GetPathMustExist() const { return pathMustExist_; }
    void SetPathMustExist(bool value) { pathMustExist_ = value; }
    const std::string& GetDefaultExtension() const { return defaultExtension_; }
    void SetDefaultExtension(const std::string& value) { defaultExtension_ = value; }
    bool GetDereferenceLinks() const { return dereferenceLinks_; }
    void SetDereferenceLinks(bool value) { dereferenceLinks_ = value; }
    std::string& GetFileName() { return fileName_; }
    const std::string& GetFileName() const { return fileName_; }
    void SetFileName(const std::string& value) { fileName_ = value; }
    int GetFilterIndex() const { return filterIndex_; }
    void SetFilterIndex(int value) { filterIndex_ = value; }
    const std::string& GetInitialDirectory() const { return initialDirectory_; }
    void SetInitialDirectory(const std::string& value) { initialDirectory_ = value; }
    bool GetAllowMultiSelect() const { return allowMultiSelect_; }
    void SetAllowMultiSelect(bool value) { allowMultiSelect_ = value; }
    bool GetNoChangeDirectory() const { return noChangeDirectory_; }
    void SetNoChangeDirectory(bool value) { noChangeDirectory_ = value; }
    bool GetShowHelp() const { return showHelp_; }
    void SetShowHelp(bool value) { showHelp_ = value; }
    bool GetShowPlacesBar() const { return showPlacesBar_; }
    void SetShowPlacesBar(bool value) { showPlacesBar_ = value; }
    const std::string& GetTitle() const { return title_; }
    void SetTitle(const std::string& value) { title_ = value; }
    std::vector<Filter>& GetFilters() { return filters_; }
    const std::vector<Filter>& GetFilters() const { return filters_; }
    const std::vector<std::string>& GetFileNames() const { return fileNames_; }
    uint32_t GetBufferSize() const { return bufferSize_; }

    // The filter list as the dialog takes it: description, NUL, patterns joined by ';', NUL,
    // for each filter, and one more NUL at the end; empty without filters.
    std::string BuildFilterList() const;
    // The flags that the shared fields give, with the explorer and long-name flags.
    DWORD GetCommonFlags() const;
    // The chosen paths in a result buffer: one full path when the name offset lies inside the
    // first string, else the folder followed by the names of a multiple selection.
    static std::vector<std::string> ParseResultBuffer(const char* buffer, std::size_t size, WORD fileOffset);

protected:
    // Shows the dialog through the given call with the flags of the derived class added.
    bool Show(const VyWindow& owner, DWORD flags, BOOL(WINAPI* call)(LPOPENFILENAMEA));

private:
    bool fileMustExist_;
    bool pathMustExist_;
    std::string defaultExtension_;
    bool dereferenceLinks_;
    std::string fileName_;
    int filterIndex_;
    std::string initialDirectory_;
    bool allowMultiSelect_;
    bool noChangeDirectory_;
    bool showHelp_;
    bool showPlacesBar_;
    std::string title_;
    std::vector<std::string> fileNames_;
    std::vector<Filter> filters_;
    uint32_t bufferSize_;
    std::vector<char> buffer_;

};

class VyOpenFileDialog : public VyFileDialog {
public:
    // Callers pass 0x8200: room for a long multiple selection.
    explicit VyOpenFileDialog(uint32_t bufferSize);
    void Reset() override;
    bool ShowDialog(const VyWindow& owner) override;
    DWORD GetFlags() const;

    bool GetReadOnlyChecked() const { return readOnlyChecked_; }
    void SetReadOnlyChecked(bool value) { readOnlyChecked_ = value; }
    bool GetShowReadOnly() const { return showReadOnly_; }
    void SetShowReadOnly(bool value) { showReadOnly_ = value; }

private:
    bool readOnlyChecked_;
    bool showReadOnly_;
};

class VySaveFileDialog : public VyFileDialog {
public:
    VySaveFileDialog();
    void Reset() override;
    bool ShowDialog(const VyWindow& owner) override;
    DWORD GetFlags() const;

    bool GetCreatePrompt() const { return createPrompt_; }
    void SetCreatePrompt(bool value) { createPrompt_ = value; }
    bool GetOverwritePrompt() const { return overwritePrompt_; }
    void SetOverwritePrompt(bool value) { overwritePrompt_ = value; }

private:
    bool createPrompt_;
    bool overwritePrompt_;
};
