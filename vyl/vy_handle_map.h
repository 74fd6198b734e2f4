// A process-wide map shared by the threads that create windows: every operation takes the lock
// for the map operation alone, so no lock is held while a handler or a Windows call runs.
#pragma once

#include "vyl/vy_critical_section.h"

#include <unordered_map>

template <class Key, class Value>
class VyLockedMap {
public:
    // The value for the key, or a value-initialised one (null for pointers) when there is none.
    Value Find(const Key& key) const
    {
        VyCriticalSection::ScopedLock lock(section_);
        auto found = map_.find(key);
        return found == map_.end() ? Value() : found->second;
    }
    bool Contains(const Key& key) const
    {
        VyCriticalSection::ScopedLock lock(section_);
        return map_.count(key) != 0;
    }
    // Never replaces an entry that exists for the key.
    void Insert(const Key& key, const Value& value)
    {
        VyCriticalSection::ScopedLock lock(section_);
        map_.emplace(key, value);
    }
    void Assign(const Key& key, const Value& value)
    {
        VyCriticalSection::ScopedLock lock(section_);
        map_[key] = value;
    }
    void Erase(const Key& key)
    {
        VyCriticalSection::ScopedLock lock(section_);
        map_.erase(key);
    }
    // Removes the key's entry only when it still names this value.
    void EraseIfValue(const Key& key, const Value& value)
    {
        VyCriticalSection::ScopedLock lock(section_);
        auto found = map_.find(key);
        if (found != map_.end() && found->second == value) {
            map_.erase(found);
        }
    }

private:
    mutable VyCriticalSection section_;
    std::unordered_map<Key, Value> map_;
};
