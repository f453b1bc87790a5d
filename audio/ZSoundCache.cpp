/*
 * Hands out sound instances by name and keeps the first one loaded for each name as the master for
 * later duplicates. Every instance handed out is listed with its entry until it is released.
 * Streams are not listed, so the destructor does not free them.
 */
#include "audio/ZSoundCache.h"

#include <strings.h>

ZSoundCache::~ZSoundCache() {
    // A master may also be listed as an instance; it is skipped here so that the second loop
    // deletes it exactly once.
    for (const Instance& i : instances)
        if (i.sound != entries[i.entry].master)
            delete i.sound;
    for (const Entry& e : entries)
        delete e.master;
}

ZSound* ZSoundCache::GetInstance(const char* name) {
    if (!name)
        return nullptr;
    // The size stands for "not found", and it is also the index the new entry gets from push_back
    // below.
    size_t index = entries.size();
    for (size_t i = 0; i < entries.size(); ++i)
        if (strcasecmp(entries[i].name.c_str(), name) == 0) {
            index = i;
            break;
        }
    ZSound* sound;
    if (index < entries.size()) {
        sound = entries[index].master->Duplicate();
        if (!sound)
            return nullptr;
    } else {
        sound = new ZSound(device);
        if (sound->Load(name) != 0) {
            delete sound;
            return nullptr;
        }
        entries.push_back(Entry{name, sound, 0});
    }
    entries[index].instances += 1;
    // The entry is held by index because growing the vector moves the entries. Entries are not
    // removed, so the index stays valid.
    instances.push_back(Instance{sound, index});
    return sound;
}

// A released master stays loaded for later duplicates, and a pointer that is not listed is
// ignored.
void ZSoundCache::ReleaseInstance(ZSound* sound) {
    for (size_t i = 0; i < instances.size(); ++i) {
        if (instances[i].sound != sound)
            continue;
        Entry& e = entries[instances[i].entry];
        e.instances -= 1;
        instances.erase(instances.begin() + static_cast<std::ptrdiff_t>(i));
        if (sound != e.master)
            delete sound;
        return;
    }
}

ZStreamSound* ZSoundCache::GetStream(const char* name) {
    auto* stream = new ZStreamSound(device);
    if (stream->Load(name) != 0) {
        delete stream;
        return nullptr;
    }
    return stream;
}

int32_t ZSoundCache::InstanceCount(const char* name) const {
    for (const Entry& e : entries)
        if (strcasecmp(e.name.c_str(), name) == 0)
            return e.instances;
    return 0;
}
