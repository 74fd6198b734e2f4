/*
 * Reads a bmson file into BmsonData in two stages. Parser::Parse reads the whole text and hands it
 * to the JSON parser, turning file and syntax failures into this library's exceptions.
 * JsonToBmsonDataConverter then walks the tree from the root object and fills data_ section by
 * section. Required keys go through GetRequired*, which throws RequiredKeyIsNothingException when
 * a key is absent. Optional keys go through ProcessIfExists, which leaves the field's default in
 * place. A value of the wrong JSON class is rethrown as BadCastException in Convert.
 */
#include "base/bmson_parser.h"

#include "base/parse_exception.h"
#include "vyl/vy_file.h"
#include "vyl/vy_string.h"
#include "vyl/vy_utility.h"

#include <cmath>

namespace VELKARO {
namespace BL {
namespace Bmson {

namespace {

// The file is parsed as the UTF-8 it is and only the strings taken out of it are converted to
// the ANSI code page: converted first, a double-byte character whose second byte is 0x5C
// would read as a backslash escape.
std::string ToAnsi(const VyJson::String& value) { return VyString::Utf8ToAnsi(value.GetValue()); }

// A number where the field needs one: a string counts when its whole text is a number.
double NumberOf(const VyJson::Value& value)
{
    // A string that is not wholly a number falls through to the Number cast, as does a value of
    // any other class.
    if (value.GetTypeInfo() == typeid(VyJson::String)) {
        double number = 0.0;
        if (VyUtility::StringToDouble(value.CastTo<VyJson::String>().GetValue(), number)) {
            return number;
        }
    }
    return value.CastTo<VyJson::Number>().GetValue();
}

// Gives null for an absent key. Otherwise it gives a pointer into the object, valid as long as the
// object lives.
const VyJson::Value* FindMember(const VyJson::HashTable& object, const std::string& key)
{
    const auto& map = object.GetMap();
    const auto found = map.find(key);
    return found == map.end() ? nullptr : found->second.get();
}

// Every element of the record lists is an object.
template <class Each>
void ForEachObject(const VyJson::Array& array, Each each)
{
    for (const auto& element : array.GetVector()) {
        // An element that is not an object fails this cast, and the whole conversion stops.
        each(element->CastTo<VyJson::HashTable>());
    }
}

} // namespace

std::shared_ptr<BmsonData> Parser::Parse(const std::string& path)
{
    std::string text;
    try {
        // Text mode, as every chart is read.
        VyFileReader reader(path, false, VyFileReader::RegularFileOnly{});
        text = reader.ReadAll();
    } catch (const VyFileAccessException& error) {
        // File failures are reported as the parser's own file exception before any JSON is looked
        // at.
        throw VELKARO::BL::Parser::FileAccessException(error);
    }

    std::shared_ptr<VyJson::Value> root;
    try {
        // Only the three syntax exceptions are translated here; class mismatches are translated
        // later, inside Convert.
        root = VyJson::Parser().Parse(text);
    } catch (const VyJson::UnexpectedTokenException& error) {
        throw UnexpectedTokenException(error);
    } catch (const VyJson::NumberFormatException& error) {
        throw NumberFormatException(error);
    } catch (const VyJson::UnicodeFormatException& error) {
        throw UnicodeFormatException(error);
    }
    return std::make_shared<BmsonData>(JsonToBmsonDataConverter().Convert(*root));
}

uint64_t JsonToBmsonDataConverter::ToUnsigned64(double number)
{
    // Exact below 2^64; negatives above -2^63 wrap modulo 2^64; the rest, NaN included, is 2^63.
    constexpr double two64 = 18446744073709551616.0;
    constexpr double two63 = 9223372036854775808.0;
    constexpr uint64_t outOfRange = 9223372036854775808u;
    // For example, 1e20 and NaN give 2^63, while 3.7 gives 3 because the fraction is cut off
    // toward zero.
    if (std::isnan(number) || number >= two64 || number <= -two63) {
        return outOfRange;
    }
    if (number >= 0.0) {
        return static_cast<uint64_t>(number);
    }
    // A negative value goes through a signed 64-bit value to wrap modulo 2^64, so -1 gives 2^64 -
    // 1.
    return static_cast<uint64_t>(static_cast<int64_t>(number));
}

int32_t JsonToBmsonDataConverter::ToSigned32(double number)
{
    // Through a signed 64-bit value (NaN and what lies outside it give -2^63, whose low
    // 32 bits are 0), of which the low 32 bits are kept.
    constexpr double two63 = 9223372036854775808.0;
    // For example, 2^32 + 5 gives 5, -1 gives -1, and 3e9 gives 3,000,000,000 - 4,294,967,296 =
    // -1,294,967,296.
    int64_t wide = INT64_MIN;
    if (!std::isnan(number) && number < two63 && number >= -two63) {
        wide = static_cast<int64_t>(number);
    }
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(wide)));
}

BmsonData JsonToBmsonDataConverter::Convert(const VyJson::Value& root)
{
    // data_ is reset first, so a converter can be used again without earlier results leaking into
    // the new chart.
    data_ = BmsonData();
    try {
        ProcessRoot(root.CastTo<VyJson::HashTable>());
    } catch (const VyJson::BadCastException& error) {
        throw BadCastException(error);
    }
    // The caller receives a copy; data_ stays in the converter until the next Convert.
    return data_;
}

const VyJson::Value& JsonToBmsonDataConverter::GetRequiredValue(const VyJson::HashTable& object,
                                                                const std::string& key)
{
    const VyJson::Value* value = FindMember(object, key);
    if (!value) {
        // The exception takes its line from the object, not from the key that is missing.
        throw RequiredKeyIsNothingException(object, key);
    }
    return *value;
}

const VyJson::HashTable& JsonToBmsonDataConverter::GetRequiredHashTable(const VyJson::HashTable& object,
                                                                        const std::string& key)
{
    return GetRequiredValue(object, key).CastTo<VyJson::HashTable>();
}

const VyJson::Array& JsonToBmsonDataConverter::GetRequiredArray(const VyJson::HashTable& object,
                                                                const std::string& key)
{
    return GetRequiredValue(object, key).CastTo<VyJson::Array>();
}

std::string JsonToBmsonDataConverter::GetRequiredString(const VyJson::HashTable& object, const std::string& key)
{
    return ToAnsi(GetRequiredValue(object, key).CastTo<VyJson::String>());
}

double JsonToBmsonDataConverter::GetRequiredNumber(const VyJson::HashTable& object, const std::string& key)
{
    return NumberOf(GetRequiredValue(object, key));
}

bool JsonToBmsonDataConverter::GetRequiredBoolean(const VyJson::HashTable& object, const std::string& key)
{
    return GetRequiredValue(object, key).CastTo<VyJson::Boolean>().GetValue();
}

void JsonToBmsonDataConverter::ProcessIfExists(const VyJson::HashTable& object, const std::string& key,
                                               const std::function<void(const VyJson::HashTable&)>& store)
{
    // An absent key leaves the field untouched. A present key whose value has the wrong class
    // still throws through the cast.
    if (const VyJson::Value* value = FindMember(object, key)) {
        store(value->CastTo<VyJson::HashTable>());
    }
}

void JsonToBmsonDataConverter::ProcessIfExists(const VyJson::HashTable& object, const std::string& key,
                                               const std::function<void(const VyJson::Array&)>& store)
{
    if (const VyJson::Value* value = FindMember(object, key)) {
        store(value->CastTo<VyJson::Array>());
    }
}

void JsonToBmsonDataConverter::ProcessIfExists(const VyJson::HashTable& object, const std::string& key,
                                               const std::function<void(const std::string&)>& store)
{
    if (const VyJson::Value* value = FindMember(object, key)) {
        store(ToAnsi(value->CastTo<VyJson::String>()));
    }
}

void JsonToBmsonDataConverter::ProcessIfExists(const VyJson::HashTable& object, const std::string& key,
                                               const std::function<void(double)>& store)
{
    if (const VyJson::Value* value = FindMember(object, key)) {
        store(NumberOf(*value));
    }
}

void JsonToBmsonDataConverter::ProcessRoot(const VyJson::HashTable& root)
{
    // The keys are checked in this order, so when several required keys are missing, the first one
    // in this order is the one reported.
    data_.version = GetRequiredString(root, "version");
    ProcessInfo(GetRequiredHashTable(root, "info"));
    using ArrayStore = std::function<void(const VyJson::Array&)>;
    ProcessIfExists(root, "lines", ArrayStore([this](const VyJson::Array& a) { ProcessLines(a); }));
    ProcessIfExists(root, "bpm_events", ArrayStore([this](const VyJson::Array& a) { ProcessBpmEvents(a); }));
    ProcessIfExists(root, "stop_events", ArrayStore([this](const VyJson::Array& a) { ProcessStopEvents(a); }));
    ProcessSoundChannels(GetRequiredArray(root, "sound_channels"));
    using ObjectStore = std::function<void(const VyJson::HashTable&)>;
    ProcessIfExists(root, "bga", ObjectStore([this](const VyJson::HashTable& bga) { ProcessBga(bga); }));
}

void JsonToBmsonDataConverter::ProcessInfo(const VyJson::HashTable& object)
{
    using StringStore = std::function<void(const std::string&)>;
    using NumberStore = std::function<void(double)>;
    // Each store writes through a reference to a field of data_.info, which outlives every call
    // made here.
    auto toString = [](std::string& field) { return StringStore([&field](const std::string& v) { field = v; }); };
    auto toDouble = [](double& field) { return NumberStore([&field](double v) { field = v; }); };

    BmsonData::Info& info = data_.info;
    info.title = GetRequiredString(object, "title");
    ProcessIfExists(object, "subtitle", toString(info.subtitle));
    info.artist = GetRequiredString(object, "artist");
    // Each subartist is appended, and every element must be a string; a number here fails the
    // cast.
    ProcessIfExists(object, "subartists", std::function<void(const VyJson::Array&)>([&info](const VyJson::Array& a) {
                        for (const auto& element : a.GetVector()) {
                            info.subartists.push_back(ToAnsi(element->CastTo<VyJson::String>()));
                        }
                    }));
    info.genre = GetRequiredString(object, "genre");
    ProcessIfExists(object, "mode_hint", toString(info.mode_hint));
    info.chart_name = GetRequiredString(object, "chart_name");
    // The level is required and goes through unsigned narrowing, so a negative level wraps, with
    // -1 becoming 2^64 - 1.
    info.level = ToUnsigned64(GetRequiredNumber(object, "level"));
    // init_bpm is required but kept as given, with no check on its range.
    info.init_bpm = GetRequiredNumber(object, "init_bpm");
    ProcessIfExists(object, "judge_rank", toDouble(info.judge_rank));
    ProcessIfExists(object, "total", toDouble(info.total));
    ProcessIfExists(object, "back_image", toString(info.back_image));
    ProcessIfExists(object, "eyecatch_image", toString(info.eyecatch_image));
    ProcessIfExists(object, "banner_image", toString(info.banner_image));
    ProcessIfExists(object, "preview_music", toString(info.preview_music));
    // A given resolution of 0 is stored as 0, and a negative one wraps like the level.
    ProcessIfExists(object, "resolution", NumberStore([&info](double v) { info.resolution = ToUnsigned64(v); }));
}

void JsonToBmsonDataConverter::ProcessBga(const VyJson::HashTable& bga)
{
    using ArrayStore = std::function<void(const VyJson::Array&)>;
    BmsonData::Bga& target = data_.bga;
    // The header list fills data_.bga directly. Each of the three event lists fills the vector
    // bound to it in the lambda.
    ProcessIfExists(bga, "bga_header", ArrayStore([this](const VyJson::Array& a) { ProcessBgaHeader(a); }));
    ProcessIfExists(bga, "bga_events",
                    ArrayStore([this, &target](const VyJson::Array& a) { ProcessBgaEvents(a, target.bga_events); }));
    ProcessIfExists(bga, "layer_events",
                    ArrayStore([this, &target](const VyJson::Array& a) { ProcessBgaEvents(a, target.layer_events); }));
    ProcessIfExists(bga, "poor_events",
                    ArrayStore([this, &target](const VyJson::Array& a) { ProcessBgaEvents(a, target.poor_events); }));
}

void JsonToBmsonDataConverter::ProcessLines(const VyJson::Array& array)
{
    ForEachObject(array, [this](const VyJson::HashTable& line) {
        // Each element needs its own "y"; only that number is kept for a line.
        data_.lines.push_back(ToUnsigned64(GetRequiredNumber(line, "y")));
    });
}

void JsonToBmsonDataConverter::ProcessBpmEvents(const VyJson::Array& array)
{
    ForEachObject(array, [this](const VyJson::HashTable& object) {
        BmsonData::BpmEvent event;
        event.y = ToUnsigned64(GetRequiredNumber(object, "y"));
        // The tempo is stored unchanged, unlike y, which is narrowed.
        event.bpm = GetRequiredNumber(object, "bpm");
        data_.bpm_events.push_back(event);
    });
}

void JsonToBmsonDataConverter::ProcessStopEvents(const VyJson::Array& array)
{
    ForEachObject(array, [this](const VyJson::HashTable& object) {
        BmsonData::StopEvent event;
        event.y = ToUnsigned64(GetRequiredNumber(object, "y"));
        // The duration is narrowed like a position, so a negative duration wraps to a very large
        // value.
        event.duration = ToUnsigned64(GetRequiredNumber(object, "duration"));
        data_.stop_events.push_back(event);
    });
}

void JsonToBmsonDataConverter::ProcessSoundChannels(const VyJson::Array& array)
{
    ForEachObject(array, [this](const VyJson::HashTable& object) {
        BmsonData::SoundChannel channel;
        channel.name = GetRequiredString(object, "name");
        // notes is required even when it is empty, and the channel is appended only after all its
        // notes have been read.
        ProcessNotes(GetRequiredArray(object, "notes"), channel.notes);
        data_.sound_channels.push_back(std::move(channel));
    });
}

void JsonToBmsonDataConverter::ProcessNotes(const VyJson::Array& array, std::vector<BmsonData::Note>& notes)
{
    // The lambda does not capture this, so the helpers called inside it must be static members of
    // the converter.
    ForEachObject(array, [&notes](const VyJson::HashTable& object) {
        BmsonData::Note note;
        note.x = ToSigned32(GetRequiredNumber(object, "x"));
        note.y = ToUnsigned64(GetRequiredNumber(object, "y"));
        note.l = ToUnsigned64(GetRequiredNumber(object, "l"));
        // c must be a JSON boolean; a number or a string fails the cast, unlike the numeric
        // fields.
        note.c = GetRequiredBoolean(object, "c");
        notes.push_back(note);
    });
}

void JsonToBmsonDataConverter::ProcessBgaHeader(const VyJson::Array& array)
{
    ForEachObject(array, [this](const VyJson::HashTable& object) {
        BmsonData::BgaHeader header;
        header.id = ToUnsigned64(GetRequiredNumber(object, "id"));
        // The id is read before the name, so an entry lacking both reports "id".
        header.name = GetRequiredString(object, "name");
        data_.bga.bga_header.push_back(std::move(header));
    });
}

void JsonToBmsonDataConverter::ProcessBgaEvents(const VyJson::Array& array, std::vector<BmsonData::BgaEvent>& events)
{
    ForEachObject(array, [&events](const VyJson::HashTable& object) {
        BmsonData::BgaEvent event;
        // The y and id of each event are narrowed the same way as note positions.
        event.y = ToUnsigned64(GetRequiredNumber(object, "y"));
        event.id = ToUnsigned64(GetRequiredNumber(object, "id"));
        events.push_back(event);
    });
}

} // namespace Bmson
} // namespace BL
} // namespace VELKARO
