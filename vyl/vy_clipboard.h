// Putting text on the clipboard.
#pragma once

#include <functional>
#include <string>

class VyClipboard {
public:
    // False when another window holds the clipboard open. Otherwise the text is put as CF_TEXT,
    // as CF_UNICODETEXT converted from the program's code page, and with the locale of that code
    // page as CF_LOCALE.
    static bool SetString(const std::string& text);
    // Opens and empties the clipboard, runs the filling function and closes the clipboard again
    // (also when the function raises); false when another window holds it open.
    static bool Write(const std::function<void()>& fill);
};
