// A loaded module (DLL) with the names it exports; copies share the one module.
#pragma once

#include <windows.h>

#include "vyl/vy_windows_handle_holder.h"

#include <cstdint>
#include <string>
#include <vector>

class VyDynamicLinkLibrary : public VyUtility::WindowsHandleHolder<HINSTANCE> {
public:
    // Loads the module; a failure raises VyWindowsSystemCallException ("::LoadLibrary").
    explicit VyDynamicLinkLibrary(const std::string& fileName);
    // Wraps a module that is already loaded; FreeLibrary runs with the last copy only when owned.
    VyDynamicLinkLibrary(HINSTANCE module, bool owned, std::vector<std::string> exportNames);
    virtual ~VyDynamicLinkLibrary() = default;

    // The text of a string resource; an empty or missing one raises ("::LoadString").
    std::string LoadString(uint32_t stringId) const;
    // Raises ("::GetProcAddress") when the module exports no such name.
    FARPROC GetProcedureAddress(const std::string& name) const;
    const std::vector<std::string>& GetExportNames() const { return exportNames_; }

private:
    std::vector<std::string> exportNames_;
};
