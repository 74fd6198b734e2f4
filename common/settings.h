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

// The smallest normal rectangle of a main window that a stored placement may give it: a
// smaller one (a title bar alone, or an inverted one that the system makes so) is no window
// to work in.
constexpr int MinimumPlacementWidth = 200;
constexpr int MinimumPlacementHeight = 150;
// Whether a stored placement may be applied as it is: its normal rectangle lies on a monitor
// (its title bar and at least the minimum size of it) and is at least the minimum size.
// Otherwise the window keeps the place it was created at.
bool IsUsablePlacement(const WINDOWPLACEMENT& placement);

void SetAutoDisplayCells(bool value);
bool GetAutoDisplayCells();
bool IsTestMode();

void WriteErrorLog(const VyException& exception);

} // namespace VELKARO
