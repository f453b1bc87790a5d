#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The settings store that stands in for the system registry: text values of one line, found by
// root, key path ("Software\\Maker\\Game") and value name. Key paths and value names ignore ASCII
// letter case, as the registry does; values are kept byte for byte.
//
// It lives in one small file (see ZRegistryFilePath):
//     [HKEY_CURRENT_USER\Software\Maker\Game]
//     DefaultDevice=SoftwareRenderer|WindowMode
enum class ZRegistryRoot { CurrentUser, LocalMachine };

// Copies a value with its terminator into buffer. False when the key or value is missing, or the
// value does not fit (like the registry, a value is never handed out cut).
bool ZRegistryRead(ZRegistryRoot root, const char* key, const char* name, char* buffer,
                   size_t bufferSize);
// Stores a value, creating the file and its folder as needed. False when the file cannot be
// written, or a text could not be stored faithfully (line breaks in any of them, "=" or
// surrounding blanks in the name, brackets in the key).
bool ZRegistryWrite(ZRegistryRoot root, const char* key, const char* name, const char* value);
bool ZRegistryDelete(ZRegistryRoot root, const char* key, const char* name);

// $DUSK_REGISTRY when set, else $XDG_CONFIG_HOME/duskhall/registry.ini, else
// $HOME/.config/duskhall/registry.ini.
std::string ZRegistryFilePath();

// The file's content in memory; the functions above load it, change it and write it back whole.
class ZRegistryFile {
  public:
    // Reads the text of a settings file. Lines that are neither a [section] nor name=value are
    // ignored, as are values before the first section.
    void Parse(const char* text, size_t size);
    std::string Format() const;

    // Missing file: empty and true. Unreadable or implausibly large file: false.
    bool Load(const std::string& path);
    // Writes a temporary file beside the old one and renames it over, so a crash never leaves a
    // half-written file.
    bool Save(const std::string& path) const;

    const std::string* Find(const std::string& section, const std::string& name) const;
    void Set(const std::string& section, const std::string& name, const std::string& value);
    bool Remove(const std::string& section, const std::string& name);

  private:
    struct Value {
        std::string name;
        std::string text;
    };
    struct Section {
        std::string name;
        std::vector<Value> values;
    };
    Section* FindSection(const std::string& name);
    const Section* FindSection(const std::string& name) const;

    std::vector<Section> sections;
};
