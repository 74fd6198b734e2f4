/*
 * Builds the catalogue of message IDs from the list macro VY_STRING_ID_LIST and orders the
 * script-visible IDs for the script tables. An ID becomes text through the language library held
 * in LanguageLibrary. Texts come from the library only after LoadLanguageDll has succeeded. Before
 * that, or when the library lacks a text, LoadMessageText returns the fallback text with the ID's
 * number.
 */
#include "common/string_table.h"
#include "common/exception.h"
#include "common/utility.h"
#include "vyl/vy_utility.h"

#include <iterator>

namespace VELKARO {
namespace StringTable {

// Empty until LoadLanguageDll succeeds. A failed load never reaches the assignment, so any library
// held before stays in place.
std::optional<VyDynamicLinkLibrary> LanguageLibrary;

std::string ID::GetString() const
{
    return LoadMessageText(number_);
}

// The expansion takes two levels. VY_STRING_GROUP_##group is replaced by its definition before #
// turns it into a literal; stringizing in one step would give the macro's own name.
#define VY_STRING_TABLE_NAME(group) VY_STRING_TABLE_STRINGIZE(VY_STRING_GROUP_##group)
#define VY_STRING_TABLE_STRINGIZE(text) VY_STRING_TABLE_STRINGIZE_EXPANDED(text)
#define VY_STRING_TABLE_STRINGIZE_EXPANDED(text) #text
#define VY_SCRIPT_KEY true
#define VY_NO_SCRIPT_KEY false
// Each entry is one NamedID. Its name joins "StringTable::", the group text, "::" and the member
// name into a single literal, and the trailing comma lets the list expand into an initializer
// list.
#define VY_STRING_TABLE_NAMED_ID(group, name, number, key) \
    NamedID{"StringTable::" VY_STRING_TABLE_NAME(group) "::" #name, VY_STRING_TABLE_NAME(group), ID(number), key},

const std::vector<NamedID>& GetAllIDs()
{
    // Built once, on the first call, in the order of the list macro.
    static const std::vector<NamedID> ids = {VY_STRING_ID_LIST(VY_STRING_TABLE_NAMED_ID)};
    return ids;
}

const std::vector<NamedID>& GetScriptKeys()
{
    static const std::vector<NamedID> keys = [] {
        // The searcher's tables follow its tool bar, and its main group lists the first-column
        // name (46001) among its status-bar texts.
        static const char* const groupOrder[] = {
            "Main::Menu", "Main::Toolbar", "Main::PopupEntry", "Main::ColumnName", "Main::ColumnGroupName", "Main",
            "ParameterPropertySheet", "Convert", "Multiple", "Entry", "Random", "TemplatePath",
            "Searcher::Main::Menu", "Searcher::Main::PopupTree", "Searcher::Main::PopupEntry",
            "Searcher::Main::Toolbar", "Searcher::Main", "Searcher::SettingsPropertySheet",
            "Searcher::EntryWaitDialog", "Message", "Message::Parser", "Message::BmsonParser", "Message::Converter",
        };
        // The converter's entry-processor items, under the searcher's names too.
        static const NamedID searcherProcessorItems[] = {
            {"StringTable::Searcher::Main::PopupEntry::ProcessorMenuPlayPreview", "Searcher::Main::PopupEntry",
             Main::PopupEntry::ProcessorMenuPlayPreview, true},
            {"StringTable::Searcher::Main::PopupEntry::ProcessorMenuOpen", "Searcher::Main::PopupEntry",
             Main::PopupEntry::ProcessorMenuOpen, true},
            {"StringTable::Searcher::Main::PopupEntry::ProcessorMenuOpenByNotepad", "Searcher::Main::PopupEntry",
             Main::PopupEntry::ProcessorMenuOpenByNotepad, true},
            {"StringTable::Searcher::Main::PopupEntry::ProcessorMenuFileOperations", "Searcher::Main::PopupEntry",
             Main::PopupEntry::ProcessorMenuFileOperations, true},
        };
        std::vector<NamedID> list;
        // Groups are visited in groupOrder, and inside a group the IDs keep catalogue order. An ID
        // whose group is missing from groupOrder never appears in the result.
        for (const std::string group : groupOrder) {
            std::vector<NamedID> members;
            std::optional<NamedID> firstColumnName;
            for (const NamedID& id : GetAllIDs()) {
                // group is a std::string, so != compares the text, not the pointers.
                if (!id.hasScriptKey || group != id.group) {
                    continue;
                }
                // The first-column name is held back and added only right after
                // StatusBarSortMethodDescending. It therefore appears in the list only when it
                // comes before that ID in catalogue order.
                if (id.id == Searcher::Main::DefaultFirstColumnName) {
                    firstColumnName = id;
                    continue;
                }
                members.push_back(id);
                if (id.id == Searcher::Main::StatusBarSortMethodDescending && firstColumnName) {
                    members.push_back(*firstColumnName);
                }
            }
            if (group == "Searcher::Main::PopupEntry") {
                // The four shared processor items go at the end of the group, after its own keys.
                members.insert(members.end(), std::begin(searcherProcessorItems), std::end(searcherProcessorItems));
            }
            list.insert(list.end(), members.begin(), members.end());
        }
        return list;
    }();
    return keys;
}

std::string GetFallbackText(uint32_t number)
{
    // Built-in texts are kept in the Japanese systems' code page (932): "メッセージの取得に失敗しました。ID = ".
    static const char Japanese[] =
        "\x83\x81\x83\x62\x83\x5a\x81\x5b\x83\x57\x82\xcc\x8e\xe6\x93\xbe\x82\xc9\x8e\xb8\x94\x73\x82\xb5\x82\xdc"
        "\x82\xb5\x82\xbd\x81\x42" "ID = ";
    // The wording is chosen by the user locale at each call, with the number appended.
    return (Utility::IsJapanese() ? Japanese : "Failed to get the message. ID = ") + VyUtility::ToString(number);
}

std::string LoadMessageText(uint32_t number)
{
    // Any exception from LoadString is caught, whether for a missing text or anything else, so
    // GetString never throws and the fallback text is used.
    try {
        if (LanguageLibrary) {
            return LanguageLibrary->LoadString(number);
        }
    } catch (...) {
    }
    return GetFallbackText(number);
}

void LoadLanguageDll(const std::string& configuredName)
{
    std::string fileName = configuredName;
    // An empty configured name picks the library by the user locale.
    if (fileName.empty()) {
        fileName = Utility::IsJapanese() ? "japanese.dll" : "english.dll";
    }
    try {
        LanguageLibrary = VyDynamicLinkLibrary(Utility::GetLanguageDirectoryPath() + "\\" + fileName);
    } catch (const VyWindowsSystemCallException&) {
        // Rethrown with the configured name, not the resolved file name; that name is empty when
        // the default library was tried.
        throw LanguageException(configuredName);
    }
}

} // namespace StringTable
} // namespace VELKARO
