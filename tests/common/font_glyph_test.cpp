// Every text the programs draw has a glyph in the fonts the window library creates, and every
// glyph leaves pixels inside a line of its font: the default font (no face name, Shift-JIS) and
// the fixed-pitch one. The face behind them is chosen by the system, so what this checks is the
// environment the programs run in as much as the code.
#include "common/utility.h"
#include "tests/support/vy_glyph_ink.h"
#include "vy_gtest.h"
#include "vyl/vy_device_context.h"
#include "vyl/vy_font.h"

#include <windows.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A text and where it came from, for the failure message.
struct Text {
    std::string origin;
    std::u16string characters;
};

std::u16string Widen(const std::string& bytes, UINT codePage)
{
    const DWORD flags = MB_ERR_INVALID_CHARS;
    int length = ::MultiByteToWideChar(codePage, flags, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    if (length <= 0) {
        return {};
    }
    std::u16string wide(static_cast<size_t>(length), u'\0');
    ::MultiByteToWideChar(codePage, flags, bytes.data(), static_cast<int>(bytes.size()),
                          reinterpret_cast<WCHAR*>(&wide[0]), length);
    return wide;
}

std::string Narrow(const std::u16string& wide)
{
    const WCHAR* characters = reinterpret_cast<const WCHAR*>(wide.data());
    int length = ::WideCharToMultiByte(CP_UTF8, 0, characters, static_cast<int>(wide.size()), nullptr, 0, nullptr,
                                       nullptr);
    std::string bytes(static_cast<size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, characters, static_cast<int>(wide.size()), &bytes[0], length, nullptr, nullptr);
    return bytes;
}

BOOL CALLBACK AddStringBlock(HMODULE, LPCSTR, LPSTR block, LONG_PTR found)
{
    reinterpret_cast<std::vector<UINT>*>(found)->push_back(static_cast<UINT>(reinterpret_cast<UINT_PTR>(block)));
    return TRUE;
}

// Every string of a language library, read in UTF-16 as the resources hold them.
std::vector<Text> LanguageLibraryTexts(const std::string& name)
{
    const std::string path = VELKARO::Utility::GetLanguageDirectoryPath() + "\\" + name;
    HMODULE module = ::LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!module) {
        ADD_FAILURE() << "cannot load " << path;
        return {};
    }
    std::vector<UINT> blocks;
    ::EnumResourceNamesA(module, MAKEINTRESOURCEA(6), &AddStringBlock, reinterpret_cast<LONG_PTR>(&blocks));
    std::vector<Text> texts;
    for (UINT block : blocks) {
        for (UINT id = (block - 1) * 16; id < block * 16; ++id) {
            const WCHAR* text = nullptr;
            int length = ::LoadStringW(module, id, reinterpret_cast<LPWSTR>(&text), 0);
            if (length > 0) {
                texts.push_back({name + " message " + std::to_string(id), std::u16string(reinterpret_cast<const char16_t*>(text), static_cast<size_t>(length))});
            }
        }
    }
    ::FreeLibrary(module);
    return texts;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

// The string literals of a C++ or Squirrel source with their escapes decoded; literals that only
// white space separates are one text, as the compiler joins them.
std::vector<std::string> StringLiterals(const std::string& source)
{
    std::vector<std::string> literals;
    std::string current;
    bool open = false;
    size_t i = 0;
    auto hex = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : (c | 0x20) - 'a' + 10; };
    while (i < source.size()) {
        char c = source[i];
        if (c == '/' && i + 1 < source.size() && source[i + 1] == '/') {
            i = source.find('\n', i);
            if (i == std::string::npos) {
                break;
            }
            continue;
        }
        if (c == '\'') {
            // A character literal: skip it whole ('"' must not open a string).
            size_t end = source.find('\'', i + (source[i + 1] == '\\' ? 3 : 2));
            i = end == std::string::npos ? source.size() : end + 1;
            continue;
        }
        if (c == '"') {
            open = true;
            for (++i; i < source.size() && source[i] != '"'; ++i) {
                if (source[i] != '\\') {
                    current += source[i];
                    continue;
                }
                char escaped = source[++i];
                if (escaped == 'x') {
                    int value = 0;
                    while (i + 1 < source.size() && std::isxdigit(static_cast<unsigned char>(source[i + 1]))) {
                        value = value * 16 + hex(source[++i]);
                    }
                    current += static_cast<char>(value);
                } else {
                    current += escaped == 'n' ? '\n' : escaped == 'r' ? '\r' : escaped == 't' ? '\t' : escaped;
                }
            }
            ++i;
            continue;
        }
        if (open && !std::isspace(static_cast<unsigned char>(c))) {
            literals.push_back(current);
            current.clear();
            open = false;
        }
        ++i;
    }
    if (open) {
        literals.push_back(current);
    }
    return literals;
}

bool HasHighBytes(const std::string& text)
{
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return true;
        }
    }
    return false;
}

// The texts the programs carry in their code: the fixed Japanese captions and texts, written as
// Shift-JIS bytes (or as UTF-8 where the code converts them itself).
std::vector<Text> BuiltInTexts()
{
    std::vector<Text> texts;
    for (const char* file : {"common/string_table.cpp", "mainstay/converter_main.cpp", "mainstay/main_frame.cpp",
                             "searcher/searcher_main.cpp", "searcher/searcher_control.cpp",
                             "searcher/searcher_squirrel_vm.cpp", "dialogs/random_statement_dialog.cpp"}) {
        const std::string source = ReadFile(std::string(VY_TEST_SOURCE_DIR) + "/" + file);
        EXPECT_FALSE(source.empty()) << file;
        for (const std::string& literal : StringLiterals(source)) {
            if (!HasHighBytes(literal)) {
                continue;
            }
            std::u16string wide = Widen(literal, CP_UTF8);
            if (wide.empty()) {
                wide = Widen(literal, 932);
            }
            EXPECT_FALSE(wide.empty()) << file << ": a text that is neither Shift-JIS nor UTF-8";
            texts.push_back({file, wide});
        }
    }
    return texts;
}

