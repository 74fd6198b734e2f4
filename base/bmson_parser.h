// The bmson reader: a JSON file becomes a BmsonData record. It checks that the required keys
// are there and that every value has the class its field needs; nothing more.
#pragma once

#include "base/bmson_data.h"
#include "base/bmson_exception.h"
#include "vyl/vy_json.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace VELKARO {
namespace BL {
namespace Bmson {

class Parser {
public:
    Parser() = default;
    // Throws BL::Parser::FileAccessException when the file cannot be read and one of the
    // BmsonDescriptionException classes when the document is faulty.
    std::shared_ptr<BmsonData> Parse(const std::string& path);
};

class JsonToBmsonDataConverter {
public:
    // Starts from the defaults every time; the root must be an object.
    BmsonData Convert(const VyJson::Value& root);

    // What a JSON number becomes in the record's integer fields.
    static uint64_t ToUnsigned64(double number);
    static int32_t ToSigned32(double number);

private:
    void ProcessRoot(const VyJson::HashTable& root);
    void ProcessInfo(const VyJson::HashTable& info);
    void ProcessBga(const VyJson::HashTable& bga);
    void ProcessLines(const VyJson::Array& array);
    void ProcessBpmEvents(const VyJson::Array& array);
    void ProcessStopEvents(const VyJson::Array& array);
    void ProcessSoundChannels(const VyJson::Array& array);
    void ProcessNotes(const VyJson::Array& array, std::vector<BmsonData::Note>& notes);
    void ProcessBgaHeader(const VyJson::Array& array);
    void ProcessBgaEvents(const VyJson::Array& array, std::vector<BmsonData::BgaEvent>& events);

    // A member that must be there: RequiredKeyIsNothingException when it is not, a
    // VyJson::BadCastException when it has another class.
    static const VyJson::Value& GetRequiredValue(const VyJson::HashTable& object, const std::string& key);
    static const VyJson::HashTable& GetRequiredHashTable(const VyJson::HashTable& object, const std::string& key);
    static const VyJson::Array& GetRequiredArray(const VyJson::HashTable& object, const std::string& key);
    static std::string GetRequiredString(const VyJson::HashTable& object, const std::string& key);
    static double GetRequiredNumber(const VyJson::HashTable& object, const std::string& key);
    static bool GetRequiredBoolean(const VyJson::HashTable& object, const std::string& key);
    // A member that may be missing: the function stores it when it is there.
    static void ProcessIfExists(const VyJson::HashTable& object, const std::string& key,
                                const std::function<void(const VyJson::HashTable&)>& store);
    static void ProcessIfExists(const VyJson::HashTable& object, const std::string& key,
                                const std::function<void(const VyJson::Array&)>& store);
    static void ProcessIfExists(const VyJson::HashTable& object, const std::string& key,
                                const std::function<void(const std::string&)>& store);
    static void ProcessIfExists(const VyJson::HashTable& object, const std::string& key,
                                const std::function<void(double)>& store);

    BmsonData data_;
};

} // namespace Bmson
} // namespace BL
} // namespace VELKARO
