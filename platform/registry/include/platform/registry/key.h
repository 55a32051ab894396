#pragma once
// In-memory tree behind a Hive.

#include "platform/registry/hive.h"

#include <string>
#include <utility>
#include <vector>

namespace platform::registry {

struct Key {
    std::string name;
    std::vector<std::pair<std::string, Value>> values; // in insertion order
    std::vector<std::unique_ptr<Key>> children;        // in insertion order

    Key *child(const std::string &childName) const;
    Key &childOrCreate(const std::string &childName);
    bool removeChild(const std::string &childName);
    const Value *find(const std::string &valueName) const;
    void set(const std::string &valueName, Value value);
    bool remove(const std::string &valueName);
};

bool sameName(const std::string &a, const std::string &b);
std::vector<std::string> splitPath(const std::string &path);

// The text form of a tree, and reading it back: false with a
// "line N: reason" message when the text is not a hive.
std::string formatTree(const Key &root);
bool parseTree(const std::string &text, Key &root, std::string &error);

} // namespace platform::registry
