// One of a chart's four tables (WAV, BMP, BPM, STOP): an optional text per word.
#pragma once

#include "base/word.h"

#include <optional>
#include <string>
#include <vector>

namespace VELKARO {
namespace BL {

class RegisterArray {
public:
    using Entries = std::vector<std::optional<std::string>>;

    explicit RegisterArray(std::string name) : name_(std::move(name)), entries_(Word::Count) {}

    const std::string& GetName() const { return name_; }
    void Set(Word word, std::string text) { entries_.at(word.GetValue()) = std::move(text); }
    // Callers test IsDefined first: an unset entry raises std::bad_optional_access.
    std::string Get(Word word) const { return entries_.at(word.GetValue()).value(); }
    std::string Get(Word word) { return entries_.at(word.GetValue()).value(); }
    bool IsDefined(Word word) const { return entries_.at(word.GetValue()).has_value(); }
    bool IsNotDefined(Word word) const { return !IsDefined(word); }
    unsigned GetDefinedCount() const;
    // Whether a header name such as WAV0a defines an entry of this table.
    bool IsMatch(const std::string& key) const;
    Entries& GetArray() { return entries_; }
    const Entries& GetArray() const { return entries_; }

private:
    std::string name_;
    Entries entries_;
};

} // namespace BL
} // namespace VELKARO
