#include "searcher/item_id_list.h"
#include "vyl/vy_exception.h"
#include "vyl/vy_window.h"

#include <objbase.h>
#include <shellapi.h>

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

} // namespace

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
    ShellScope shell;
    char path[MAX_PATH] = {};
    if (!::SHGetPathFromIDListA(list_, path)) {
        return std::string();
    }
    return path;
}

std::string ItemIDList::GetPathOrThrow() const
{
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
    return FileInfoOrThrow(list_, SHGFI_DISPLAYNAME, 80).szDisplayName;
}

std::string ItemIDList::GetTypeName() const
{
    return FileInfoOrThrow(list_, SHGFI_TYPENAME, 91).szTypeName;
}

int ItemIDList::GetIconIndex() const
{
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
    return FileInfoOrThrow(list_, SHGFI_ATTRIBUTES, 120).dwAttributes;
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
    LPITEMIDLIST child = nullptr;
    while (enumerator->Next(1, &child, nullptr) == S_OK && child) {
        LPITEMIDLIST absolute = ::ILCombine(list_, child);
        ::CoTaskMemFree(child);
        child = nullptr;
        if (!absolute) {
            throw std::bad_alloc();
        }
        try {
            children.push_back(std::make_shared<ItemIDList>(absolute));
        } catch (...) {
            ::ILFree(absolute);
            throw;
        }
    }
    return children;
}

} // namespace Searcher
} // namespace VELKARO
