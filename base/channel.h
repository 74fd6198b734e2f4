// One channel of one bar: its number and one word per position of the bar. Only the
// positions that hold an object are stored, so a bar of very high resolution costs no more
// than the objects written into it.
#pragma once

#include "base/word.h"

#include <cstdint>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <map>
#include <vector>

namespace VELKARO {
namespace BL {

class Channel {
    using Stored = std::map<uint32_t, Word>;

public:
    // The channel's positions as a list of words, one per position.
    class ObjectList {
    public:
        explicit ObjectList(Channel& channel) : channel_(&channel) {}
        std::size_t size() const { return channel_->resolution_; }
        Word& operator[](std::size_t index) { return channel_->At(static_cast<uint32_t>(index)); }
        const Word& operator[](std::size_t index) const
        {
            return static_cast<const Channel&>(*channel_).At(static_cast<uint32_t>(index));
        }
        void push_back(Word word);
        // Storage is by object; the number of positions alone takes no room.
        void reserve(std::size_t) {}
        ObjectList& operator=(std::initializer_list<Word> words);

    private:
        Channel* channel_;
    };

    class ConstObjectList {
    public:
        explicit ConstObjectList(const Channel& channel) : channel_(&channel) {}
        std::size_t size() const { return channel_->resolution_; }
        const Word& operator[](std::size_t index) const { return channel_->At(static_cast<uint32_t>(index)); }

    private:
        const Channel* channel_;
    };

    // Walks every position in time order: the word there, the null word at an empty one.
    class PositionIterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Word;
        using difference_type = std::ptrdiff_t;
        using pointer = const Word*;
        using reference = const Word&;

        PositionIterator(const Channel& channel, uint32_t position);
        const Word& operator*() const;
        const Word* operator->() const { return &**this; }
        PositionIterator& operator++();
        PositionIterator operator++(int);
        bool operator==(const PositionIterator& other) const
        {
            return channel_ == other.channel_ && position_ == other.position_;
        }
        bool operator!=(const PositionIterator& other) const { return !(*this == other); }

    private:
        const Channel* channel_;
        uint32_t position_;
        // The first stored object at or after the position.
        Stored::const_iterator stored_;
    };

    explicit Channel(Word number) : Channel(number, 1) {}
    Channel(Word number, uint32_t resolution) : resolution_(resolution), number_(number) {}

    Word GetChannelNumber() const { return number_; }
    uint32_t GetResolution() const { return resolution_; }
    ObjectList GetObjects() { return ObjectList(*this); }
    ConstObjectList GetObjects() const { return ConstObjectList(*this); }

    // Calls visit(position, word) for every position that holds an object, in time order.
    template <typename Visit>
    void ForEachObject(Visit&& visit) const
    {
        for (const auto& [position, word] : objects_) {
            if (word != NullWord) {
                visit(position, word);
            }
        }
    }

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

    void SetResolution(uint32_t resolution);
    // Moves the stored objects without allocating, so it never fails half-way.
    void MultiplyResolution(uint32_t factor);
    void OptimizeResolution();
    void DivideResolution(uint32_t divisor);
    std::string ToString() const;
    PositionIterator begin() const { return PositionIterator(*this, 0); }
    PositionIterator end() const { return PositionIterator(*this, resolution_); }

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

    // Position -> word; a position may hold the null word after a write through At.
    Stored objects_;
    uint32_t resolution_;
    Word number_;
};

} // namespace BL
} // namespace VELKARO
