// One of a chart's four tables (WAV, BMP, BPM, STOP): an optional text per word.
#pragma once

#include "base/word.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace VELKARO {
namespace BL {

// A chart defines few of the 1296 words, and a program may hold thousands of charts: the table
// keeps only the defined entries, in word order, until its whole array is asked for.
class RegisterArray {
public:
    using Entries = std::vector<std::optional<std::string>>;

    explicit RegisterArray(std::string name) : name_(std::move(name)) {}

    const std::string& GetName() const { return name_; }
    void Set(Word word, std::string text);
    // Callers test IsDefined first: an unset entry raises std::bad_optional_access.
    std::string Get(Word word) const;
    std::string Get(Word word) { return static_cast<const RegisterArray&>(*this).Get(word); }
    bool IsDefined(Word word) const { return Find(word) != nullptr; }
    bool IsNotDefined(Word word) const { return !IsDefined(word); }
    unsigned GetDefinedCount() const;
    // Whether a header name such as WAV0a defines an entry of this table.
    bool IsMatch(const std::string& key) const;
    // All 1296 entries by word value; from then on the table keeps them so. Not to be asked
    // for from two threads at once, even of a const table.
    Entries& GetArray();
    const Entries& GetArray() const;

private:
    using Defined = std::vector<std::pair<uint16_t, std::string>>;

    // Null for an entry that is not set; std::out_of_range for a word beyond the table.
    const std::string* Find(Word word) const;
    void MakeArray() const;

    std::string name_;
    mutable Defined defined_;
    mutable std::optional<Entries> entries_;
};

} // namespace BL
} // namespace VELKARO
