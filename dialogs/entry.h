// One chart file of the converter's list: its path, an optional parameter set of its own, the
// chart parsed on demand and the script instance that stands for it in the main script VM.
#pragma once

#include "core/convert_parameter.h"
#include "vyl/vy_squirrel_object.h"

#include <memory>
#include <optional>
#include <string>

namespace VELKARO {
namespace BL {
struct BmsData;
}

namespace Mainstay {

class Entry {
public:
    // What every script instance of an entry points at: the entry while it lives, null once it
    // is gone, so that an instance a script kept never reaches a released entry.
    using Link = std::shared_ptr<Entry*>;

    Entry();
    explicit Entry(std::string path);
    ~Entry();
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;

    const std::string& GetPath() const { return path_; }

    bool HasIndividualParameter() const { return individualParameter_.has_value(); }
    const std::optional<Core::ConvertParameter>& GetIndividualParameter() const { return individualParameter_; }
    // A copy of the given set becomes the entry's own.
    void SetIndividualParameter(const Core::ConvertParameter& parameter) { individualParameter_ = parameter; }
    void ResetIndividualParameter() { individualParameter_.reset(); }

    // Empty until the first parse, never empty after it.
    const std::shared_ptr<BL::BmsData>& GetBmsData() const { return bmsData_; }
    // Parses the file anew; a chart that cannot be read becomes an empty chart of level Internal.
    void ParseBmsData();
    void ParseIfNeeded();

    const std::optional<VySquirrel::Object>& GetScriptObject() const { return scriptObject_; }
    void SetScriptObject(const VySquirrel::Object& object) { scriptObject_ = object; }
    void ResetScriptObject() { scriptObject_.reset(); }
    const Link& GetLink() const { return link_; }

private:
    std::string path_;
    std::optional<Core::ConvertParameter> individualParameter_;
    std::shared_ptr<BL::BmsData> bmsData_;
    std::optional<VySquirrel::Object> scriptObject_;
    Link link_;
};

} // namespace Mainstay
} // namespace VELKARO
