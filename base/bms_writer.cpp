// BmsData::ToString: the evaluated chart as BMS text.
#include "base/bms_data.h"

#include <cstdio>
#include <sstream>

namespace VELKARO {
namespace Utility {

std::string ToString(double value)
{
    std::ostringstream stream;
    stream << value;
    return stream.str();
}

} // namespace Utility

namespace BL {

namespace {

// These headers are written first and in this order. All others follow in the map's key order.
const char* const FixedHeaders[] = {"PLAYER", "GENRE", "TITLE", "ARTIST", "BPM", "PLAYLEVEL", "RANK", "TOTAL", "STAGEFILE"};

std::string ChannelLineStart(unsigned barNumber, Word channelNumber)
{
    char text[16];
    // The bar number is padded to three digits, so bar 7 begins "#007", followed by the channel
    // and a colon.
    std::snprintf(text, sizeof text, "#%03u%s:", barNumber, channelNumber.ToCharPointer());
    return text;
}

} // namespace

// The text is written in three parts, each followed by blank lines: headers, then the four tables,
// then bar lines in bar order.
std::string BmsData::ToString() const
{
    // Table entries such as WAV01 also sit in headers. They are removed from this copy so each is
    // written once, from its table below.
    std::map<std::string, std::string> rest = headers;
    for (const RegisterArray* table : {&wav, &bmp, &bpm, &stop}) {
        for (Word word; word.GetValue() < Word::Count; ++word) {
            rest.erase(table->GetName() + word.ToCharPointer());
        }
    }

    std::string text = "\n*--- HEADER\n";
    for (const char* name : FixedHeaders) {
        const auto found = rest.find(name);
        if (found != rest.end()) {
            text += "#" + found->first + " " + found->second + "\n";
            rest.erase(found);
        }
    }
    text += "\n";
    // Whatever headers are left are written in the map's key order.
    for (const auto& [key, value] : rest) {
        text += "#" + key + " " + value + "\n";
    }
    text += "\n";

    // The tables are written in the order WAV, BMP, BPM, STOP. Within each table the entries
    // follow word order, and only defined entries are written.
    for (const RegisterArray* table : {&wav, &bmp, &bpm, &stop}) {
        for (Word word; word.GetValue() < Word::Count; ++word) {
            if (table->IsDefined(word)) {
                text += "#" + table->GetName() + word.ToCharPointer() + " " + table->Get(word) + "\n";
            }
        }
        text += "\n";
    }

    for (unsigned number = 0; number < BarCount; ++number) {
        const Bar& bar = bars[number];
        // A bar without objects still keeps a changed length: every later bar starts
        // after it, so dropping its #nnn02 line would move everything behind it.
        const bool lengthChanged = bar.GetLengthRatio() != 1.0;
        if (!bar.HasObject() && !lengthChanged) {
            continue;
        }
        if (lengthChanged) {
            // The length line comes before the bar's channel lines.
            text += ChannelLineStart(number, Word(2)) + Utility::ToString(bar.GetLengthRatio()) + "\n";
        }
        if (bar.HasObject()) {
            for (const Channel& channel : bar) {
                // OptimizeResolution is applied to a local Channel built from the bar's channel,
                // and that channel's number heads the line.
                Channel reduced = channel;
                reduced.OptimizeResolution();
                text += ChannelLineStart(number, channel.GetChannelNumber()) + reduced.ToString() + "\n";
            }
        }
        text += "\n";
    }
    return text;
}

} // namespace BL
} // namespace VELKARO
