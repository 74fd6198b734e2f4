// Putting text on the clipboard.
#pragma once

#include <functional>
#include <string>

class VyClipboard {
public:
    // False when another window holds the clipboard open; the text is put as CF_TEXT otherwise.
    static bool SetString(const std::string& text);
    // Opens and empties the clipboard, runs the filling function and closes the clipboard again
    // (also when the function raises); false when another window holds it open.
    static bool Write(const std::function<void()>& fill);
};
