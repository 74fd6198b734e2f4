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

void Channel::CheckIndex(uint32_t index) const
{
    if (index >= objects_.size()) {
        throw BufferOutOfRangeAccessException(index);
    }
}

Word& Channel::At(uint32_t index)
{
    CheckIndex(index);
    return objects_[index];
}

const Word& Channel::At(uint32_t index) const
{
    CheckIndex(index);
    return objects_[index];
}

void Channel::ClearAt(uint32_t index) { At(index) = NullWord; }

void Channel::Clear() { std::fill(objects_.begin(), objects_.end(), NullWord); }

void Channel::Merge(const Channel& other) { Merge(0, other); }

void Channel::Merge(uint32_t offset, const Channel& other)
{
    const uint64_t needed = static_cast<uint64_t>(offset) + other.objects_.size();
    if (objects_.size() < needed) {
        throw BufferOutOfRangeAccessException(static_cast<uint32_t>(needed));
    }
    for (std::size_t i = 0; i < other.objects_.size(); ++i) {
        if (other.objects_[i] != NullWord) {
            objects_[offset + i] = other.objects_[i];
        }
    }
}

bool Channel::Contains(Word word) const { return std::find(objects_.begin(), objects_.end(), word) != objects_.end(); }

bool Channel::HasObject() const
{
    return std::any_of(objects_.begin(), objects_.end(), [](Word word) { return word != NullWord; });
}

uint32_t Channel::GetObjectCount() const
{
    return static_cast<uint32_t>(
        std::count_if(objects_.begin(), objects_.end(), [](Word word) { return word != NullWord; }));
}

void Channel::MultiplyResolution(uint32_t factor)
{
    if (factor == 0) {
        throw InternalException(SourceName, 147);
    }
    if (factor == 1) {
        return;
    }
    const std::size_t old = objects_.size();
    objects_.resize(old * factor);
    // From the end down, so no word is overwritten before it has moved.
    for (std::size_t i = old; i-- > 1;) {
        objects_[i * factor] = objects_[i];
        objects_[i] = NullWord;
    }
}

void Channel::Compress(uint32_t divisor)
{
    const std::size_t count = objects_.size() / divisor;
    for (std::size_t i = 0; i < count; ++i) {
        objects_[i] = objects_[i * divisor];
    }
    objects_.resize(count);
}

void Channel::OptimizeResolution()
{
    uint32_t divisor = GetResolution();
    for (uint32_t i = 0; i < objects_.size(); ++i) {
        if (objects_[i] != NullWord) {
            divisor = std::gcd(divisor, i);
        }
    }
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
    std::string text;
    text.reserve(objects_.size() * 2);
    for (Word word : objects_) {
        text.append(word.ToCharPointer(), 2);
    }
    return text;
}

} // namespace BL
} // namespace VELKARO
