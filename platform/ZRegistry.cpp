/*
 * Keeps one-line text settings in an ini-like file behind three free functions for reading,
 * writing and deleting. Every call works out the path again and loads the whole file into a local
 * ZRegistryFile, so nothing is cached between calls. Write and delete change that copy and save it
 * whole, which drops comments and any line Parse skipped. The free functions check their arguments
 * first, because Set and Format take texts as they come and would write a line that reads back
 * differently.
 */
#include "platform/ZRegistry.h"

#include "foundation/ZFileLog.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/ZText.h"

namespace {

// A settings file is a few lines; anything far larger is not one of ours.
constexpr size_t MaxFileSize = 1 << 20;

// The sizes must match first, since a single length is passed for both texts.
bool EqualsIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && ZEqualsNoCase(a.data(), b.data(), a.size());
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// Works on the half-open range from begin to end; a range of blanks only gives an empty string.
std::string Trimmed(const char* begin, const char* end) {
    while (begin < end && IsBlank(*begin))
        ++begin;
    while (end > begin && IsBlank(end[-1]))
        --end;
    return std::string(begin, end);
}

bool HasLineBreak(const char* text) {
    return std::strpbrk(text, "\r\n") != nullptr;
}

// CurrentUser with key "Software\Maker" gives "HKEY_CURRENT_USER\Software\Maker", the text between
// the brackets in the file.
std::string SectionName(ZRegistryRoot root, const char* key) {
    std::string name =
        root == ZRegistryRoot::LocalMachine ? "HKEY_LOCAL_MACHINE" : "HKEY_CURRENT_USER";
    name += '\\';
    name += key;
    return name;
}

// The key is written between brackets on a line of its own, so neither brackets nor line breaks
// may occur in it.
bool ValidKey(const char* key) {
    return key && *key && !HasLineBreak(key) && !std::strpbrk(key, "[]");
}

bool ValidName(const char* name) {
    // Parse splits at the first "=": name "a=b" with value "c" would read back as name "a" with
    // value "b=c".
    if (!name || !*name || HasLineBreak(name) || std::strchr(name, '='))
        return false;
    size_t n = std::strlen(name);
    // Parse trims names, so outer blanks would be lost and the value not found again.
    if (IsBlank(name[0]) || IsBlank(name[n - 1]))
        return false;
    // These would read back as a comment or a section.
    return name[0] != ';' && name[0] != '#' && name[0] != '[';
}

// Creates the parent folders only: "/a/b/f.ini" makes "/a", then "/a/b". Starting at index 1 skips
// a leading slash, which would give an empty folder name.
bool MakeFolders(const std::string& path) {
    for (size_t i = 1; i < path.size(); ++i) {
        if (path[i] != '/')
            continue;
        std::string folder = path.substr(0, i);
        if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

} // namespace

std::string ZRegistryFilePath() {
    const char* own = std::getenv("DUSK_REGISTRY");
    if (own && *own)
        return own;
    // A relative path here is ignored and the home folder is used instead.
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && *config == '/')
        return std::string(config) + "/duskhall/registry.ini";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/.config/duskhall/registry.ini";
}

void ZRegistryFile::Parse(const char* text, size_t size) {
    sections.clear();
    Section* current = nullptr;
    const char* end = text + size;
    const char* line = text;
    while (line < end) {
        const char* lineEnd =
            static_cast<const char*>(std::memchr(line, '\n', static_cast<size_t>(end - line)));
        if (!lineEnd)
            lineEnd = end;
        // Dropping one carriage return makes files with CRLF line ends read like those with LF.
        const char* stop = lineEnd;
        if (stop > line && stop[-1] == '\r')
            --stop;
        const char* next = lineEnd < end ? lineEnd + 1 : end;
        // A NUL byte cannot be handed out as text, and a stray carriage return would not
        // survive being written back: such a line is not ours.
        if (std::memchr(line, 0, static_cast<size_t>(stop - line)) ||
            std::memchr(line, '\r', static_cast<size_t>(stop - line))) {
            line = next;
            continue;
        }
        std::string trimmed = Trimmed(line, stop);
        if (trimmed.empty() || trimmed[0] == ';' || trimmed[0] == '#') {
            // comment or empty line
        } else if (trimmed[0] == '[' && trimmed.back() == ']') {
            std::string name = trimmed.substr(1, trimmed.size() - 2);
            // A header seen before, in whatever letter case, continues the earlier section, so its
            // values are merged.
            current = FindSection(name);
            if (!current) {
                sections.push_back(Section{name, {}});
                current = &sections.back();
            }
        } else if (current) {
            // The raw line is searched, not the trimmed one, because blanks belong to the value:
            // "Title = a=b " gives name "Title" and value " a=b ". The Set below finds the current
            // section by its own name, so the vector does not grow and current stays valid.
            const char* equals =
                static_cast<const char*>(std::memchr(line, '=', static_cast<size_t>(stop - line)));
            if (equals) {
                std::string name = Trimmed(line, equals);
                if (!name.empty())
                    Set(current->name, name, std::string(equals + 1, stop));
            }
        }
        line = next;
    }
}

std::string ZRegistryFile::Format() const {
    std::string text = "; DuskHall settings\n";
    for (const Section& s : sections) {
        // A section whose last value was removed disappears from the file with the next save.
        if (s.values.empty())
            continue;
        text += "\n[" + s.name + "]\n";
        for (const Value& v : s.values)
            text += v.name + "=" + v.text + "\n";
    }
    return text;
}

bool ZRegistryFile::Load(const std::string& path) {
    sections.clear();
    FILE* f = std::fopen(path.c_str(), "rb");
    // Only a missing file counts as success, which lets ZRegistryWrite start a new one.
    if (!f)
        return errno == ENOENT;
    std::string text;
    char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
        text.append(chunk, n);
        if (text.size() > MaxFileSize) {
            std::fclose(f);
            return false;
        }
    }
    // fread returns 0 at the end and on an error alike. Without this check a partly read file
    // would pass as complete, and the next save would lose the rest.
    bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed)
        return false;
    Parse(text.data(), text.size());
    return true;
}

