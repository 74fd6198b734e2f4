// Settings in ini files through the Windows private-profile functions. A VyIniFile lives
// for one group of reads or writes; letting it go flushes the profile cache to disk.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class VyIniSection;

class VyIniFile {
public:
    // What every group of settings accesses passes.
    static constexpr uint32_t StandardBufferSize = 0x10000;

    // A relative path is made absolute against the current folder.
    VyIniFile(const std::string& path, uint32_t bufferSize);
    VyIniFile(const VyIniFile&) = delete;
    VyIniFile& operator=(const VyIniFile&) = delete;
    ~VyIniFile();

    const std::string& GetPath() const { return shared_->path; }
    // The section need not exist in the file.
    VyIniSection GetSection(const std::string& name) const;
    std::vector<VyIniSection> GetSections() const;
    // Makes the system write its cached profile data.
    void Flush() const;
    // The size the next read passes to the system; it only grows.
    uint32_t GetBufferSize() const { return shared_->size; }

private:
    friend class VyIniSection;

    // The path and one read buffer for the file and all its sections: a section that enlarges
    // the buffer enlarges it for every later read. Sections share it, so that one kept longer
    // than its file object still reads and writes the right file.
    struct Shared {
        std::string path;
        uint32_t size;
        std::vector<char> characters;

        // GetPrivateProfileStringA, repeated with a larger buffer while the answer fills it.
        // A list (of keys or sections) ends with two NULs, so it fills the buffer one earlier.
        const char* Read(const char* section, const char* key, const char* defaultValue, bool list);
        std::vector<std::string> ReadList(const char* section);
    };

    std::shared_ptr<Shared> shared_;
};

// One section of a VyIniFile.
class VyIniSection {
public:
    VyIniSection(const VyIniFile& file, std::string name) : file_(file.shared_), name_(std::move(name)) {}

    const std::string& GetName() const { return name_; }

    // Reads never fail: whatever the file lacks reads as the default.
    std::string GetString(const std::string& key, const std::string& defaultValue) const;
    int32_t GetInteger(const std::string& key, int32_t defaultValue) const;
    bool GetBoolean(const std::string& key, bool defaultValue) const;
    double GetDouble(const std::string& key, double defaultValue) const;
    std::vector<std::string> GetKeyNames() const;

    // Writes raise VyWindowsSystemCallException when the system refuses them.
    void SetString(const std::string& key, const std::string& value) const;
    // Written as the unsigned number of the same 32 bits (-1 as 4294967295).
    void SetInteger(const std::string& key, int32_t value) const;
    void SetBoolean(const std::string& key, bool value) const;
    // Six significant digits, as a stream writes a double by default.
    void SetDouble(const std::string& key, double value) const;
    void RemoveKey(const std::string& key) const;
    // Removes the whole section.
    void Clear() const;

private:
    void Write(const char* key, const char* value) const;

    std::shared_ptr<VyIniFile::Shared> file_;
    std::string name_;
};
