#pragma once
// The device's driver key. A value is named by a backslash path: everything
// before the last backslash is a subkey of the driver key, the rest is the
// value name ("Settings\\WorkMode"; "DriverVersion" sits on the key itself).
//
// Reads ignore the stored type: the data is copied into the caller's buffer
// and cut at its size, so a DWORD reads into 4 bytes, a string into a
// character buffer, a binary block into its structure. Writes are saved to
// the hive file at once.

#include "nivcam/common/bytes.h"
#include "nivcam/common/status.h"

#include "platform/registry/hive.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace nivcam {

// Registry value types, with their Windows numbers.
enum RegistryType : uint32_t {
    REG_SZ = 1,
    REG_BINARY = 3,
    REG_DWORD = 4,
    REG_QWORD = 11,
};

struct RegistryValue {
    std::string name;
    RegistryType type = REG_BINARY;
    Bytes data; // strings without a terminator
};

class RegistryAccessor {
public:
    explicit RegistryAccessor(std::shared_ptr<platform::registry::Hive> hive);

    // Copies at most `size` bytes of the value's data to `destination`;
    // `copied` (optional) receives the count. A string is copied with its
    // terminating zero when it fits. STATUS_OBJECT_NAME_NOT_FOUND when the
    // value does not exist; the destination is then untouched.
    NTSTATUS ReadValue(const std::string &path, void *destination, uint32_t size,
                       uint32_t *copied = nullptr) const;
    // Sets the value (creating the subkey) and saves the hive.
    // STATUS_UNSUCCESSFUL when the hive could not be written.
    NTSTATUS WriteValue(const std::string &path, RegistryType type, const void *data, uint32_t length);

    // Conveniences over ReadValue / WriteValue.
    NTSTATUS ReadDword(const std::string &path, uint32_t &value) const;
    // Always terminated; at most maxBytes - 1 characters.
    NTSTATUS ReadString(const std::string &path, std::string &value, uint32_t maxBytes = 520) const;
    // The value's data cut at maxBytes.
    NTSTATUS ReadBinary(const std::string &path, Bytes &value, uint32_t maxBytes) const;
    NTSTATUS WriteDword(const std::string &path, uint32_t value);
    NTSTATUS WriteString(const std::string &path, const std::string &value);

    // Values directly in a subkey, in stored order.
    std::vector<RegistryValue> EnumerateValues(const std::string &subkey) const;
    bool KeyExists(const std::string &subkey) const;

    platform::registry::Hive &hive() { return *hive_; }

private:
    std::shared_ptr<platform::registry::Hive> hive_;
    mutable std::mutex writeMutex_;
};

// A stored value's bytes as ReadValue sees them.
Bytes registryData(const platform::registry::Value &value);
RegistryType registryType(const platform::registry::Value &value);

} // namespace nivcam
