#pragma once
// A typed hierarchical settings store standing in for the system registry:
// keys with subkeys and typed values (DWORD, QWORD, string, binary), kept in
// memory and saved as a readable text file per hive.
//
// Key paths use backslashes, as registry paths do: "Vireon\\Vireon 9.0\\General".
// Key and value names compare case-insensitively and keep their spelling.
//
// Saving is atomic (temp file, fsync, rename) under a lock file, and merges:
// the changes made through this object since it was loaded are applied to
// what is on disk at save time, so two processes writing different values
// keep both. A damaged file is moved aside with a message on standard error
// and the hive starts from defaults; an unreadable file makes the hive
// read-only so that the user's file is never overwritten.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace platform::registry {

enum class ValueType { Dword, Qword, String, Binary };

using Binary = std::vector<uint8_t>;
using Value = std::variant<uint32_t, uint64_t, std::string, Binary>;

ValueType typeOf(const Value &value);

enum class LoadStatus {
    Loaded,     // file read
    NoFile,     // nothing stored yet: defaults
    Damaged,    // parse error: file moved aside, defaults
    Unreadable, // could not be read: defaults, hive read-only
};

struct Key;

class Hive {
public:
    explicit Hive(std::filesystem::path file);
    ~Hive();
    Hive(const Hive &) = delete;
    Hive &operator=(const Hive &) = delete;

    // Reads the file (again). Local unsaved changes are dropped.
    LoadStatus load();
    // Writes the hive. False with errorString() set when it could not.
    bool save();
    const std::string &errorString() const { return error_; }
    const std::filesystem::path &file() const { return file_; }
    bool readOnly() const { return readOnly_; }

    bool keyExists(const std::string &path) const;
    void createKey(const std::string &path);
    // Deletes the key with all its subkeys and values.
    bool deleteKey(const std::string &path);
    std::vector<std::string> subkeys(const std::string &path) const;
    std::vector<std::string> valueNames(const std::string &path) const;

    std::optional<Value> value(const std::string &path, const std::string &name) const;
    // Creates the key when missing.
    void setValue(const std::string &path, const std::string &name, Value value);
    bool deleteValue(const std::string &path, const std::string &name);

    // Typed reads: the stored value when it has the asked type, else fallback.
    uint32_t dword(const std::string &path, const std::string &name, uint32_t fallback) const;
    uint64_t qword(const std::string &path, const std::string &name, uint64_t fallback) const;
    std::string string(const std::string &path, const std::string &name, const std::string &fallback) const;
    Binary binary(const std::string &path, const std::string &name, const Binary &fallback = {}) const;

    // The hive's text form, as save() writes it.
    std::string serialize() const;

private:
public:
    struct Change;

private:
    void record(Change change);
    bool writeMerged();

    std::filesystem::path file_;
    std::string error_;
    bool readOnly_ = false;
    mutable std::mutex mutex_;
    std::unique_ptr<Key> root_;
    std::vector<Change> pending_;
};

// $XDG_CONFIG_HOME (or ~/.config) / app: where a program keeps its hives.
std::filesystem::path configDir(const std::string &app);

} // namespace platform::registry
