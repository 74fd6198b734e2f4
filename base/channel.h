// One channel of one bar: its number and one word per position of the bar.
#pragma once

#include "base/word.h"

#include <cstdint>
#include <vector>

namespace VELKARO {
namespace BL {

class Channel {
public:
    using Objects = std::vector<Word>;

    explicit Channel(Word number) : Channel(number, 1) {}
    Channel(Word number, uint32_t resolution) : objects_(resolution), number_(number) {}

    Word GetChannelNumber() const { return number_; }
    uint32_t GetResolution() const { return static_cast<uint32_t>(objects_.size()); }
    Objects& GetObjects() { return objects_; }
    const Objects& GetObjects() const { return objects_; }

    Word& At(uint32_t index);
    const Word& At(uint32_t index) const;
    void CheckIndex(uint32_t index) const;
    void ClearAt(uint32_t index);
    void Clear();
    void Merge(const Channel& other);
    void Merge(uint32_t offset, const Channel& other);
    bool Contains(Word word) const;
    bool HasObject() const;
    bool IsEmpty() const { return !HasObject(); }
    uint32_t GetObjectCount() const;

    void SetResolution(uint32_t resolution) { objects_.resize(resolution); }
    void MultiplyResolution(uint32_t factor);
    void OptimizeResolution();
    void DivideResolution(uint32_t divisor);
    std::string ToString() const;

    Objects::iterator begin() { return objects_.begin(); }
    Objects::iterator end() { return objects_.end(); }
    Objects::const_iterator begin() const { return objects_.begin(); }
    Objects::const_iterator end() const { return objects_.end(); }

    static bool IsSoundObjectChannel(Word number);
    static bool IsAudibleObjectChannel(Word number);
    static bool IsPlayerObjectChannel(Word number);
    static bool Is1PObjectChannel(Word number);
    static bool Is2PObjectChannel(Word number);
    static bool IsInvisibleObjectChannel(Word number);
    static bool IsLongNoteChannel(Word number);
    static bool IsMineChannel(Word number);
    static bool IsBgaChannel(Word number);
    static bool IsBpmChangeChannel(Word number);
    static bool IsExtendedBpmChangeChannel(Word number);
    static bool IsStopSequenceChannel(Word number);

    bool IsSoundObjectChannel() const { return IsSoundObjectChannel(number_); }
    bool IsAudibleObjectChannel() const { return IsAudibleObjectChannel(number_); }
    bool IsPlayerObjectChannel() const { return IsPlayerObjectChannel(number_); }
    bool Is1PObjectChannel() const { return Is1PObjectChannel(number_); }
    bool Is2PObjectChannel() const { return Is2PObjectChannel(number_); }
    bool IsInvisibleObjectChannel() const { return IsInvisibleObjectChannel(number_); }
    bool IsLongNoteChannel() const { return IsLongNoteChannel(number_); }
    bool IsMineChannel() const { return IsMineChannel(number_); }
    bool IsBgaChannel() const { return IsBgaChannel(number_); }
    bool IsBpmChangeChannel() const { return IsBpmChangeChannel(number_); }
    bool IsExtendedBpmChangeChannel() const { return IsExtendedBpmChangeChannel(number_); }
    bool IsStopSequenceChannel() const { return IsStopSequenceChannel(number_); }

private:
    // Keeps the positions that are multiples of the divisor, in order, and shrinks.
    void Compress(uint32_t divisor);

    Objects objects_;
    Word number_;
};

} // namespace BL
} // namespace VELKARO
