#include "base/bar.h"

#include "common/exception.h"

#include <algorithm>

namespace VELKARO {
namespace BL {

Bar::ChannelIterator::ChannelIterator(const Bar& bar, bool atEnd)
    : bar_(&bar),
      bgm_(atEnd ? bar.bgm_channels_.end() : bar.bgm_channels_.begin()),
      channel_(atEnd ? bar.channels_.end() : bar.channels_.begin())
{
}

Channel& Bar::ChannelIterator::operator*() const
{
    return bgm_ != bar_->bgm_channels_.end() ? **bgm_ : *channel_->second;
}

Bar::ChannelIterator& Bar::ChannelIterator::operator++()
{
    if (bgm_ != bar_->bgm_channels_.end()) {
        ++bgm_;
    } else {
        ++channel_;
    }
    return *this;
}

void Bar::MultiplyResolution(uint32_t factor)
{
    if (factor == 0) {
        throw InternalException("base\\bar", 47);
    }
    if (factor == 1) {
        return;
    }
    for (Channel& channel : *this) {
        channel.MultiplyResolution(factor);
    }
    resolution_ *= factor;
}

Channel& Bar::AddBgmChannel()
{
    bgm_channels_.push_back(std::make_shared<Channel>(Word(1), resolution_));
    return *bgm_channels_.back();
}

Channel& Bar::GetChannel(Word number)
{
    if (number.GetValue() == 1) {
        return bgm_channels_.empty() ? AddBgmChannel() : *bgm_channels_.front();
    }
    auto found = channels_.find(number);
    if (found == channels_.end()) {
        found = channels_.emplace(number, std::make_shared<Channel>(number, resolution_)).first;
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
            if (position < resolution_) {
                objects.push_back({position, &channel, object});
            }
        });
    }
    std::stable_sort(objects.begin(), objects.end(), [](const PlacedObject& left, const PlacedObject& right) {
        return left.position < right.position;
    });
    return objects;
}

} // namespace BL
} // namespace VELKARO
