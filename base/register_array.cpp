#include "base/register_array.h"

#include "common/utility.h"

#include <algorithm>

namespace VELKARO {
namespace BL {

unsigned RegisterArray::GetDefinedCount() const
{
    return static_cast<unsigned>(
        std::count_if(entries_.begin(), entries_.end(), [](const auto& entry) { return entry.has_value(); }));
}

bool RegisterArray::IsMatch(const std::string& key) const
{
    if (key.size() != name_.size() + 2) {
        return false;
    }
    if (!Utility::IsEqualIgnoreCase(key.substr(0, name_.size()), name_)) {
        return false;
    }
    return Word::IsWord(key.substr(name_.size()));
}

} // namespace BL
} // namespace VELKARO
