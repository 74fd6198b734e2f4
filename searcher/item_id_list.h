// Folders and files of the shell namespace as absolute item ID lists. The searcher walks the
// shell from its Drives folder instead of the file system, so virtual folders show as well.
#pragma once

#include <windows.h>
#include <shlobj.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class VyWindow;

namespace VELKARO {
namespace Searcher {

// COM for the calling thread, and that thread's own desktop folder, while the scope lives.
// Shell objects belong to the apartment that made them, so every shell call of this unit runs
// inside one; a thread that makes many calls (a task, the parse thread) keeps one for its life,
// and the nested scopes of the single calls then cost next to nothing.
class ShellScope {
public:
    ShellScope();
    ShellScope(const ShellScope&) = delete;
    ShellScope& operator=(const ShellScope&) = delete;
    ~ShellScope();

    // Null when the shell gave none.
    IShellFolder* GetDesktopFolder() const { return desktop_; }

private:
    bool uninitialize_ = false;
    IShellFolder* desktop_ = nullptr;
};

// Immutable, so one object may be queried from any thread; it holds no interface pointer.
class ItemIDList {
public:
    using SharedPtr = std::shared_ptr<ItemIDList>;

    // What the shell says of an item, asked of its parent folder while that is bound. Every
    // query by the absolute list binds the parent again, and binding reads a desktop.ini of
    // every folder on the way (under Wine a scan of each folder, so a folder of thousands of
    // files cost milliseconds per query); the children of a file-system folder's enumeration
    // carry these answers, those of other folders ask for themselves.
    struct Facts {
        uint32_t attributes = 0;
        bool hasPath = false;
        std::string path;
        std::string displayName;
        bool hasTypeName = false;
        std::string typeName;
        // -1: ask the shell when needed.
        int iconIndex = -1;
    };

    // Takes the absolute list, which the object frees with CoTaskMemFree.
    explicit ItemIDList(LPITEMIDLIST list);
    ItemIDList(LPITEMIDLIST list, Facts facts);
    ItemIDList(const ItemIDList&) = delete;
    ItemIDList& operator=(const ItemIDList&) = delete;
    ~ItemIDList();

    // The root of the folder tree; null when the shell gives no Drives folder. The owner (may
    // be null) parents whatever the shell shows while it works.
    static SharedPtr GetDrivesItemIDList(const VyWindow* owner);

    LPCITEMIDLIST GetList() const { return list_; }
    // Empty for an item without a file-system path.
    std::string GetPath() const;
    std::string GetPathOrThrow() const;
    std::string GetDisplayName() const;
    std::string GetTypeName() const;
    int GetIconIndex() const;
    int GetOpenIconIndex() const;
    uint32_t GetAttributes() const;

    bool HasSubFolder() const { return (GetAttributes() & SFGAO_HASSUBFOLDER) != 0; }
    bool IsGhosted() const { return (GetAttributes() & SFGAO_GHOSTED) != 0; }
    bool IsLink() const { return (GetAttributes() & SFGAO_LINK) != 0; }
    bool IsShare() const { return (GetAttributes() & SFGAO_SHARE) != 0; }
    bool IsFolder() const { return (GetAttributes() & SFGAO_FOLDER) != 0; }
    bool IsFileSystem() const { return (GetAttributes() & SFGAO_FILESYSTEM) != 0; }

    // In the shell's order; hidden items never. An item that cannot be bound or enumerated as
    // a folder has no children.
    std::vector<SharedPtr> GetChildren(const VyWindow* owner, SHCONTF flags) const;
    std::vector<SharedPtr> GetChildFolders(const VyWindow* owner) const { return GetChildren(owner, SHCONTF_FOLDERS); }
    std::vector<SharedPtr> GetChildNonFolders(const VyWindow* owner) const
    {
        return GetChildren(owner, SHCONTF_NONFOLDERS);
    }

private:
    static std::optional<Facts> FactsOf(IShellFolder& folder, IShellFolder2* details, LPCITEMIDLIST child);
    bool IsFileSystemFolder() const;

    LPITEMIDLIST list_;
    // Present for the children of an enumeration.
    std::optional<Facts> facts_;
};

} // namespace Searcher
} // namespace VELKARO
