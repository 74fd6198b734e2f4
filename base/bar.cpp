/*
 * Keeps one bar's channels behind a Contents block that is created only on first write, so an
 * untouched bar allocates nothing and its const getters answer from defaults and shared empty
 * containers. Channel number 1 is kept in a vector that can hold several channels. Every other
 * number maps to exactly one channel. ChannelIterator visits the vector first and then the map.
 * Copying a bar copies the block, but the copied vectors and maps still hold the same channel
 * pointers.
 */
#include "base/bar.h"

#include "common/exception.h"

#include <algorithm>

namespace VELKARO {
namespace BL {

namespace {

// Returned by the getters while content_ is null, so reading an untouched bar never allocates.
const Bar::BgmChannels NoBgmChannels;
const Bar::ChannelMap NoChannels;

} // namespace

// With atEnd both positions start at their ends. Otherwise, a bar with no BGM channels starts with
// bgm_ already at its end, so the walk begins in the map.
Bar::ChannelIterator::ChannelIterator(const Bar& bar, bool atEnd)
    : bar_(&bar),
      bgm_(atEnd ? bar.GetBgmChannels().end() : bar.GetBgmChannels().begin()),
      channel_(atEnd ? bar.GetChannels().end() : bar.GetChannels().begin())
{
}

Channel& Bar::ChannelIterator::operator*() const
{
    // While bgm_ has not reached its end it names a BGM channel; after that the map position
    // supplies the channel.
    return bgm_ != bar_->GetBgmChannels().end() ? **bgm_ : *channel_->second;
}

Bar::ChannelIterator& Bar::ChannelIterator::operator++()
{
    // The map position moves only once every BGM channel has been passed, which keeps the walk
    // order the same as in operator*.
    if (bgm_ != bar_->GetBgmChannels().end()) {
        ++bgm_;
    } else {
        ++channel_;
    }
    return *this;
}

Bar::Bar(const Bar& other) : content_(other.content_ ? std::make_unique<Contents>(*other.content_) : nullptr)
{
}

Bar& Bar::operator=(const Bar& other)
{
    if (this != &other) {
        content_ = other.content_ ? std::make_unique<Contents>(*other.content_) : nullptr;
    }
    return *this;
}

Bar::Contents& Bar::Content()
{
    // After this the bar reports its stored resolution and length instead of the defaults, even if
    // nothing is ever added.
    if (!content_) {
        content_ = std::make_unique<Contents>();
    }
    return *content_;
}

const Bar::BgmChannels& Bar::GetBgmChannels() const
{
    return content_ ? content_->bgm_channels : NoBgmChannels;
}

const Bar::ChannelMap& Bar::GetChannels() const
{
    return content_ ? content_->channels : NoChannels;
}

void Bar::MultiplyResolution(uint32_t factor)
{
    if (factor == 0) {
        throw InternalException("base\\bar", 47);
    }
    // Returning here also keeps an empty bar from allocating Contents just to multiply its
    // resolution by one.
    if (factor == 1) {
        return;
    }
    // The channels are rescaled first and then the bar's own value. For example, resolution 4 with
    // factor 3 becomes 12.
    for (Channel& channel : *this) {
        channel.MultiplyResolution(factor);
    }
    Content().resolution *= factor;
}

Channel& Bar::AddBgmChannel()
{
    Contents& content = Content();
    // A BGM channel always gets number 1 and the bar's resolution at the time it is added.
    content.bgm_channels.push_back(std::make_shared<Channel>(Word(1), content.resolution));
    return *content.bgm_channels.back();
}

Channel& Bar::GetChannel(Word number)
{
    Contents& content = Content();
    // Number 1 returns the first BGM channel and creates it if there is none. Further BGM channels
    // come only from AddBgmChannel.
    if (number.GetValue() == 1) {
        return content.bgm_channels.empty() ? AddBgmChannel() : *content.bgm_channels.front();
    }
    auto found = content.channels.find(number);
    if (found == content.channels.end()) {
        // A channel that is missing is created at the bar's current resolution.
        found = content.channels.emplace(number, std::make_shared<Channel>(number, content.resolution)).first;
    }
    return *found->second;
}

bool Bar::HasObject() const
{
    return std::any_of(begin(), end(), [](const Channel& channel) { return channel.HasObject(); });
}

uint32_t Bar::GetObjectCount(const std::function<bool(Word)>& predicate) const
{
    uint32_t count = 0;
    for (const Channel& channel : *this) {
        if (predicate(channel.GetChannelNumber())) {
            count += channel.GetObjectCount();
        }
    }
    return count;
}

std::vector<Bar::PlacedObject> Bar::GetObjectsInTimeOrder() const
{
    std::vector<PlacedObject> objects;
    for (const Channel& channel : *this) {
        channel.ForEachObject([&](uint32_t position, Word object) {
            // Positions at or beyond the bar's resolution are left out of the list.
            if (position < GetResolution()) {
                objects.push_back({position, &channel, object});
            }
        });
    }
    // The sort is stable, so objects at the same position keep the walk order: BGM channels first,
    // then the map's order.
    std::stable_sort(objects.begin(), objects.end(), [](const PlacedObject& left, const PlacedObject& right) {
        return left.position < right.position;
    });
    return objects;
}

} // namespace BL
} // namespace VELKARO
