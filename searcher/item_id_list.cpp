#include "searcher/item_id_list.h"
#include "vyl/vy_exception.h"
#include "vyl/vy_window.h"

#include <objbase.h>
#include <shellapi.h>
#include <shlwapi.h>

namespace VELKARO {
namespace Searcher {

namespace {

const char* const Unit = "searcher\\item_id_list";

HWND HandleOf(const VyWindow* owner)
{
    return owner ? owner->GetHandle() : nullptr;
}

// Releases an interface however the scope is left.
template <class Interface>
class Held {
public:
    Held() = default;
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    ~Held()
    {
        if (p_) {
            p_->Release();
        }
    }
    Interface** Out() { return &p_; }
    Interface* operator->() const { return p_; }
    Interface* Get() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }

private:
    Interface* p_ = nullptr;
};

// The shell functions below do not all set the last error when they fail; an exception must
// never carry a stale code or "success", so a failure without one gets the given code.
[[noreturn]] void RaiseShellError(const char* apiName, DWORD fallback, uint32_t line)
{
    DWORD error = ::GetLastError();
    throw VyWindowsSystemCallException(apiName, error ? error : fallback, Unit, line);
}

// A zero return is a failure for the queries that report one.
bool QueryFileInfo(LPCITEMIDLIST list, UINT flags, SHFILEINFOA& info)
{
    ShellScope shell;
    info = SHFILEINFOA();
    ::SetLastError(0);
    return ::SHGetFileInfoA(reinterpret_cast<LPCSTR>(list), 0, &info, sizeof(info), SHGFI_PIDL | flags) != 0;
}

SHFILEINFOA FileInfoOrThrow(LPCITEMIDLIST list, UINT flags, uint32_t line)
{
    SHFILEINFOA info;
    if (!QueryFileInfo(list, flags, info)) {
        RaiseShellError("::SHGetFileInfo", ERROR_FILE_NOT_FOUND, line);
    }
    return info;
}

// A shell string as text; false when there is none.
bool TextOf(STRRET& text, LPCITEMIDLIST child, std::string& result)
{
    char buffer[MAX_PATH * 2] = {};
    if (FAILED(::StrRetToBufA(&text, child, buffer, sizeof(buffer)))) {
        return false;
    }
    result = buffer;
    return true;
}

} // namespace

// The answers that the queries by the absolute list give, taken as those queries take them
// from the parent folder: the attributes asked in full, the path of a file-system item as its
// parsing name, the name shown in its folder, the folder's type column and, for files that are
// no links, the icon. Null when the folder answers no name: the item then asks for itself.
std::optional<ItemIDList::Facts> ItemIDList::FactsOf(IShellFolder& folder, IShellFolder2* details, LPCITEMIDLIST child)
{
    Facts facts;
    ULONG attributes = 0xFFFFFFFF;
    if (FAILED(folder.GetAttributesOf(1, &child, &attributes))) {
        return std::nullopt;
    }
    facts.attributes = attributes;
    STRRET text{};
    if (FAILED(folder.GetDisplayNameOf(child, SHGDN_INFOLDER, &text)) || !TextOf(text, child, facts.displayName)) {
        return std::nullopt;
    }
    if (attributes & SFGAO_FILESYSTEM) {
        text = STRRET{};
        facts.hasPath = SUCCEEDED(folder.GetDisplayNameOf(child, SHGDN_FORPARSING, &text)) &&
                        TextOf(text, child, facts.path) && !facts.path.empty() && facts.path.size() < MAX_PATH;
        if (!facts.hasPath) {
            return std::nullopt;
        }
    }
    SHELLDETAILS type{};
    if (details && SUCCEEDED(details->GetDetailsOf(child, 2, &type))) {
        facts.hasTypeName = TextOf(type.str, child, facts.typeName);
    }
    // A folder's and a link's icons depend on how they are asked for; a plain file's do not.
    if (!(attributes & (SFGAO_FOLDER | SFGAO_LINK))) {
        facts.iconIndex = ::SHMapPIDLToSystemImageListIndex(&folder, child, nullptr);
    }
    return facts;
}

ShellScope::ShellScope()
{
    // S_FALSE (already initialised here) is balanced like S_OK; a thread already in the
    // multi-threaded apartment keeps it and must not be uninitialised by us.
    HRESULT result = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    uninitialize_ = SUCCEEDED(result);
    if (FAILED(::SHGetDesktopFolder(&desktop_))) {
        desktop_ = nullptr;
    }
}

ShellScope::~ShellScope()
{
    if (desktop_) {
        desktop_->Release();
    }
    if (uninitialize_) {
        ::CoUninitialize();
    }
}

ItemIDList::ItemIDList(LPITEMIDLIST list) : list_(list)
{
}

ItemIDList::ItemIDList(LPITEMIDLIST list, Facts facts) : list_(list), facts_(std::move(facts))
{
}

ItemIDList::~ItemIDList()
{
    ::CoTaskMemFree(list_);
}

ItemIDList::SharedPtr ItemIDList::GetDrivesItemIDList(const VyWindow* owner)
{
    ShellScope shell;
    LPITEMIDLIST list = nullptr;
    if (FAILED(::SHGetSpecialFolderLocation(HandleOf(owner), CSIDL_DRIVES, &list)) || !list) {
        return nullptr;
    }
    return std::make_shared<ItemIDList>(list);
}

std::string ItemIDList::GetPath() const
{
    if (facts_) {
        return facts_->hasPath ? facts_->path : std::string();
    }
    ShellScope shell;
    char path[MAX_PATH] = {};
    if (!::SHGetPathFromIDListA(list_, path)) {
        return std::string();
    }
    return path;
}

std::string ItemIDList::GetPathOrThrow() const
{
    if (facts_ && facts_->hasPath) {
        return facts_->path;
    }
    ShellScope shell;
    char path[MAX_PATH] = {};
    ::SetLastError(0);
    if (!::SHGetPathFromIDListA(list_, path)) {
        // The call reports no reason; an item without a path is what it means.
        throw VyWindowsSystemCallException("::SHGetPathFromIDList", ERROR_PATH_NOT_FOUND, Unit, 57);
    }
    return path;
}

std::string ItemIDList::GetDisplayName() const
{
    if (facts_) {
        return facts_->displayName;
    }
    return FileInfoOrThrow(list_, SHGFI_DISPLAYNAME, 80).szDisplayName;
}

std::string ItemIDList::GetTypeName() const
{
    if (facts_ && facts_->hasTypeName) {
        return facts_->typeName;
    }
    return FileInfoOrThrow(list_, SHGFI_TYPENAME, 91).szTypeName;
}

int ItemIDList::GetIconIndex() const
{
    if (facts_ && facts_->iconIndex >= 0) {
        return facts_->iconIndex;
    }
    SHFILEINFOA info;
    QueryFileInfo(list_, SHGFI_SYSICONINDEX, info);
    return info.iIcon;
}

int ItemIDList::GetOpenIconIndex() const
{
    SHFILEINFOA info;
    QueryFileInfo(list_, SHGFI_SYSICONINDEX | SHGFI_OPENICON, info);
    return info.iIcon;
}

uint32_t ItemIDList::GetAttributes() const
{
    if (facts_) {
        return facts_->attributes;
    }
    return FileInfoOrThrow(list_, SHGFI_ATTRIBUTES, 120).dwAttributes;
}

// Only a file-system folder answers for its children as the shell answers each of them asked
// alone: the details of a virtual folder have other columns (the Drives folder's third is a
// drive's size), and the desktop holds virtual folders beside its files.
bool ItemIDList::IsFileSystemFolder() const
{
    return list_->mkid.cb != 0 && !GetPath().empty();
}

std::vector<ItemIDList::SharedPtr> ItemIDList::GetChildren(const VyWindow* owner, SHCONTF flags) const
{
    std::vector<SharedPtr> children;
    ShellScope shell;
    if (!shell.GetDesktopFolder()) {
        return children;
    }
    Held<IShellFolder> folder;
    // The desktop binds only its descendants; the desktop itself is the empty list.
    HRESULT bound = list_->mkid.cb == 0
                        ? shell.GetDesktopFolder()->QueryInterface(IID_IShellFolder, reinterpret_cast<void**>(folder.Out()))
                        : shell.GetDesktopFolder()->BindToObject(list_, nullptr, IID_IShellFolder,
                                                                 reinterpret_cast<void**>(folder.Out()));
    if (FAILED(bound) || !folder) {
        return children;
    }
    Held<IEnumIDList> enumerator;
    if (folder->EnumObjects(HandleOf(owner), flags, enumerator.Out()) != S_OK || !enumerator) {
        return children;
    }
    // Without it the type names are asked item by item.
    Held<IShellFolder2> details;
    folder->QueryInterface(IID_IShellFolder2, reinterpret_cast<void**>(details.Out()));
    const bool answersAsAlone = IsFileSystemFolder();
    LPITEMIDLIST child = nullptr;
    while (enumerator->Next(1, &child, nullptr) == S_OK && child) {
        std::optional<Facts> facts;
        try {
            if (answersAsAlone) {
                facts = FactsOf(*folder.Get(), details.Get(), child);
            }
        } catch (...) {
            ::CoTaskMemFree(child);
            throw;
        }
        LPITEMIDLIST absolute = ::ILCombine(list_, child);
        ::CoTaskMemFree(child);
        child = nullptr;
        if (!absolute) {
            throw std::bad_alloc();
        }
        try {
            children.push_back(facts ? std::make_shared<ItemIDList>(absolute, std::move(*facts))
                                     : std::make_shared<ItemIDList>(absolute));
        } catch (...) {
            ::ILFree(absolute);
            throw;
        }
    }
    return children;
}

} // namespace Searcher
} // namespace VELKARO
