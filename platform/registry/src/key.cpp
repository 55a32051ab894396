/*
 * Holds a settings tree in memory: a key owns its child keys and a list of name and value pairs,
 * both searched from front to back and kept in insertion order. Lookup, insertion and removal
 * compare names through sameName(), so they agree on what counts as the same entry. Paths are cut
 * into key names separately, by splitPath(); the Key methods take one name at a time.
 */
#include "platform/registry/key.h"

#include <algorithm>
#include <cctype>

namespace platform::registry {

bool sameName(const std::string &a, const std::string &b)
{
    // The size test must come first, because std::equal() reads as many bytes from b as a holds.
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

std::vector<std::string> splitPath(const std::string &path)
{
    std::vector<std::string> parts;
    std::string part;
    for (char c : path) {
        if (c == '\\') {
            if (!part.empty())
                parts.push_back(std::move(part));
            // A moved-from string has an unspecified value, so it is emptied before reuse.
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty())
        parts.push_back(std::move(part));
    return parts;
}

Key *Key::child(const std::string &childName) const
{
    for (const auto &c : children)
        if (sameName(c->name, childName))
            return c.get();
    return nullptr;
}

Key &Key::childOrCreate(const std::string &childName)
{
    if (Key *existing = child(childName))
        return *existing;
    children.push_back(std::make_unique<Key>());
    children.back()->name = childName;
    return *children.back();
}

bool Key::removeChild(const std::string &childName)
{
    auto it = std::find_if(children.begin(), children.end(),
                           [&](const auto &c) { return sameName(c->name, childName); });
    if (it == children.end())
        return false;
    children.erase(it);
    return true;
}

const Value *Key::find(const std::string &valueName) const
{
    for (const auto &[n, v] : values)
        if (sameName(n, valueName))
            return &v;
    return nullptr;
}

void Key::set(const std::string &valueName, Value value)
{
    for (auto &[n, v] : values)
        if (sameName(n, valueName)) {
            // The stored name keeps its first spelling; only the value changes.
            v = std::move(value);
            return;
        }
    values.emplace_back(valueName, std::move(value));
}

bool Key::remove(const std::string &valueName)
{
    auto it = std::find_if(values.begin(), values.end(),
                           [&](const auto &nv) { return sameName(nv.first, valueName); });
    if (it == values.end())
        return false;
    values.erase(it);
    return true;
}

} // namespace platform::registry
