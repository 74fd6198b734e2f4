// A bmson chart as its document says it, key by key; no meaning is given to the positions.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace VELKARO {
namespace BL {
namespace Bmson {

struct BmsonData {
    struct Info {
        std::string title;
        std::string subtitle;
        std::string artist;
        std::vector<std::string> subartists;
        std::string genre;
        // Kept when the document has no mode_hint, because the parser only overwrites this field
        // when the key is present.
        std::string mode_hint = "beat-7k";
        std::string chart_name;
        uint64_t level = 0;
        double init_bpm = 0.0;
        // judge_rank and total are optional keys, so these values of 100 remain when the document
        // leaves them out.
        double judge_rank = 100.0;
        double total = 100.0;
        std::string back_image;
        std::string eyecatch_image;
        std::string banner_image;
        std::string preview_music;
        // The resolution remains 240 when the document gives none; a value that is given passes
        // through the parser's unsigned narrowing.
        uint64_t resolution = 240;
    };

    struct BpmEvent {
        uint64_t y = 0;
        // The tempo is kept as the document's floating-point number and is not narrowed like the
        // positions.
        double bpm = 0.0;
    };

    struct StopEvent {
        uint64_t y = 0;
        uint64_t duration = 0;
    };

    struct Note {
        // x is the only signed field, so a note can carry a negative x.
        int32_t x = 0;
        uint64_t y = 0;
        uint64_t l = 0;
        bool c = false;
    };

    struct SoundChannel {
        std::string name;
        std::vector<Note> notes;
    };

    struct BgaHeader {
        uint64_t id = 0;
        std::string name;
    };

    struct BgaEvent {
        uint64_t y = 0;
        uint64_t id = 0;
    };

    struct Bga {
        std::vector<BgaHeader> bga_header;
        std::vector<BgaEvent> bga_events;
        std::vector<BgaEvent> layer_events;
        std::vector<BgaEvent> poor_events;
    };

    std::string version;
    Info info;
    // Filled only from the optional "lines" array; it stays empty when the array is absent.
    std::vector<uint64_t> lines;
    std::vector<BpmEvent> bpm_events;
    std::vector<StopEvent> stop_events;
    std::vector<SoundChannel> sound_channels;
    Bga bga;
};

} // namespace Bmson
} // namespace BL
} // namespace VELKARO
