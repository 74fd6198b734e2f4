/*
 * Converts between a word's two base-36 characters and its value high * 36 + low, from 0 to
 * Word::Count - 1. Text to value goes through Utility's base-36 conversion, which throws on a bad
 * character. Value to text reads a table built at compile time, so ToCharPointer returns pointers
 * into shared static storage.
 */
#include "base/word.h"

#include "base/base_library_exception.h"
#include "common/utility.h"

#include <array>

namespace VELKARO {
namespace BL {

namespace {

constexpr char Digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

struct WordTexts {
    char texts[Word::Count][3];
};

// Each row holds the two digits and a terminator; value 71 gives Digits[71 / 36 = 1] and Digits[71
// % 36 = 35], that is "1Z".
constexpr WordTexts MakeWordTexts()
{
    WordTexts table{};
    for (int value = 0; value < Word::Count; ++value) {
        table.texts[value][0] = Digits[value / 36];
        table.texts[value][1] = Digits[value % 36];
        table.texts[value][2] = '\0';
    }
    return table;
}

constexpr WordTexts Texts = MakeWordTexts();

// The second character is only read when the first is not the terminator, so a
// one-character or empty text is never read past its end.
char SecondOf(const char* text) { return text[0] == '\0' ? '\0' : text[1]; }
// An empty or one-character string yields '\0' for the missing character rather than being read
// past its end.
char FirstOf(const std::string& text) { return text.empty() ? '\0' : text[0]; }
char SecondOf(const std::string& text) { return text.size() < 2 ? '\0' : text[1]; }

int ValueOf(char first, char second)
{
    const int high = Utility::Base36CharToValue(first);
    const int low = Utility::Base36CharToValue(second);
    if (high < 0 || low < 0) {
        throw InvalidCharUsedAsWordException(first, second);
    }
    return high * 36 + low;
}

} // namespace

const Word NullWord;

Word::Word(char first, char second) : value_(ValueOf(first, second)) {}

Word::Word(const char* text) : value_(ValueOf(text[0], SecondOf(text))) {}

Word::Word(const std::string& text) : value_(ValueOf(FirstOf(text), SecondOf(text))) {}

Word::Word(const char* text, std::size_t) : Word(text) {}

bool Word::IsWord(const char* text)
{
    return Utility::IsBase36Char(text[0]) && Utility::IsBase36Char(text[1]);
}

bool Word::IsWord(const std::string& text)
{
    // Only the first two characters are tested, so a longer text such as "0a1" also passes.
    return text.size() >= 2 && Utility::IsBase36Char(text[0]) && Utility::IsBase36Char(text[1]);
}

void Word::CheckValue() const
{
    // The cast turns a negative value into a huge one, so one comparison rejects both ends; -1
    // becomes 4294967295.
    if (static_cast<uint32_t>(value_) >= static_cast<uint32_t>(Count)) {
        throw InvalidWordValueUsedException(value_);
    }
}

const char* Word::ToCharPointer() const
{
    CheckValue();
    return Texts.texts[value_];
}

std::string Word::ToString() const { return std::string(ToCharPointer(), 2); }

char Word::GetFirstChar() const { return ToCharPointer()[0]; }

char Word::GetSecondChar() const { return ToCharPointer()[1]; }

// Writes the two characters without the table's terminator.
std::ostream& operator<<(std::ostream& stream, const Word& word) { return stream.write(word.ToCharPointer(), 2); }

} // namespace BL
} // namespace VELKARO
