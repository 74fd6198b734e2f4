// The converter's program-wide settings in its ini file: window placement, automatic display
// of script columns, test mode and the error log.
#pragma once

#include <windows.h>

#include <string>

class VyException;

namespace VELKARO {

// The program's ini file: the executable's path with the extension "ini".
std::string GetSettingsFilePath();
// Points every settings operation at another file (tests); an empty path restores the default.
void SetSettingsFilePath(const std::string& path);

// The window placement under Placement of a section of the settings file; the converter's
// main window keeps it in VELKARO, the searcher in its own section.
void SavePlacementIn(const std::string& section, const WINDOWPLACEMENT& placement);
// False when no placement is stored there or the stored one is malformed.
bool LoadPlacementFrom(const std::string& section, WINDOWPLACEMENT& placement);

void SavePlacement(const WINDOWPLACEMENT& placement);
// False when no placement is stored or the stored one is malformed.
bool LoadPlacement(WINDOWPLACEMENT& placement);
// 88 (or 89) hexadecimal digits, two per byte of the record.
bool ParsePlacementHex(const std::string& text, WINDOWPLACEMENT& placement);

void SetAutoDisplayCells(bool value);
bool GetAutoDisplayCells();
bool IsTestMode();

void WriteErrorLog(const VyException& exception);

} // namespace VELKARO
