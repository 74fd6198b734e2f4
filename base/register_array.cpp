/*
 * Keeps a table's texts in one of two forms: a sorted vector of (index, text) pairs for the
 * defined words only, or a full array of Word::Count optionals once GetArray has been called. Find
 * and Set test for the array first and otherwise binary-search the pairs. MakeArray switches forms
 * once and for good, so the pairs and the array never both hold entries.
 */
#include "base/register_array.h"

#include "common/utility.h"

#include <algorithm>
#include <stdexcept>

namespace VELKARO {
namespace BL {

namespace {

size_t IndexOf(Word word)
{
    // Word's int constructor does no range test, so a value such as Word::Count or a negative one
    // reaches here and throws.
    if (word.GetValue() < 0 || word.GetValue() >= Word::Count) {
        throw std::out_of_range("RegisterArray: no such word");
    }
    return static_cast<size_t>(word.GetValue());
}

} // namespace

const std::string* RegisterArray::Find(Word word) const
{
    const size_t index = IndexOf(word);
    if (entries_) {
        const auto& entry = (*entries_)[index];
        return entry ? &*entry : nullptr;
    }
    // The pairs stay sorted by index, so lower_bound lands on the entry itself or on where it
    // would go.
    auto found = std::lower_bound(defined_.begin(), defined_.end(), index,
                                  [](const auto& entry, size_t value) { return entry.first < value; });
    return found != defined_.end() && found->first == index ? &found->second : nullptr;
}

void RegisterArray::Set(Word word, std::string text)
{
    const size_t index = IndexOf(word);
    if (entries_) {
        (*entries_)[index] = std::move(text);
        return;
    }
    auto found = std::lower_bound(defined_.begin(), defined_.end(), index,
                                  [](const auto& entry, size_t value) { return entry.first < value; });
    if (found != defined_.end() && found->first == index) {
        found->second = std::move(text);
    } else {
        // Inserting at the found position keeps the order; with indices 5 and 40 defined, setting
        // 12 places it between them.
        defined_.emplace(found, static_cast<uint16_t>(index), std::move(text));
    }
}

std::string RegisterArray::Get(Word word) const
{
    const std::string* text = Find(word);
    if (!text) {
        throw std::bad_optional_access();
    }
    return *text;
}

unsigned RegisterArray::GetDefinedCount() const
{
    if (!entries_) {
        return static_cast<unsigned>(defined_.size());
    }
    // In array form every one of the Word::Count slots is visited to count the set ones.
    return static_cast<unsigned>(
        std::count_if(entries_->begin(), entries_->end(), [](const auto& entry) { return entry.has_value(); }));
}

void RegisterArray::MakeArray() const
{
    if (entries_) {
        return;
    }
    Entries entries(Word::Count);
    for (auto& [index, text] : defined_) {
        entries[index] = std::move(text);
    }
    entries_ = std::move(entries);
    // Clearing the pairs after moving their texts out leaves the array as the only copy.
    defined_ = Defined();
}

RegisterArray::Entries& RegisterArray::GetArray()
{
    MakeArray();
    return *entries_;
}

const RegisterArray::Entries& RegisterArray::GetArray() const
{
    MakeArray();
    return *entries_;
}

bool RegisterArray::IsMatch(const std::string& key) const
{
    // The key must be the name plus exactly two characters; for the name WAV, WAV0a has length 5 =
    // 3 + 2, so the last two are then checked as a word.
    if (key.size() != name_.size() + 2) {
        return false;
    }
    if (!Utility::IsEqualIgnoreCase(key.substr(0, name_.size()), name_)) {
        return false;
    }
    return Word::IsWord(key.substr(name_.size()));
}

} // namespace BL
} // namespace VELKARO
