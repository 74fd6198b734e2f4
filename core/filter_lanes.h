// The low-pass filter in two-lane registers, for the loops that filter the frames they make.
#pragma once

#include "core/low_pass_filter.h"

namespace VELKARO {
namespace Core {

// Two doubles, left and right, operated on lane by lane: one two-lane register where the
// processor has them. Each lane does the scalar operations in the same order.
typedef double Lanes __attribute__((vector_size(16)));

inline Lanes ToLanes(const Sample& s)
{
    return Lanes{static_cast<double>(s.left), static_cast<double>(s.right)};
}

inline Lanes Broadcast(double value)
{
    return Lanes{value, value};
}

inline Sample Truncate(Lanes v)
{
    return Sample(SampleArithmetic::SaturatingTruncate(v[0]), SampleArithmetic::SaturatingTruncate(v[1]));
}

// A filter's coefficients and state as local values while a loop filters the frames it makes,
// so that the recursion overlaps the work of making the next frames; the state goes back into
// the filter at the end.
class FilterLanes {
public:
    explicit FilterLanes(LowPassFilter& filter)
        : filter_(filter), b1_(Broadcast(filter.b1_)), b2_(Broadcast(filter.b2_)), g_(Broadcast(filter.g_)),
          twoG_(Broadcast(filter.twoG_)), w1_(Lanes{filter.left_.w1, filter.right_.w1}),
          w2_(Lanes{filter.left_.w2, filter.right_.w2})
    {
    }
    ~FilterLanes()
    {
        filter_.left_ = LowPassFilter::State{w1_[0], w2_[0]};
        filter_.right_ = LowPassFilter::State{w1_[1], w2_[1]};
    }
    FilterLanes(const FilterLanes&) = delete;
    FilterLanes& operator=(const FilterLanes&) = delete;

    // Apply's operations: (b1 w1 + x) + b2 w2, then (w g + 2g w1) + g w2.
    Sample Step(Lanes x)
    {
        const Lanes w = b1_ * w1_ + x + b2_ * w2_;
        const Lanes y = w * g_ + twoG_ * w1_ + g_ * w2_;
        w2_ = w1_;
        w1_ = w;
        return Truncate(y);
    }
    Sample Step(const Sample& input) { return Step(ToLanes(input)); }

private:
    LowPassFilter& filter_;
    const Lanes b1_;
    const Lanes b2_;
    const Lanes g_;
    const Lanes twoG_;
    Lanes w1_;
    Lanes w2_;
};

} // namespace Core
} // namespace VELKARO
