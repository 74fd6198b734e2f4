/*
 * Wraps LoadLibraryA, LoadStringA and GetProcAddress, turning each failure into
 * VyWindowsSystemCallException with the last error. The file-name constructor loads the module and
 * hands it to the wrapping constructor as owned, with no names. It then fills the export names
 * from the loaded image, so the names are read once and kept for the object's life.
 */
#include "vyl/vy_dynamic_link_library.h"
#include "vyl/vy_exception.h"

#include <imagehlp.h>

namespace {

const char* const SourceName = "vy_dynamic_link_library";

// Names ordered by the function they export, and by name-table order for one function.
std::vector<std::string> ReadExportNames(HINSTANCE module)
{
    ULONG size = 0;
    // TRUE asks for the directory as it is laid out in a mapped image, so the table offsets below
    // are added to the module's base address. A module with no export table yields no names.
    auto* directory = static_cast<const IMAGE_EXPORT_DIRECTORY*>(
        ::ImageDirectoryEntryToData(module, TRUE, IMAGE_DIRECTORY_ENTRY_EXPORT, &size));
    std::vector<std::string> names;
    if (directory == nullptr) {
        return names;
    }
    const auto* base = reinterpret_cast<const unsigned char*>(module);
    const auto* nameTable = reinterpret_cast<const DWORD*>(base + directory->AddressOfNames);
    const auto* ordinalTable = reinterpret_cast<const WORD*>(base + directory->AddressOfNameOrdinals);
    // Name-ordinal entries index the function table, so names are bucketed per function and
    // entries outside it are dropped. Example: names "b" then "a" with ordinals 1 and 0 give
    // buckets [a] and [b], so the result is "a", "b".
    std::vector<std::vector<DWORD>> namesByFunction(directory->NumberOfFunctions);
    for (DWORD i = 0; i < directory->NumberOfNames; ++i) {
        if (ordinalTable[i] < namesByFunction.size()) {
            namesByFunction[ordinalTable[i]].push_back(i);
        }
    }
    for (const auto& indices : namesByFunction) {
        for (DWORD i : indices) {
            names.emplace_back(reinterpret_cast<const char*>(base + nameTable[i]));
        }
    }
    return names;
}

HINSTANCE LoadModule(const std::string& fileName)
{
    HINSTANCE module = ::LoadLibraryA(fileName.c_str());
    if (module == nullptr) {
        throw VyWindowsSystemCallException("::LoadLibrary", ::GetLastError(), SourceName, __LINE__);
    }
    return module;
}

} // namespace

VyDynamicLinkLibrary::VyDynamicLinkLibrary(const std::string& fileName)
    : VyDynamicLinkLibrary(LoadModule(fileName), true, {})
{
    exportNames_ = ReadExportNames(GetHandle());
}

// The release lambda captures the raw module; whether it runs is left to the holder's owned flag.
VyDynamicLinkLibrary::VyDynamicLinkLibrary(HINSTANCE module, bool owned, std::vector<std::string> exportNames)
    : WindowsHandleHolder([module] { ::FreeLibrary(module); }, module, owned), exportNames_(std::move(exportNames))
{
}

std::string VyDynamicLinkLibrary::LoadString(uint32_t stringId) const
{
    // LoadStringA cuts a text that does not fit without telling; a result that nearly fills
    // the buffer may have been cut, so grow by half and ask again.
    std::vector<char> buffer;
    // Example: with size 1024, LoadStringA copies at most 1023 characters. A length of 1021 is
    // returned as it is, while 1022 or 1023 retries with 1536 and then 2304.
    for (size_t size = 1024;; size = size * 3 / 2) {
        buffer.assign(size + 1, '\0');
        int length = ::LoadStringA(GetHandle(), stringId, buffer.data(), static_cast<int>(size));
        if (length == 0) {
            throw VyWindowsSystemCallException("::LoadString", ::GetLastError(), SourceName, __LINE__);
        }
        if (static_cast<size_t>(length) < size - 2) {
            return std::string(buffer.data(), static_cast<size_t>(length));
        }
    }
}

FARPROC VyDynamicLinkLibrary::GetProcedureAddress(const std::string& name) const
{
    FARPROC address = ::GetProcAddress(GetHandle(), name.c_str());
    if (address == nullptr) {
        throw VyWindowsSystemCallException("::GetProcAddress", ::GetLastError(), SourceName, __LINE__);
    }
    return address;
}
