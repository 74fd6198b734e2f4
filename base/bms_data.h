// A whole chart in memory: headers, the four object tables and the 1000 bars.
#pragma once

#include "base/bar.h"
#include "base/register_array.h"

#include <map>
#include <string>
#include <vector>

namespace VELKARO {
namespace Utility {
// A number as an output stream writes it by default (six significant digits: 0.75, 1e-05).
std::string ToString(double value);
} // namespace Utility

namespace BL {

struct BmsData {
    static constexpr unsigned BarCount = 1000;
    // What CalculatePlayTime gives when the chart's tempos or stops cannot be read.
    static constexpr double PlayTimeNotCalculable = 2.2250738585072014e-308;

    BmsData();

    unsigned GetLastBarNumber() const;
    unsigned GetObjectCount() const;
    unsigned GetObjectCountOf(const std::vector<Word>& channelNumbers) const;
    unsigned GetObjectCountOf1P() const;
    unsigned GetObjectCountOf2P() const;
    unsigned GetMaxResolution() const;
    unsigned GetMaxResolutionBarNumber() const;
    double CalculatePlayTime() const;
    // The chart as BMS text.
    std::string ToString() const;

    // Keyed by the upper-cased name; table entries such as WAV01 are in it too.
    std::map<std::string, std::string> headers;
    RegisterArray wav;
    RegisterArray bmp;
    RegisterArray bpm;
    RegisterArray stop;
    std::vector<Bar> bars;
    std::string path;
    int most_serious_error_level;
    bool has_random_statement;

private:
    unsigned CountObjects(const std::function<bool(Word)>& predicate) const;
};

} // namespace BL
} // namespace VELKARO