bool ZRegistryFile::Save(const std::string& path) const {
    ZLogFileEvent(ZFileEvent::Write, path.c_str());
    if (!MakeFolders(path))
        return false;
    // The same folder means the same file system, which rename needs; mkstemp replaces the X
    // letters with a unique ending.
    std::string temporary = path + ".XXXXXX";
    int fd = mkstemp(temporary.data());
    if (fd < 0)
        return false;
    std::string text = Format();
    const char* p = text.data();
    size_t left = text.size();
    bool ok = true;
    // write may take only part of the text, so the loop goes on from where it stopped.
    while (left > 0) {
        ssize_t written = write(fd, p, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            ok = false;
            break;
        }
        p += written;
        left -= static_cast<size_t>(written);
    }
    // The data must be on disk before the rename, or a crash could leave the new name on
    // incomplete content.
    if (ok && fsync(fd) != 0)
        ok = false;
    if (close(fd) != 0)
        ok = false;
    if (ok && std::rename(temporary.c_str(), path.c_str()) != 0)
        ok = false;
    if (!ok)
        unlink(temporary.c_str());
    return ok;
}

ZRegistryFile::Section* ZRegistryFile::FindSection(const std::string& name) {
    for (Section& s : sections) {
        if (EqualsIgnoringCase(s.name, name))
            return &s;
    }
    return nullptr;
}

const ZRegistryFile::Section* ZRegistryFile::FindSection(const std::string& name) const {
    for (const Section& s : sections) {
        if (EqualsIgnoringCase(s.name, name))
            return &s;
    }
    return nullptr;
}

// The result points into the stored value and holds only until the file object is changed or
// destroyed.
const std::string* ZRegistryFile::Find(const std::string& section, const std::string& name) const {
    const Section* s = FindSection(section);
    if (!s)
        return nullptr;
    for (const Value& v : s->values) {
        if (EqualsIgnoringCase(v.name, name))
            return &v.text;
    }
    return nullptr;
}

// An existing value keeps its place and the spelling of its name; only the text changes. As Parse
// stores through here too, the last of several lines with the same name wins.
void ZRegistryFile::Set(const std::string& section, const std::string& name,
                        const std::string& value) {
    Section* s = FindSection(section);
    if (!s) {
        sections.push_back(Section{section, {}});
        s = &sections.back();
    }
    for (Value& v : s->values) {
        if (EqualsIgnoringCase(v.name, name)) {
            v.text = value;
            return;
        }
    }
    s->values.push_back(Value{name, value});
}

bool ZRegistryFile::Remove(const std::string& section, const std::string& name) {
    Section* s = FindSection(section);
    if (!s)
        return false;
    // Stopping at the first match is enough, because Set never adds a second value of the same
    // name.
    for (size_t i = 0; i < s->values.size(); ++i) {
        if (EqualsIgnoringCase(s->values[i].name, name)) {
            s->values.erase(s->values.begin() + static_cast<std::ptrdiff_t>(i));
            return true;
        }
    }
    return false;
}

bool ZRegistryRead(ZRegistryRoot root, const char* key, const char* name, char* buffer,
                   size_t bufferSize) {
    if (!buffer || bufferSize == 0 || !ValidKey(key) || !name)
        return false;
    ZRegistryFile file;
    if (!file.Load(ZRegistryFilePath()))
        return false;
    const std::string* value = file.Find(SectionName(root, key), name);
    // The terminator counts: "abc" needs a buffer of 4 bytes. When it does not fit, the buffer is
    // left untouched.
    if (!value || value->size() + 1 > bufferSize)
        return false;
    std::memcpy(buffer, value->c_str(), value->size() + 1);
    return true;
}

bool ZRegistryWrite(ZRegistryRoot root, const char* key, const char* name, const char* value) {
    if (!ValidKey(key) || !ValidName(name) || !value || HasLineBreak(value))
        return false;
    std::string path = ZRegistryFilePath();
    ZRegistryFile file;
    // A file that exists but cannot be read is left alone rather than replaced by one value.
    if (!file.Load(path))
        return false;
    file.Set(SectionName(root, key), name, value);
    return file.Save(path);
}

bool ZRegistryDelete(ZRegistryRoot root, const char* key, const char* name) {
    if (!ValidKey(key) || !name)
        return false;
    std::string path = ZRegistryFilePath();
    ZRegistryFile file;
    // When there is nothing to remove, this returns before saving, so the file is not rewritten.
    if (!file.Load(path) || !file.Remove(SectionName(root, key), name))
        return false;
    return file.Save(path);
}
