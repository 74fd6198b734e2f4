// One bar of the time line: its resolution, its length and its channels.
#pragma once

#include "base/channel.h"

#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <unordered_map>
#include <vector>

namespace VELKARO {
namespace BL {

class Bar {
public:
    using ChannelPointer = std::shared_ptr<Channel>;
    using BgmChannels = std::vector<ChannelPointer>;
    using ChannelMap = std::unordered_map<Word, ChannelPointer>;

    struct PlacedObject {
        uint32_t position;
        const Channel* channel;
        Word object;
    };

    // Walks the background-music channels first, then the channel map.
    class ChannelIterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Channel;
        using difference_type = std::ptrdiff_t;
        using pointer = Channel*;
        using reference = Channel&;

        ChannelIterator(const Bar& bar, bool atEnd);
        Channel& operator*() const;
        Channel* operator->() const { return &**this; }
        ChannelIterator& operator++();
        bool operator==(const ChannelIterator& other) const
        {
            return bgm_ == other.bgm_ && channel_ == other.channel_;
        }
        bool operator!=(const ChannelIterator& other) const { return !(*this == other); }

    private:
        const Bar* bar_;
        BgmChannels::const_iterator bgm_;
        ChannelMap::const_iterator channel_;
    };

    Bar() = default;
    // A copy shares the channels, as the channel pointers do.
    Bar(const Bar& other);
    Bar& operator=(const Bar& other);
    Bar(Bar&&) noexcept = default;
    Bar& operator=(Bar&&) noexcept = default;

    uint32_t GetResolution() const { return content_ ? content_->resolution : 1; }
    double GetLengthRatio() const { return content_ ? content_->length_ratio : 1.0; }
    void SetLengthRatio(double ratio) { Content().length_ratio = ratio; }
    void MultiplyResolution(uint32_t factor);
    Channel& GetChannel(Word number);
    Channel& AddBgmChannel();
    const BgmChannels& GetBgmChannels() const;
    const ChannelMap& GetChannels() const;
    bool HasObject() const;
    bool IsEmpty() const { return !HasObject(); }
    uint32_t GetObjectCount(const std::function<bool(Word)>& predicate) const;
    // The objects within the bar's positions by position, and at one position in channel
    // order; a walk over them costs what the objects cost, not what the positions do.
    std::vector<PlacedObject> GetObjectsInTimeOrder() const;

    ChannelIterator begin() const { return ChannelIterator(*this, false); }
    ChannelIterator end() const { return ChannelIterator(*this, true); }

private:
    // Every chart has its 1000 bars, most of them empty: a bar as made holds nothing but the
    // pointer, so that a chart of a few bars stays small.
    struct Contents {
        uint32_t resolution = 1;
        double length_ratio = 1.0;
        BgmChannels bgm_channels;
        ChannelMap channels;
    };
    Contents& Content();

    std::unique_ptr<Contents> content_;
};

} // namespace BL
} // namespace VELKARO
