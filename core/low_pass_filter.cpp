// The second-order low-pass filter that follows every rate conversion.
#include "core/low_pass_filter.h"
#include "core/filter_lanes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace VELKARO {
namespace Core {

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
    // Doubling is exact, so 2g x w1 keeps its value.
    twoG_ = 2.0 * g_;
}

void LowPassFilter::ApplyBlock(const Sample* in, Sample* out, size_t count)
{
    FilterLanes lanes(*this);
    for (size_t i = 0; i < count; ++i) {
        out[i] = lanes.Step(in[i]);
    }
}

size_t LowPassFilter::MemorySteps() const
{
    // The larger pole's magnitude: a difference between two runs shrinks by it each step.
    const double discriminant = b1_ * b1_ + 4.0 * b2_;
    const double pole = discriminant < 0.0 ? std::sqrt(-b2_)
                                           : std::max(std::fabs(b1_ + std::sqrt(discriminant)),
                                                      std::fabs(b1_ - std::sqrt(discriminant))) / 2.0;
    if (!(pole < 0.99)) {
        return 0;
    }
    // Three times the steps that shrink a difference by 2^-60: the sample values' 2^63 range
    // down below the last bit of any state, with room to spare.
    return static_cast<size_t>(3.0 * 60.0 * std::log(2.0) / -std::log(std::max(pole, 1e-3))) + 64;
}

bool LowPassFilter::HasStateOf(const LowPassFilter& other) const
{
    // Bit for bit: a zero of the other sign is another state.
    return std::memcmp(&left_, &other.left_, sizeof left_) == 0 && std::memcmp(&right_, &other.right_, sizeof right_) == 0;
}

} // namespace Core
} // namespace VELKARO
