/*
 * Reads and writes the program's ini settings. Every function opens the settings file anew through
 * VyIniFile and GetSettingsFilePath, so the only state kept between calls is the path override. A
 * window placement is stored as the raw bytes of its WINDOWPLACEMENT record, written as two hex
 * digits per byte under the Placement key. ParsePlacementHex turns the text back into the record,
 * and IsUsablePlacement decides whether a loaded placement may be applied. The error log writes a
 * time and the exception's dump under a section of its own.
 */
#include "common/settings.h"

#include "vyl/vy_date_time.h"
#include "vyl/vy_exception.h"
#include "vyl/vy_ini_file.h"
#include "vyl/vy_path.h"
#include "vyl/vy_utility.h"

#include <algorithm>
#include <cstdio>

namespace VELKARO {

namespace {

constexpr uint32_t BufferSize = 0x10000;
constexpr const char* MainSection = "VELKARO";
constexpr const char* ErrorLogSection = "ErrorLog";
constexpr const char* PlacementKey = "Placement";

// Saving and parsing both rest on this size: 44 bytes give the 88 hex digits that
// ParsePlacementHex requires.
static_assert(sizeof(WINDOWPLACEMENT) == 44, "the stored placement is the 44-byte record");

// A function-local static, so the override exists at its first use whatever order globals are
// initialised in; an empty string means no override.
std::string& SettingsFilePathOverride()
{
    static std::string path;
    return path;
}

} // namespace

std::string GetSettingsFilePath()
{
    const std::string& path = SettingsFilePathOverride();
    return path.empty() ? VyPath::GetExecutingFilePathWithExtension("ini") : path;
}

void SetSettingsFilePath(const std::string& path) { SettingsFilePathOverride() = path; }

void SavePlacementIn(const std::string& sectionName, const WINDOWPLACEMENT& placement)
{
    // Each byte of the record, in memory order, becomes two lowercase hex digits, so a byte 0x2c
    // gives "2c" and the whole record gives 88 characters.
    const auto* bytes = reinterpret_cast<const unsigned char*>(&placement);
    std::string text;
    // Two digits and the zero that snprintf writes after them.
    char pair[3];
    for (size_t i = 0; i < sizeof(placement); ++i) {
        std::snprintf(pair, sizeof(pair), "%02x", bytes[i]);
        text += pair;
    }
    VyIniFile file(GetSettingsFilePath(), BufferSize);
    file.GetSection(sectionName).SetString(PlacementKey, text);
}

bool LoadPlacementFrom(const std::string& sectionName, WINDOWPLACEMENT& placement)
{
    VyIniFile file(GetSettingsFilePath(), BufferSize);
    VyIniSection section = file.GetSection(sectionName);
    auto keys = section.GetKeyNames();
    // An absent key is told apart from an empty value. Only an absent key returns false without
    // parsing; an empty value still fails, on its length, in ParsePlacementHex.
    if (std::find(keys.begin(), keys.end(), PlacementKey) == keys.end()) {
        return false;
    }
    return ParsePlacementHex(section.GetString(PlacementKey, ""), placement);
}

void SavePlacement(const WINDOWPLACEMENT& placement) { SavePlacementIn(MainSection, placement); }

bool LoadPlacement(WINDOWPLACEMENT& placement) { return LoadPlacementFrom(MainSection, placement); }

bool IsUsablePlacement(const WINDOWPLACEMENT& placement)
{
    const RECT& place = placement.rcNormalPosition;
    // Window coordinates are 16-bit: the system moves a window beyond them to its edge and
    // shrinks it to a title bar.
    for (LONG coordinate : {place.left, place.top, place.right, place.bottom}) {
        if (coordinate < -32768 || coordinate > 32767) {
            return false;
        }
    }
    // The width and height of the normal rectangle. An inverted rectangle gives a negative size
    // and fails here.
    if (place.right - place.left < MinimumPlacementWidth || place.bottom - place.top < MinimumPlacementHeight) {
        return false;
    }
    // MONITOR_DEFAULTTONULL gives null when the rectangle touches no monitor, so a placement that
    // lies off every screen fails instead of being moved to the nearest monitor.
    HMONITOR monitor = ::MonitorFromRect(&place, MONITOR_DEFAULTTONULL);
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    if (monitor == nullptr || !::GetMonitorInfoA(monitor, &info)) {
        return false;
    }
    // The title bar on the monitor, and at least a window of the minimum size visible on it.
    RECT visible{};
    const RECT& screen = info.rcMonitor;
    // The top edge must fall within the monitor's rows so the title bar can be reached, and the
    // part on the monitor must itself reach the minimum size. Example: an 800x600 window whose
    // left edge is 100 pixels before the right edge of a 1920-wide monitor keeps a visible part
    // only 100 wide, and fails.
    return place.top >= screen.top && place.top < screen.bottom && ::IntersectRect(&visible, &place, &screen) &&
           visible.right - visible.left >= MinimumPlacementWidth && visible.bottom - visible.top >= MinimumPlacementHeight;
}

bool ParsePlacementHex(const std::string& text, WINDOWPLACEMENT& placement)
{
    constexpr size_t size = sizeof(WINDOWPLACEMENT);
    // One character beyond 88 is accepted. Only the first 88 characters are read, so the extra
    // character is ignored whatever it is.
    if (text.size() != size * 2 && text.size() != size * 2 + 1) {
        return false;
    }
    auto* bytes = reinterpret_cast<unsigned char*>(&placement);
    for (size_t i = 0; i < size; ++i) {
        uint32_t value = 0;
        // Each pair is read in base 16, and any pair that is not a hex number fails the whole
        // parse. Bytes written before the failing pair stay in placement.
        if (!VyUtility::StringToUnsignedInteger(text.substr(2 * i, 2), value, 16)) {
            return false;
        }
        // The mask keeps only the low byte of the parsed value.
        bytes[i] = static_cast<unsigned char>(value & 0xFF);
    }
    return true;
}

void SetAutoDisplayCells(bool value)
{
    VyIniFile file(GetSettingsFilePath(), BufferSize);
    file.GetSection(MainSection).SetBoolean("AutoDisplayCells", value);
}

bool GetAutoDisplayCells()
{
    VyIniFile file(GetSettingsFilePath(), BufferSize);
    // True when the key is absent.
    return file.GetSection(MainSection).GetBoolean("AutoDisplayCells", true);
}

bool IsTestMode()
{
    VyIniFile file(GetSettingsFilePath(), BufferSize);
    // Off unless the file sets the key.
    return file.GetSection(MainSection).GetBoolean("TestMode", false);
}

void WriteErrorLog(const VyException& exception)
{
    VyIniFile file(GetSettingsFilePath(), BufferSize);
    VyIniSection section = file.GetSection(ErrorLogSection);
    section.SetString("Time", VyDateTime().ToString());
    section.SetString("Dump", exception.Dump());
}

} // namespace VELKARO
