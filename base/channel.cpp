/*
 * Implements a bar channel whose words sit in a sparse ordered map from position to word, with
 * resolution_ counting the positions. Stored keys are kept below resolution_: push_back appends at
 * the current end, and SetResolution, Compress and MultiplyResolution rewrite or drop keys
 * together with the resolution. At, ForEachObject and PositionIterator all report an empty
 * position as the null word, and the static tests classify a channel number by its base-36 value.
 */
#include "base/channel.h"

#include "base/base_library_exception.h"
#include "common/exception.h"

#include <algorithm>
#include <numeric>

namespace VELKARO {
namespace BL {

namespace {

const char SourceName[] = "base\\channel";

// The channel families are runs of words such as 11 to 1Z (values 37 to 71).
constexpr int Value(char first, char second)
{
    // Reads a base-36 digit, '0'-'9' as 0-9 and 'A'-'Z' as 10-35; being constexpr lets
    // IsBgaChannel use it in case labels. Example: Value('5', '1') is 5*36+1 = 181.
    auto digit = [](char c) { return c <= '9' ? c - '0' : c - 'A' + 10; };
    return digit(first) * 36 + digit(second);
}

constexpr bool InRun(Word number, char first, char lastSecond)
{
    const int value = number.GetValue();
    return value >= Value(first, '1') && value <= Value(first, lastSecond);
}

bool IsPlayerSide1(Word number) { return InRun(number, '1', 'Z') || InRun(number, '5', 'Z'); }
bool IsPlayerSide2(Word number) { return InRun(number, '2', 'Z') || InRun(number, '6', 'Z'); }

} // namespace

bool Channel::IsSoundObjectChannel(Word number)
{
    return number.GetValue() == 1 || IsPlayerObjectChannel(number) || IsInvisibleObjectChannel(number);
}

bool Channel::IsAudibleObjectChannel(Word number) { return number.GetValue() == 1 || IsPlayerObjectChannel(number); }

bool Channel::IsPlayerObjectChannel(Word number) { return IsPlayerSide1(number) || IsPlayerSide2(number); }

bool Channel::Is1PObjectChannel(Word number) { return IsPlayerSide1(number); }

bool Channel::Is2PObjectChannel(Word number) { return IsPlayerSide2(number); }

bool Channel::IsInvisibleObjectChannel(Word number) { return InRun(number, '3', 'Z') || InRun(number, '4', 'Z'); }

bool Channel::IsLongNoteChannel(Word number) { return InRun(number, '5', 'Z') || InRun(number, '6', 'Z'); }

bool Channel::IsMineChannel(Word number) { return InRun(number, 'D', 'Z') || InRun(number, 'E', 'Z'); }

bool Channel::IsBgaChannel(Word number)
{
    // Each label is computed at compile time: 04 is 4, 06 is 6, 07 is 7, 0A is 10 and A5 is
    // 10*36+5 = 365.
    switch (number.GetValue()) {
    case Value('0', '4'):
    case Value('0', '6'):
    case Value('0', '7'):
    case Value('0', 'A'):
    case Value('A', '5'):
        return true;
    default:
        return false;
    }
}

bool Channel::IsBpmChangeChannel(Word number) { return number.GetValue() == 3; }

bool Channel::IsExtendedBpmChangeChannel(Word number) { return number.GetValue() == 8; }

bool Channel::IsStopSequenceChannel(Word number) { return number.GetValue() == 9; }

void Channel::ObjectList::push_back(Word word)
{
    // Each push takes the next position and grows the resolution by one, so a null word still adds
    // a position without being stored. The new key is above every stored key, so the end hint
    // makes the insert constant time.
    const uint32_t position = channel_->resolution_++;
    if (word != NullWord) {
        channel_->objects_.emplace_hint(channel_->objects_.end(), position, word);
    }
}

Channel::ObjectList& Channel::ObjectList::operator=(std::initializer_list<Word> words)
{
    channel_->objects_.clear();
    channel_->resolution_ = 0;
    for (Word word : words) {
        push_back(word);
    }
    return *this;
}

void Channel::CheckIndex(uint32_t index) const
{
    if (index >= resolution_) {
        throw BufferOutOfRangeAccessException(index);
    }
}

Word& Channel::At(uint32_t index)
{
    // The map's operator[] inserts a null word at an empty position so the caller has a slot to
    // write; the counting and visiting methods skip such entries.
    CheckIndex(index);
    return objects_[index];
}

const Word& Channel::At(uint32_t index) const
{
    CheckIndex(index);
    const auto found = objects_.find(index);
    return found == objects_.end() ? NullWord : found->second;
}

Channel::PositionIterator::PositionIterator(const Channel& channel, uint32_t position)
    : channel_(&channel), position_(position), stored_(channel.objects_.lower_bound(position))
{
}

const Word& Channel::PositionIterator::operator*() const
{
    // Example: objects at 2 and 5 with resolution 8. At positions 0 and 1, stored_ points at 2, so
    // the null word comes back. At 2 the object does, and ++ then moves stored_ on to 5.
    return stored_ != channel_->objects_.end() && stored_->first == position_ ? stored_->second : NullWord;
}

Channel::PositionIterator& Channel::PositionIterator::operator++()
{
    if (stored_ != channel_->objects_.end() && stored_->first == position_) {
        ++stored_;
    }
    ++position_;
    return *this;
}

Channel::PositionIterator Channel::PositionIterator::operator++(int)
{
    PositionIterator before = *this;
    ++*this;
    return before;
}

void Channel::ClearAt(uint32_t index)
{
    CheckIndex(index);
    objects_.erase(index);
}

void Channel::Clear() { objects_.clear(); }

void Channel::Merge(const Channel& other) { Merge(0, other); }

void Channel::Merge(uint32_t offset, const Channel& other)
{
    // Summed in 64 bits so offset plus the other resolution cannot wrap before the check. Example:
    // resolution 8, offset 4, other resolution 4 needs 8 and fits; the other's positions 0-3 land
    // on 4-7 and replace words already there.
    const uint64_t needed = static_cast<uint64_t>(offset) + other.resolution_;
    if (resolution_ < needed) {
        throw BufferOutOfRangeAccessException(static_cast<uint32_t>(needed));
    }
    other.ForEachObject([&](uint32_t position, Word word) { objects_[offset + position] = word; });
}

bool Channel::Contains(Word word) const
{
    if (word == NullWord) {
        // Asked about the null word, the answer is whether some position is empty: resolution 4
        // holding 4 objects gives false.
        return GetObjectCount() < resolution_;
    }
    return std::any_of(objects_.begin(), objects_.end(), [&](const auto& stored) { return stored.second == word; });
}

bool Channel::HasObject() const
{
    return std::any_of(objects_.begin(), objects_.end(), [](const auto& stored) { return stored.second != NullWord; });
}

uint32_t Channel::GetObjectCount() const
{
    return static_cast<uint32_t>(
        std::count_if(objects_.begin(), objects_.end(), [](const auto& stored) { return stored.second != NullWord; }));
}

void Channel::SetResolution(uint32_t resolution)
{
    objects_.erase(objects_.lower_bound(resolution), objects_.end());
    resolution_ = resolution;
}

void Channel::MultiplyResolution(uint32_t factor)
{
    if (factor == 0) {
        throw InternalException(SourceName, 147);
    }
    if (factor == 1) {
        return;
    }
    // The nodes keep their order under the new keys; moving them takes no memory.
    Stored moved;
    while (!objects_.empty()) {
        auto node = objects_.extract(objects_.begin());
        node.key() *= factor;
        moved.insert(moved.end(), std::move(node));
    }
    objects_.swap(moved);
    resolution_ *= factor;
}

void Channel::Compress(uint32_t divisor)
{
    // Integer division. A position that is not a multiple of the divisor, or whose quotient
    // reaches the new resolution, is dropped with its extracted node. Example: resolution 12 and
    // divisor 4 give 3; an object at 8 moves to 2, and one at 6 is lost.
    const uint32_t resolution = resolution_ / divisor;
    Stored kept;
    while (!objects_.empty()) {
        auto node = objects_.extract(objects_.begin());
        if (node.key() % divisor == 0 && node.key() / divisor < resolution) {
            node.key() /= divisor;
            kept.insert(kept.end(), std::move(node));
        }
    }
    objects_.swap(kept);
    resolution_ = resolution;
}

void Channel::OptimizeResolution()
{
    uint32_t divisor = resolution_;
    // gcd with 0 leaves the divisor unchanged, so an object at position 0 never limits it.
    // Example: resolution 16 with objects at 4 and 12 gives 4, so the channel becomes resolution 4
    // with objects at 1 and 3. Nothing is lost, because the divisor divides the resolution and
    // every position.
    ForEachObject([&](uint32_t position, Word) { divisor = std::gcd(divisor, position); });
    if (divisor == 0) {
        throw InternalException(SourceName, 176);
    }
    if (divisor != 1) {
        Compress(divisor);
    }
}

void Channel::DivideResolution(uint32_t divisor)
{
    if (divisor == 0) {
        throw InternalException(SourceName, 176);
    }
    if (divisor != 1) {
        Compress(divisor);
    }
}

std::string Channel::ToString() const
{
    // Two characters per position, all '0' at first. Each object writes the first two characters
    // of its text at twice its position; with resolution 3, an object at 1 fills characters 2 and
    // 3.
    std::string text(static_cast<std::size_t>(resolution_) * 2, '0');
    ForEachObject([&](uint32_t position, Word word) {
        text.replace(static_cast<std::size_t>(position) * 2, 2, word.ToCharPointer(), 2);
    });
    return text;
}

} // namespace BL
} // namespace VELKARO
