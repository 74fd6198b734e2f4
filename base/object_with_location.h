// One placed object of a chart, with the bar and channel that hold it.
#pragma once

#include "base/word.h"

namespace VELKARO {
namespace BL {

struct ObjectWithLocation {
    int bar_number = 0;
    Word channel_number;
    Word object;
};

} // namespace BL

// Conversion errors name it without the chart library's namespace.
using BL::ObjectWithLocation;

} // namespace VELKARO
