// Message IDs and the language library that holds their texts.
#pragma once

#include "common/string_table_ids.h"
#include "vyl/vy_dynamic_link_library.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace VELKARO {
namespace StringTable {

// The number of one text in the language library.
class ID {
public:
    constexpr explicit ID(uint32_t number) : number_(number) {}
    constexpr uint32_t GetNumber() const { return number_; }
    // The text, or the fallback text when the library cannot give it; never throws for that.
    std::string GetString() const;

    constexpr bool operator==(const ID& other) const { return number_ == other.number_; }
    constexpr bool operator!=(const ID& other) const { return number_ != other.number_; }

private:
    uint32_t number_;
};

#define VY_STRING_TABLE_NAMESPACE(group) VY_STRING_GROUP_##group
#define VY_STRING_TABLE_DECLARE_ID(group, name, number, key) \
    namespace VY_STRING_TABLE_NAMESPACE(group) { inline constexpr ID name{number}; }
VY_STRING_ID_LIST(VY_STRING_TABLE_DECLARE_ID)
#undef VY_STRING_TABLE_DECLARE_ID

// One named ID; the name reads "StringTable::Main::Menu::File", its group "Main::Menu".
struct NamedID {
    const char* name;
    const char* group;
    ID id;
    bool hasScriptKey;
};

// Every ID of the catalogue, in number order.
const std::vector<NamedID>& GetAllIDs();
// The names under which the scripts see the texts, with their IDs, in the order the script
// tables are filled: every ID that has a script key, and the searcher's second names for the
// shared entry-processor menu items.
const std::vector<NamedID>& GetScriptKeys();

// The loaded language library; empty until LoadLanguageDll.
extern std::optional<VyDynamicLinkLibrary> LanguageLibrary;

// The text of a message, or "Failed to get the message. ID = <number>" (a Japanese wording
// on a Japanese user locale) when there is no library or it lacks the text.
std::string LoadMessageText(uint32_t number);
// The fallback text alone.
std::string GetFallbackText(uint32_t number);

// Loads <lang folder>\<name>, or japanese.dll / english.dll by the user locale when the name
// is empty, replacing a library held before. Raises LanguageException with the configured name.
void LoadLanguageDll(const std::string& configuredName);

} // namespace StringTable
} // namespace VELKARO
