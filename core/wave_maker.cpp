#include "core/wave_maker.h"
#include "vyl/vy_exception.h"

#include <cmath>

namespace VELKARO {
namespace Core {

namespace {

const char* const SourceName = "core\\wave_maker";

[[noreturn]] void RaiseInternal(uint32_t line)
{
    throw VyInternalException(SourceName, line);
}

// (ka x a + kb x b) / divisor per channel, truncated toward zero. The readers deliver values
// within the 32-bit full scale, but a reader may hand anything in; the 128-bit sum cannot
// overflow, and a quotient beyond 64 bits saturates.
int64_t Combine(int64_t ka, int64_t a, int64_t kb, int64_t b, int64_t divisor)
{
    const __int128 q = (static_cast<__int128>(ka) * a + static_cast<__int128>(kb) * b) / divisor;
    return q > INT64_MAX ? INT64_MAX : q < INT64_MIN ? INT64_MIN : static_cast<int64_t>(q);
}

Sample Combine(int64_t ka, const Sample& a, int64_t kb, const Sample& b, int64_t divisor)
{
    return Sample(Combine(ka, a.left, kb, b.left, divisor), Combine(ka, a.right, kb, b.right, divisor));
}

Sample Midpoint(const Sample& a, const Sample& b)
{
    return Combine(1, a, 1, b, 2);
}

} // namespace

// ---- data holders and channel readers ----

const uint8_t* WavDataHolder::Take(size_t count)
{
    if (data_->size() - position_ < count || position_ > data_->size()) {
        RaiseInternal(__LINE__);
    }
    const uint8_t* bytes = data_->data() + position_;
    position_ += count;
    return bytes;
}

int64_t EightBitWavDataHoler::Read()
{
    // 8-bit WAV data is unsigned with 128 as silence.
    return (static_cast<int64_t>(*Take(1)) - 128) * 16777216;
}

int64_t SixteenBitWavDataHolder::Read()
{
    const uint8_t* b = Take(2);
    const int16_t s = static_cast<int16_t>(static_cast<uint16_t>(b[0] | (b[1] << 8)));
    return static_cast<int64_t>(s) * 65536;
}

int64_t TwentyFourBitWavDataHolder::Read()
{
    const uint8_t* b = Take(3);
    // Sign-extend bit 23.
    int64_t s = static_cast<int64_t>(b[0]) | (static_cast<int64_t>(b[1]) << 8) | (static_cast<int64_t>(b[2]) << 16);
    if (s & 0x800000) {
        s -= 0x1000000;
    }
    return s * 256;
}

Sample OneChannelReader::Read()
{
    return Sample(Holder().Read());
}

Sample TwoChannelReader::Read()
{
    const int64_t left = Holder().Read();
    const int64_t right = Holder().Read();
    return Sample(left, right);
}

// ---- the filter ----

// The coefficients are written out with the constants folded exactly as the filter was
// designed (bilinear transform at 44100 Hz); changing the order of the operations changes
// the last bits of every filtered sample.
LowPassFilter::LowPassFilter(uint32_t cutOff)
{
    const double omega = 2.0 * 3.141592653589793 * static_cast<double>(cutOff);
    const double a = omega * 4.5351473922902495e-05;
    const double b = omega * 7.271731235303682e-10 * omega;
    const double d = a + 5.656854249492381 + b;
    b1_ = (11.313708498984761 - omega * 1.4543462470607364e-09 * omega) / d;
    b2_ = -(5.656854249492381 - a + b) / d;
    g_ = b / d;
}

int64_t LowPassFilter::Step(State& state, int64_t input) const
{
    const double w = b1_ * state.w1 + static_cast<double>(input) + b2_ * state.w2;
    const double y = w * g_ + 2.0 * g_ * state.w1 + g_ * state.w2;
    state.w2 = state.w1;
    state.w1 = w;
    return SampleArithmetic::SaturatingTruncate(y);
}

Sample LowPassFilter::Apply(const Sample& input)
{
    const int64_t left = Step(left_, input.left);
    const int64_t right = Step(right_, input.right);
    return Sample(left, right);
}

// ---- resampling ----

void WaveMaker::Resample(std::vector<Sample>& out, const std::shared_ptr<ChannelReader>& reader, uint32_t rate)
{
    ChannelReader& in = *reader;
    LowPassFilter filter(rate / 2);
    auto emit = [&](const Sample& s) { out.push_back(filter.Apply(s)); };

    if (rate == 44100) {
        while (in.HasData()) {
            out.push_back(in.Read());
        }
        return;
    }

    if (rate == 22050 || rate == 11025) {
        if (!in.HasData()) {
            return;
        }
        Sample prev;
        Sample cur = in.Read();
        emit(cur);
        while (in.HasData()) {
            const Sample next = in.Read();
            const Sample mid = Midpoint(cur, next);
            if (rate == 11025) {
                emit(Midpoint(cur, mid));
                emit(mid);
                emit(Midpoint(mid, next));
            } else {
                emit(mid);
            }
            emit(next);
            prev = cur;
            cur = next;
        }
        // The last input frame is followed by the frames the slope before it points to.
        if (rate == 11025) {
            emit(Combine(5, cur, -1, prev, 4));
            emit(Combine(3, cur, -1, prev, 2));
            emit(Combine(7, cur, -3, prev, 4));
        } else {
            emit(Combine(3, cur, -1, prev, 2));
        }
        return;
    }

    // Any other rate: linear interpolation between the two input frames around each output
    // time. Frame i lies at i x (1 / rate); the frames are kept in a plain array.
    if (rate == 0) {
        RaiseInternal(__LINE__);
    }
    std::vector<Sample> frames;
    while (in.HasData()) {
        frames.push_back(in.Read());
    }
    if (frames.empty()) {
        return;
    }
    emit(frames[0]);
    const double period = 1.0 / static_cast<double>(rate);
    size_t k = 0;
    if (frames.size() < 2) {
        return;
    }
    double u = 0.0;
    double uNext = 1.0 * period;
    for (uint64_t v = 1;; ++v) {
        const double t = static_cast<double>(v) * 2.2675736961451248e-05;
        while (t > uNext) {
            ++k;
            if (k + 1 >= frames.size()) {
                return;
            }
            u = static_cast<double>(k) * period;
            uNext = static_cast<double>(k + 1) * period;
        }
        const Sample& s = frames[k];
        const Sample& sNext = frames[k + 1];
        auto interpolate = [&](int64_t a, int64_t b) {
            return SampleArithmetic::SaturatingTruncate(
                (static_cast<double>(a) * (uNext - t) + static_cast<double>(b) * (t - u)) / period);
        };
        emit(Sample(interpolate(s.left, sNext.left), interpolate(s.right, sNext.right)));
    }
}

std::shared_ptr<DataHolder> WaveMaker::MakeWavDataHolder(uint32_t bitsPerSample,
                                                         std::shared_ptr<const std::vector<uint8_t>> data)
{
    switch (bitsPerSample) {
    case 8:
        return std::make_shared<EightBitWavDataHoler>(std::move(data));
    case 16:
        return std::make_shared<SixteenBitWavDataHolder>(std::move(data));
    case 24:
        return std::make_shared<TwentyFourBitWavDataHolder>(std::move(data));
    default:
        RaiseInternal(__LINE__);
    }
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

std::shared_ptr<ChannelReader> WaveMaker::MakeWavChannelReader(uint32_t channels, uint32_t bitsPerSample,
                                                               std::shared_ptr<const std::vector<uint8_t>> data)
{
    return MakeChannelReader(channels, MakeWavDataHolder(bitsPerSample, std::move(data)));
}

} // namespace Core
} // namespace VELKARO
