// A bmson chart in the BMS chart model: for a conversion to audio, and as a BMS text file with
// one WAV file for every combination of sound slices that one lane plays at one pulse.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace VELKARO {
namespace BL {
struct BmsData;
namespace Bmson {
struct BmsonData;
}
} // namespace BL

namespace Core {

class BmsonConverter {
public:
    BmsonConverter() = default;

    // Called with a bar's resolution before the bar grows (finer positions or another channel),
    // so that a memory guard can stop a chart that asks for too much.
    std::function<void(uint32_t resolution)> bar_growing_callback;

    // resolutionLimit is the most positions that one bar may get, as for a BMS chart; 0 stands
    // for the BMS parser's own limit.
    std::shared_ptr<BL::BmsData> ConvertForWaveConvert(const BL::Bmson::BmsonData& data,
                                                       uint32_t resolutionLimit = 0) const;
    std::shared_ptr<BL::BmsData> ConvertForWaveConvertFromFile(const std::string& path,
                                                               uint32_t resolutionLimit = 0) const;
    // Sounds and images are read from the bmson file's folder; the BMS file is named after it.
    void ConvertToFileAndWave(const BL::Bmson::BmsonData& data, const std::string& bmsonPath,
                              const std::string& outputFolder, uint32_t resolutionLimit = 0) const;

    // Whether a file name from a chart stays inside the folder it is taken relative to: no
    // drive, no root, no ".." (or other all-dot name) among its parts.
    static bool IsNameInsideFolder(const std::string& name);
};

} // namespace Core
} // namespace VELKARO
