#include "vyl/vy_ini_file.h"
#include "vyl/vy_exception.h"
#include "vyl/vy_path.h"
#include "vyl/vy_string.h"
#include "vyl/vy_utility.h"

#include <windows.h>
#include <algorithm>
#include <sstream>
#include <vector>

namespace {

// Reads stop growing the buffer once it is larger than this; a longer text comes back cut.
constexpr uint32_t GrowthLimit = 0xfffff;

// Text in the ANSI code page as UTF-16, for the wide profile functions; null stays null.
class Wide {
public:
    explicit Wide(const char* text)
    {
        if (text == nullptr) {
            return;
        }
        const int length = ::MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
        characters_.assign(length > 0 ? length : 1, 0);
        if (length > 0) {
            ::MultiByteToWideChar(CP_ACP, 0, text, -1, characters_.data(), length);
        }
    }
    const WCHAR* Get() const { return characters_.empty() ? nullptr : characters_.data(); }

private:
    std::vector<WCHAR> characters_;
};

} // namespace

VyIniFile::VyIniFile(const std::string& path, uint32_t bufferSize)
    : shared_(std::make_shared<Shared>(Shared{VyPath::IsRelative(path) ? VyPath::SearchAndQualify(path) : path,
                                              bufferSize + 1, std::vector<char>(bufferSize + 1, '\0')}))
{
}

VyIniFile::~VyIniFile()
{
    Flush();
}

void VyIniFile::Flush() const
{
    ::WritePrivateProfileStringA(nullptr, nullptr, nullptr, shared_->path.c_str());
}

VyIniSection VyIniFile::GetSection(const std::string& name) const
{
    return VyIniSection(*this, name);
}

std::vector<VyIniSection> VyIniFile::GetSections() const
{
    std::vector<VyIniSection> sections;
    for (const std::string& name : shared_->ReadList(nullptr)) {
        sections.emplace_back(*this, name);
    }
    return sections;
}

const char* VyIniFile::Shared::Read(const char* section, const char* key, const char* defaultValue, bool list)
{
    const uint32_t margin = list ? 2 : 1;
    for (;;) {
        const DWORD count =
            ::GetPrivateProfileStringA(section, key, defaultValue, characters.data(), size, path.c_str());
        if (size > GrowthLimit || count + margin != size) {
            return characters.data();
        }
        // A quarter more each time; at least one, so that a tiny buffer grows too.
        size += std::max<uint32_t>(size / 4, 1);
        characters.resize(size + 1, '\0');
    }
}

std::vector<std::string> VyIniFile::Shared::ReadList(const char* section)
{
    const char* list = Read(section, nullptr, "", true);
    return VyString::SplitNullSeparatedList(list, size);
}

std::string VyIniSection::GetString(const std::string& key, const std::string& defaultValue) const
{
    return file_->Read(name_.c_str(), key.c_str(), defaultValue.c_str(), false);
}

int32_t VyIniSection::GetInteger(const std::string& key, int32_t defaultValue) const
{
    return static_cast<int32_t>(
        ::GetPrivateProfileIntA(name_.c_str(), key.c_str(), defaultValue, file_->path.c_str()));
}

bool VyIniSection::GetBoolean(const std::string& key, bool defaultValue) const
{
    return ::GetPrivateProfileIntA(name_.c_str(), key.c_str(), defaultValue ? 1 : 0, file_->path.c_str()) != 0;
}

double VyIniSection::GetDouble(const std::string& key, double defaultValue) const
{
    double value = 0.0;
    return VyUtility::StringToDouble(GetString(key, ""), value) ? value : defaultValue;
}

std::vector<std::string> VyIniSection::GetKeyNames() const
{
    return file_->ReadList(name_.c_str());
}

void VyIniSection::Write(const char* key, const char* value) const
{
    // The result alone tells failure: a successful write may leave a last-error value behind
    // (Wine leaves 87 after rewriting a key of an existing file).
    // Written through the wide function, as WritePrivateProfileStringA does inside: Wine's
    // ANSI entry point garbles values of 32767 characters and more.
    if (!::WritePrivateProfileStringW(Wide(name_.c_str()).Get(), Wide(key).Get(), Wide(value).Get(),
                                      Wide(file_->path.c_str()).Get())) {
        throw VyWindowsSystemCallException("::WritePrivateProfileString", ::GetLastError(), "vy_ini_file", 186);
    }
}

void VyIniSection::SetString(const std::string& key, const std::string& value) const
{
    Write(key.c_str(), value.c_str());
}

void VyIniSection::SetInteger(const std::string& key, int32_t value) const
{
    SetString(key, std::to_string(static_cast<uint32_t>(value)));
}

void VyIniSection::SetBoolean(const std::string& key, bool value) const
{
    SetInteger(key, value ? 1 : 0);
}

void VyIniSection::SetDouble(const std::string& key, double value) const
{
    std::ostringstream text;
    text << value;
    SetString(key, text.str());
}

void VyIniSection::RemoveKey(const std::string& key) const
{
    Write(key.c_str(), nullptr);
}

void VyIniSection::Clear() const
{
    Write(nullptr, nullptr);
}
