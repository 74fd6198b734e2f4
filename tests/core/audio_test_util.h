// Helpers shared by the audio tests.
#pragma once

#include "core/wave.h"

#include <ostream>

namespace VELKARO {
namespace Core {
inline void PrintTo(const Sample& s, std::ostream* os) { *os << "(" << s.left << ", " << s.right << ")"; }
} // namespace Core
} // namespace VELKARO
