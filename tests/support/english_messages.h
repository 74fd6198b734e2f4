// Tests of whole message texts: the English library loaded for each test, and the row of an
// error-class table with the text the error must give.
#pragma once

#include "vy_gtest.h"
#include "common/exception.h"
#include "common/string_table.h"
#include "common/utility.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace VyTest {

// Other tests of the same program may load another library; every message test loads its own.
template <typename Base>
class WithEnglish : public Base {
protected:
    void SetUp() override { VELKARO::StringTable::LoadLanguageDll("english.dll"); }
};

// A language library for one scope; afterwards none, as the program's other tests expect.
class ScopedLanguageLibrary {
public:
    explicit ScopedLanguageLibrary(const std::string& name) { VELKARO::StringTable::LoadLanguageDll(name); }
    ~ScopedLanguageLibrary() { VELKARO::StringTable::LanguageLibrary.reset(); }
    ScopedLanguageLibrary(const ScopedLanguageLibrary&) = delete;
    ScopedLanguageLibrary& operator=(const ScopedLanguageLibrary&) = delete;
};

struct ErrorCase {
    const char* label;
    std::function<std::shared_ptr<VELKARO::ConvertException>()> make;
    int level;
    uint32_t message;
    // What the message is formatted with, in order (texts outlive the tests).
    std::vector<VELKARO::Utility::FormatArgument> arguments;
    // For a message built of other messages: the whole text, formed from their IDs.
    std::function<std::string()> expected;
};

inline void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.label; }

// The whole text the error must give: its own message's text formatted with the arguments.
inline std::string FormatWith(const std::string& text, const std::vector<VELKARO::Utility::FormatArgument>& a)
{
    using VELKARO::Utility::FormatArguments;
    switch (a.size()) {
    case 0: return text;
    case 1: return FormatArguments(text, {a[0]});
    case 2: return FormatArguments(text, {a[0], a[1]});
    case 3: return FormatArguments(text, {a[0], a[1], a[2]});
    case 4: return FormatArguments(text, {a[0], a[1], a[2], a[3]});
    case 5: return FormatArguments(text, {a[0], a[1], a[2], a[3], a[4]});
    default: return FormatArguments(text, {a[0], a[1], a[2], a[3], a[4], a[5]});
    }
}

// An argument as it stands in the formatted text.
inline std::string TextOf(const VELKARO::Utility::FormatArgument& argument)
{
    return argument.GetKind() == VELKARO::Utility::FormatArgument::Kind::Text ? argument.GetText()
                                                                                : std::to_string(argument.GetInteger());
}

// What every row's error must show: its level, its class and the whole text of its message
// (text is that message's own text), in which each argument can be found.
inline void ExpectLevelClassAndMessage(const ErrorCase& c, const VELKARO::ConvertException& error,
                                       const std::string& text)
{
    EXPECT_EQ(error.GetErrorLevel(), c.level);
    EXPECT_EQ(error.Dump(), "class VELKARO::" + std::string(c.label));
    // Swapping two kinds' message numbers changes the text even where the arguments match.
    EXPECT_EQ(error.GetMessage(), c.expected ? c.expected() : FormatWith(text, c.arguments));
    for (const auto& argument : c.arguments) {
        EXPECT_NE(error.GetMessage().find(TextOf(argument)), std::string::npos) << error.GetMessage();
    }
}

} // namespace VyTest
