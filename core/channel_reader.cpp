// Frames from a data holder: a mono value goes to both channels.
#include "core/key_sound_frames.h"

#include <algorithm>

namespace VELKARO {
namespace Core {

// Copies values one at a time until count are taken or the holder runs dry, so a result below
// count means the data ended.
size_t DataHolder::ReadValues(int64_t* out, size_t count)
{
    size_t n = 0;
    while (n < count && HasData()) {
        out[n++] = Read();
    }
    return n;
}

// Fills frames one at a time through Read, stopping early when the holder has no more data.
size_t ChannelReader::ReadFrames(Sample* out, size_t count)
{
    size_t n = 0;
    while (n < count && HasData()) {
        out[n++] = Read();
    }
    return n;
}

Sample OneChannelReader::Read()
{
    return Sample(Holder().Read());
}

size_t OneChannelReader::ReadFrames(Sample* out, size_t count)
{
    // Values are fetched in chunks of at most 1024 to fit the stack buffer; count 2500 takes 1024,
    // 1024, then 452.
    int64_t buffer[1024];
    size_t n = 0;
    while (n < count) {
        const size_t got = Holder().ReadValues(buffer, std::min<size_t>(1024, count - n));
        for (size_t i = 0; i < got; ++i) {
            out[n + i] = Sample(buffer[i]);
        }
        n += got;
        // A chunk of zero values means the holder is empty, and without this break the loop would
        // never end.
        if (got == 0) {
            break;
        }
    }
    return n;
}

Sample TwoChannelReader::Read()
{
    const int64_t left = Holder().Read();
    const int64_t right = Holder().Read();
    return Sample(left, right);
}

size_t TwoChannelReader::ReadFrames(Sample* out, size_t count)
{
    int64_t buffer[2048];
    size_t n = 0;
    while (n < count) {
        // Two values per frame, so 1024 frames fill all 2048 slots; count 1500 asks for 2048
        // values, then 952.
        size_t got = Holder().ReadValues(buffer, 2 * std::min<size_t>(1024, count - n));
        if (got % 2 != 0) {
            // The data ended inside a frame: the right value is read as Read would read it.
            buffer[got++] = Holder().Read();
        }
        for (size_t i = 0; i < got / 2; ++i) {
            out[n + i] = Sample(buffer[2 * i], buffer[2 * i + 1]);
        }
        n += got / 2;
        // After the odd-count step got is even, so zero here means no value was left.
        if (got == 0) {
            break;
        }
    }
    return n;
}

std::shared_ptr<ChannelReader> WaveMaker::MakeChannelReader(uint32_t channels, std::shared_ptr<DataHolder> holder)
{
    switch (channels) {
    case 1:
        return std::make_shared<OneChannelReader>(std::move(holder));
    case 2:
        return std::make_shared<TwoChannelReader>(std::move(holder));
    default:
        RaiseInternal(__LINE__);
    }
}

} // namespace Core
} // namespace VELKARO
