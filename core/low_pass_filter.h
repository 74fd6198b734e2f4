// The resampler's filter.
#pragma once

#include "core/wave.h"

#include <cstddef>
#include <cstdint>

namespace VELKARO {
namespace Core {

// The second-order low-pass filter that follows every rate conversion; one state per channel.
class LowPassFilter {
public:
    explicit LowPassFilter(uint32_t cutOff);

    // Both channels in one go, so that their two recursions overlap. The order of the
    // operations is the filter's definition: it fixes the last bits of every sample.
    Sample Apply(const Sample& input)
    {
        const double wl = b1_ * left_.w1 + static_cast<double>(input.left) + b2_ * left_.w2;
        const double wr = b1_ * right_.w1 + static_cast<double>(input.right) + b2_ * right_.w2;
        const double yl = wl * g_ + twoG_ * left_.w1 + g_ * left_.w2;
        const double yr = wr * g_ + twoG_ * right_.w1 + g_ * right_.w2;
        left_.w2 = left_.w1;
        left_.w1 = wl;
        right_.w2 = right_.w1;
        right_.w1 = wr;
        return Sample(SampleArithmetic::SaturatingTruncate(yl), SampleArithmetic::SaturatingTruncate(yr));
    }
    // The frames of as many Apply calls, both channels in one register where the processor
    // has two-lane doubles: each lane does the same operations in the same order.
    void ApplyBlock(const Sample* in, Sample* out, size_t count);

    // Steps after which a run's state no longer shows the state it started from, to the last
    // bit as a rule: the filter forgets as fast as its poles shrink a difference. 0 for a
    // filter that does not forget.
    size_t MemorySteps() const;
    // Whether both channels' states are those of the other filter to the last bit.
    bool HasStateOf(const LowPassFilter& other) const;
    void ClearState() { left_ = right_ = State(); }

private:
    // Holds the coefficients and state in registers while a loop filters what it makes.
    friend class FilterLanes;

    struct State {
        double w1 = 0.0;
        double w2 = 0.0;
    };

    double b1_;
    double b2_;
    double g_;
    double twoG_;
    State left_;
    State right_;
};

} // namespace Core
} // namespace VELKARO
