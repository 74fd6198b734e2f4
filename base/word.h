// Two base-36 characters that name a channel, an object or a table slot of a chart.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>

namespace VELKARO {
namespace BL {

class Word {
public:
    static constexpr int32_t Count = 36 * 36;

    constexpr Word() : value_(0) {}
    // No range test: loops run one past ZZ and stop there.
    constexpr explicit Word(int value) : value_(value) {}
    Word(char first, char second);
    explicit Word(const char* text);
    explicit Word(const std::string& text);
    // For two-character literals; the length is not looked at.
    Word(const char* text, std::size_t length);

    static bool IsWord(const char* text);
    static bool IsWord(const std::string& text);

    constexpr int GetValue() const { return value_; }
    constexpr operator int() const { return value_; }
    Word& operator++()
    {
        ++value_;
        return *this;
    }

    // Pointers into one process-wide table, so a word's text is never allocated.
    const char* ToCharPointer() const;
    std::string ToString() const;
    char GetFirstChar() const;
    char GetSecondChar() const;
    void CheckValue() const;

    bool operator==(const Word& other) const { return value_ == other.value_; }
    bool operator!=(const Word& other) const { return value_ != other.value_; }
    bool operator<(const Word& other) const { return value_ < other.value_; }
    bool operator>(const Word& other) const { return value_ > other.value_; }
    bool operator<=(const Word& other) const { return value_ <= other.value_; }
    bool operator>=(const Word& other) const { return value_ >= other.value_; }

private:
    int32_t value_;
};

std::ostream& operator<<(std::ostream& stream, const Word& word);

extern const Word NullWord;

} // namespace BL
} // namespace VELKARO

namespace std {
template <>
struct hash<VELKARO::BL::Word> {
    std::size_t operator()(const VELKARO::BL::Word& word) const { return static_cast<std::size_t>(word.GetValue()); }
};
} // namespace std
