/*
 * Tests the settings module against a fresh ini file for each test. It writes and reads raw keys
 * through VyIniFile to see exactly what the module stores. Window placement is saved as 88
 * hexadecimal digits, two per byte of the 44-byte WINDOWPLACEMENT. The parameter table tests which
 * texts are accepted as placements. Other tests cover the auto-display default, the test-mode
 * switch set by hand and the error log keeping only its last entry.
 */
#include "vy_gtest.h"

#include "common/settings.h"
#include "vyl/vy_exception.h"
#include "vyl/vy_ini_file.h"

#include <windows.h>

#include <cstring>
#include <ostream>

namespace {

// Every test works on an ini file of its own.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char buffer[MAX_PATH + 1] = {};
        ::GetTempPathA(MAX_PATH, buffer);
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = info->name();
        // Parameterized test names hold '/', as in "DecodesOnlyWellFormedTexts/Exact", and a '/'
        // would add a directory level to the file name.
        for (char& c : name) {
            if (c == '/') {
                c = '-';
            }
        }
        path_ = std::string(buffer) + "velkaro-settings-" + name + "-" + std::to_string(::GetCurrentProcessId()) + ".ini";
        ::DeleteFileA(path_.c_str());
        VELKARO::SetSettingsFilePath(path_);
    }
    void TearDown() override
    {
        // An empty path makes the module go back to its default file, as
        // DefaultFileIsBesideTheProgram relies on.
        VELKARO::SetSettingsFilePath("");
        ::DeleteFileA(path_.c_str());
    }
    void SetRaw(const std::string& section, const std::string& key, const std::string& value)
    {
        VyIniFile file(path_, 0x10000);
        file.GetSection(section).SetString(key, value);
    }
    std::string GetRaw(const std::string& section, const std::string& key)
    {
        VyIniFile file(path_, 0x10000);
        // The "<missing>" default tells an absent key apart from a key stored with an empty value.
        return file.GetSection(section).GetString(key, "<missing>");
    }

    std::string path_;
};

WINDOWPLACEMENT SamplePlacement()
{
    WINDOWPLACEMENT placement = {};
    placement.length = sizeof(placement);
    placement.flags = 2;
    placement.showCmd = SW_SHOWMAXIMIZED;
    // Negative coordinates make some bytes 0xff, so the byte order and the sign both show in the
    // stored digits.
    placement.ptMinPosition = {-1, -1};
    placement.ptMaxPosition = {-8, -30};
    placement.rcNormalPosition = {10, 20, 810, 620};
    return placement;
}

TEST_F(SettingsTest, DefaultFileIsBesideTheProgram)
{
    VELKARO::SetSettingsFilePath("");
    std::string path = VELKARO::GetSettingsFilePath();
    EXPECT_EQ(path.substr(path.size() - 4), ".ini");
}

TEST_F(SettingsTest, PlacementRoundTripsAs88LowerCaseDigits)
{
    WINDOWPLACEMENT saved = SamplePlacement();
    VELKARO::SavePlacement(saved);
    std::string text = GetRaw("VELKARO", "Placement");
    // 44 bytes at two digits each give 88. The first 8 digits are the length field 0x2c in
    // little-endian order. Digits 24 to 31 are byte 12, ptMinPosition.x = -1.
    ASSERT_EQ(text.size(), 88u);
    EXPECT_EQ(text.substr(0, 8), "2c000000");
    EXPECT_EQ(text.substr(24, 8), "ffffffff");
    WINDOWPLACEMENT loaded = {};
    ASSERT_TRUE(VELKARO::LoadPlacement(loaded));
    EXPECT_EQ(std::memcmp(&saved, &loaded, sizeof(saved)), 0);
}

TEST_F(SettingsTest, NoPlacementStored)
{
    WINDOWPLACEMENT loaded = {};
    EXPECT_FALSE(VELKARO::LoadPlacement(loaded));
    // A key of the right length stored under the lower-case name still loads nothing.
    SetRaw("VELKARO", "placement", std::string(88, '0'));
    // The key name is compared byte for byte.
    EXPECT_FALSE(VELKARO::LoadPlacement(loaded));
}

struct HexCase {
    const char* label;
    std::string text;
    bool accepted;
};

void PrintTo(const HexCase& c, std::ostream* os) { *os << c.label; }

class PlacementHexTest : public SettingsTest, public ::testing::WithParamInterface<HexCase> {};

TEST_P(PlacementHexTest, DecodesOnlyWellFormedTexts)
{
    SetRaw("VELKARO", "Placement", GetParam().text);
    WINDOWPLACEMENT loaded = {};
    EXPECT_EQ(VELKARO::LoadPlacement(loaded), GetParam().accepted);
}

// Starts with the length field 44 in little-endian order and fills the remaining 40 bytes with
// 0xaa.
std::string Hex88() { return std::string("2c000000") + std::string(80, 'a'); }

INSTANTIATE_TEST_SUITE_P(
    Texts, PlacementHexTest,
    ::testing::Values(HexCase{"Exact", Hex88(), true}, HexCase{"UpperCaseDigits", "2C000000" + std::string(80, 'F'), true},
                      HexCase{"OneExtraCharacterIsIgnored", Hex88() + "z", true},
                      HexCase{"TooShort", Hex88().substr(0, 87), false}, HexCase{"TooLong", Hex88() + "00", false},
                      HexCase{"NotHexadecimal", "zz" + Hex88().substr(2), false},
                      HexCase{"BadPairAtTheEnd", Hex88().substr(0, 86) + "g0", false}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(ParsePlacementHex, BytesBeforeABadPairStayWritten)
{
    WINDOWPLACEMENT placement = {};
    std::string text = "0102" + std::string("zz") + std::string(82, '0');
    // "0102" decodes to bytes 1 and 2 before "zz" fails, and those bytes stay in the structure
    // even though the call reports failure.
    EXPECT_FALSE(VELKARO::ParsePlacementHex(text, placement));
    const auto* bytes = reinterpret_cast<const unsigned char*>(&placement);
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(bytes[1], 2);
}

TEST_F(SettingsTest, AutoDisplayCellsDefaultsToOn)
{
    // With no key stored the setting reads as on, and switching it off stores "0".
    EXPECT_TRUE(VELKARO::GetAutoDisplayCells());
    VELKARO::SetAutoDisplayCells(false);
    EXPECT_EQ(GetRaw("VELKARO", "AutoDisplayCells"), "0");
    EXPECT_FALSE(VELKARO::GetAutoDisplayCells());
    VELKARO::SetAutoDisplayCells(true);
    EXPECT_TRUE(VELKARO::GetAutoDisplayCells());
}

TEST_F(SettingsTest, TestModeIsSetByHand)
{
    EXPECT_FALSE(VELKARO::IsTestMode());
    SetRaw("VELKARO", "TestMode", "1");
    EXPECT_TRUE(VELKARO::IsTestMode());
}

TEST_F(SettingsTest, ErrorLogKeepsTheLastException)
{
    // The second write replaces the first, so Dump holds only the file-access exception. Time is
    // only checked for a date separator and a time separator, because its value depends on the
    // clock.
    VELKARO::WriteErrorLog(VyInternalException("vy_path", 232));
    VELKARO::WriteErrorLog(VyFileAccessException("C:\\a.wav", 2));
    EXPECT_EQ(GetRaw("ErrorLog", "Dump"), "class VyFileAccessException : C:\\a.wav(errno = 2)");
    std::string time = GetRaw("ErrorLog", "Time");
    EXPECT_NE(time.find('/'), std::string::npos);
    EXPECT_NE(time.find(':'), std::string::npos);
}

} // namespace
