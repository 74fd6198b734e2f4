// A loaded module (DLL) with the names it exports; copies share the one module.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class VyDynamicLinkLibrary {
public:
    // Loads the module; a failure raises VyWindowsSystemCallException ("::LoadLibrary").
    explicit VyDynamicLinkLibrary(const std::string& fileName);
    // Wraps a module that is already loaded; FreeLibrary runs with the last copy only when owned.
    VyDynamicLinkLibrary(HINSTANCE module, bool owned, std::vector<std::string> exportNames);
    virtual ~VyDynamicLinkLibrary() = default;

    HINSTANCE GetHandle() const { return module_.get(); }
    // The text of a string resource; an empty or missing one raises ("::LoadString").
    std::string LoadString(uint32_t stringId) const;
    // Raises ("::GetProcAddress") when the module exports no such name.
    FARPROC GetProcedureAddress(const std::string& name) const;
    const std::vector<std::string>& GetExportNames() const { return exportNames_; }

private:
    std::shared_ptr<std::remove_pointer_t<HINSTANCE>> module_;
    std::vector<std::string> exportNames_;
};