// What the sample scripts show: their column names and every other text they carry.
std::vector<Text> SampleScriptTexts()
{
    std::vector<Text> texts;
    for (const char* file : {"scripts/velkaro.base.nut", "scripts/velkaro.class.nut",
                             "scripts/velkaro_searcher.class.nut"}) {
        const std::string source = ReadFile(std::string(VY_TEST_SOURCE_DIR) + "/" + file);
        EXPECT_FALSE(source.empty()) << file;
        for (const std::string& literal : StringLiterals(source)) {
            std::u16string wide = Widen(literal, CP_UTF8);
            texts.push_back({file, wide.empty() ? Widen(literal, 932) : wide});
        }
    }
    return texts;
}

std::vector<Text> EveryText()
{
    std::vector<Text> texts;
    std::u16string printable;
    for (char16_t c = 0x20; c < 0x7F; ++c) {
        printable += c;
    }
    texts.push_back({"printable ASCII", printable});
    for (const char* library : {"english.dll", "japanese.dll"}) {
        std::vector<Text> found = LanguageLibraryTexts(library);
        EXPECT_GT(found.size(), 100u) << library;
        texts.insert(texts.end(), found.begin(), found.end());
    }
    for (const auto& more : {BuiltInTexts(), SampleScriptTexts()}) {
        texts.insert(texts.end(), more.begin(), more.end());
    }
    return texts;
}

// The characters of the texts that the font has no glyph for, with a text that holds each.
std::map<char16_t, std::string> MissingGlyphs(HFONT font, const std::vector<Text>& texts, std::string& face)
{
    VyDeviceContext context = VyDeviceContext::CreateCompatible();
    HGDIOBJ previous = context.SelectObject(font);
    char name[LF_FACESIZE] = {};
    ::GetTextFaceA(context.GetHandle(), sizeof(name), name);
    face = name;
    std::map<char16_t, std::string> missing;
    std::set<char16_t> seen;
    for (const Text& text : texts) {
        for (char16_t c : text.characters) {
            // Line breaks and tabs are laid out, not drawn.
            if (c < 0x20 || !seen.insert(c).second) {
                continue;
            }
            WORD glyph = 0;
            const WCHAR wide = c;
            ::GetGlyphIndicesW(context.GetHandle(), &wide, 1, &glyph, GGI_MARK_NONEXISTING_GLYPHS);
            if (glyph == 0xFFFF) {
                missing.emplace(c, text.origin + ": \"" + Narrow(text.characters) + "\"");
            }
        }
    }
    context.SelectObject(previous);
    return missing;
}

// The characters of the texts that draw no pixel inside a line of the font's height.
std::u16string BlankCharacters(HFONT font, const std::vector<Text>& texts)
{
    std::u16string every;
    std::set<char16_t> seen;
    for (const Text& text : texts) {
        for (char16_t c : text.characters) {
            if (seen.insert(c).second) {
                every += c;
            }
        }
    }
    VyDeviceContext context = VyDeviceContext::CreateCompatible();
    HGDIOBJ previous = context.SelectObject(font);
    TEXTMETRICW metrics{};
    ::GetTextMetricsW(context.GetHandle(), &metrics);
    context.SelectObject(previous);
    return VyTest::CharactersWithoutInk(font, SIZE{4 * metrics.tmMaxCharWidth, metrics.tmHeight}, every, DT_TOP);
}

void ExpectEveryGlyph()
{
    const std::vector<Text> texts = EveryText();
    const VyFont fixed = VyFont::CreateFixedPitch();
    struct Case {
        const char* label;
        HFONT font;
    };
    for (const Case& c : {Case{"default font", VyFont::GetDefaultFont().GetHandle()},
                          Case{"fixed-pitch font", fixed.GetHandle()}}) {
        std::string face;
        const std::map<char16_t, std::string> missing = MissingGlyphs(c.font, texts, face);
        std::printf("%s: face \"%s\", %zu texts checked\n", c.label, face.c_str(), texts.size());
        std::ostringstream report;
        size_t shown = 0;
        for (const auto& [character, where] : missing) {
            if (shown++ < 20) {
                report << "\n  U+" << std::hex << static_cast<unsigned>(character) << std::dec << " in " << where;
            }
        }
        EXPECT_TRUE(missing.empty()) << c.label << " (face \"" << face << "\") has no glyph for " << missing.size()
                                     << " characters:" << report.str();
        // A glyph that exists may still draw nothing at this size (the underscore's thin row).
        const std::u16string blank = BlankCharacters(c.font, texts);
        EXPECT_TRUE(blank.empty()) << c.label << " (face \"" << face << "\") draws no pixel of \"" << Narrow(blank)
                                   << "\" inside its line";
    }
}

} // namespace

TEST(FontGlyphs, EveryTextHasItsGlyphsInTheWindowLibraryFonts)
{
    ExpectEveryGlyph();
}

TEST(FontGlyphsJapaneseLocale, EveryTextHasItsGlyphsInTheWindowLibraryFonts)
{
    if (::GetACP() != 932) {
        GTEST_SKIP() << "needs the Japanese user locale";
    }
    ExpectEveryGlyph();
}
