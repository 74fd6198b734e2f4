// Reading a menu's access keys back: every level of a menu, with the items that share a key.
#pragma once

#include "vyl/vy_menu.h"

#include <windows.h>

#include <cctype>
#include <map>
#include <string>
#include <vector>

namespace VyTest {

// The key that "&" marks in a menu text, lower case; 0 for none ("&&" is a plain "&").
inline char AccessKeyOf(const std::string& text)
{
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&') {
            continue;
        }
        if (text[i + 1] == '&') {
            ++i;
            continue;
        }
        return static_cast<char>(std::tolower(static_cast<unsigned char>(text[i + 1])));
    }
    return 0;
}

// One line per key that two or more items of one level share: the level's path, the key and
// the texts; empty when every level's keys are its own. Sub-menus are read to any depth.
inline std::vector<std::string> SharedAccessKeys(const VyMenu& menu, const std::string& path)
{
    std::vector<std::string> shared;
    std::map<char, std::vector<std::string>> byKey;
    for (int position = 0; position < menu.GetItemCount(); ++position) {
        const std::string text = menu.GetItem(position).GetText();
        if (const char key = AccessKeyOf(text)) {
            byKey[key].push_back(text);
        }
        if (::GetSubMenu(menu.GetHandle(), position)) {
            for (const std::string& line : SharedAccessKeys(menu.GetSubMenu(position), path + " > " + text)) {
                shared.push_back(line);
            }
        }
    }
    for (const auto& [key, texts] : byKey) {
        if (texts.size() < 2) {
            continue;
        }
        std::string line = path + ": '" + std::string(1, key) + "' in";
        for (const std::string& text : texts) {
            line += " \"" + text + "\"";
        }
        shared.push_back(line);
    }
    return shared;
}

} // namespace VyTest
