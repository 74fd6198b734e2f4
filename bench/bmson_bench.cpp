// bmson_bench [notes...]: the time to turn a bmson chart whose notes all fall on one pulse
// into the chart model, for each count of notes (default 10000, 50000, 100000). Each note
// there takes a background channel of its own, which must stay linear in the notes.
#include "base/bms_data.h"
#include "base/bmson_data.h"
#include "core/bmson_converter.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv)
{
    std::vector<size_t> counts;
    for (int i = 1; i < argc; ++i) {
        counts.push_back(static_cast<size_t>(std::strtoull(argv[i], nullptr, 10)));
    }
    if (counts.empty()) {
        counts = {10000, 50000, 100000};
    }
    using VELKARO::BL::Bmson::BmsonData;
    for (size_t count : counts) {
        BmsonData data;
        data.version = "1.0.0";
        data.info.init_bpm = 120.0;
        data.info.resolution = 240;
        // Two sounds, so that notes of one pulse come from more than one channel.
        data.sound_channels.push_back(BmsonData::SoundChannel{"a.wav", {}});
        data.sound_channels.push_back(BmsonData::SoundChannel{"b.wav", {}});
        for (size_t n = 0; n < count; ++n) {
            data.sound_channels[n % 2].notes.push_back(BmsonData::Note{1, 480, 0, false});
        }
        const auto start = std::chrono::steady_clock::now();
        const auto chart = VELKARO::Core::BmsonConverter().ConvertForWaveConvert(data, 0);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("%zu notes at one pulse: %.3f s, %zu background channels\n", count, seconds,
                    chart->bars[0].GetBgmChannels().size());
    }
    return 0;
}
