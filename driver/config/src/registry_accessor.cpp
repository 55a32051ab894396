#include "nivcam/config/registry_accessor.h"

#include <algorithm>
#include <cstring>

namespace nivcam {
namespace reg = platform::registry;

namespace {

void splitValuePath(const std::string &path, std::string &key, std::string &name)
{
    size_t slash = path.rfind('\\');
    if (slash == std::string::npos) {
        key.clear();
        name = path;
    } else {
        key = path.substr(0, slash);
        name = path.substr(slash + 1);
    }
}

} // namespace

Bytes registryData(const reg::Value &value)
{
    Bytes out;
    std::visit(
        [&](const auto &v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, uint32_t>) {
                out.resize(4);
                storeLe32(out.data(), v);
            } else if constexpr (std::is_same_v<T, uint64_t>) {
                out.resize(8);
                storeLe64(out.data(), v);
            } else if constexpr (std::is_same_v<T, std::string>) {
                out.assign(v.begin(), v.end());
            } else {
                out = v;
            }
        },
        value);
    return out;
}

RegistryType registryType(const reg::Value &value)
{
    switch (reg::typeOf(value)) {
    case reg::ValueType::Dword: return REG_DWORD;
    case reg::ValueType::Qword: return REG_QWORD;
    case reg::ValueType::String: return REG_SZ;
    case reg::ValueType::Binary: break;
    }
    return REG_BINARY;
}

RegistryAccessor::RegistryAccessor(std::shared_ptr<reg::Hive> hive) : hive_(std::move(hive)) {}

NTSTATUS RegistryAccessor::ReadValue(const std::string &path, void *destination, uint32_t size,
                                     uint32_t *copied) const
{
    if (copied)
        *copied = 0;
    std::string key, name;
    splitValuePath(path, key, name);
    auto v = hive_->value(key, name);
    if (!v)
        return STATUS_OBJECT_NAME_NOT_FOUND;
    Bytes data = registryData(*v);
    if (std::holds_alternative<std::string>(*v))
        data.push_back(0);
    uint32_t n = static_cast<uint32_t>(std::min<size_t>(data.size(), size));
    if (n > 0) {
        if (!destination)
            return STATUS_INVALID_PARAMETER;
        std::memcpy(destination, data.data(), n);
    }
    if (copied)
        *copied = n;
    return STATUS_SUCCESS;
}

NTSTATUS RegistryAccessor::WriteValue(const std::string &path, RegistryType type, const void *data,
                                      uint32_t length)
{
    if (length > 0 && !data)
        return STATUS_INVALID_PARAMETER;
    const auto *p = static_cast<const uint8_t *>(data);
    reg::Value value;
    switch (type) {
    case REG_DWORD:
        if (length != 4)
            return STATUS_INVALID_PARAMETER;
        value = loadLe32(p);
        break;
    case REG_QWORD:
        if (length != 8)
            return STATUS_INVALID_PARAMETER;
        value = loadLe64(p);
        break;
    case REG_SZ: {
        // Stored without the terminator; stop at the first zero.
        const uint8_t *end = std::find(p, p + length, 0);
        value = std::string(p, end);
        break;
    }
    case REG_BINARY: value = reg::Binary(p, p + length); break;
    default: return STATUS_INVALID_PARAMETER;
    }
    std::string key, name;
    splitValuePath(path, key, name);
    if (name.empty())
        return STATUS_INVALID_PARAMETER;
    std::lock_guard lock(writeMutex_);
    hive_->setValue(key, name, std::move(value));
    return hive_->save() ? STATUS_SUCCESS : STATUS_UNSUCCESSFUL;
}

NTSTATUS RegistryAccessor::ReadDword(const std::string &path, uint32_t &value) const
{
    uint8_t buf[4] = {};
    uint32_t n = 0;
    NTSTATUS s = ReadValue(path, buf, 4, &n);
    if (NT_SUCCESS(s))
        value = loadLe32(buf); // shorter data reads zero-extended
    return s;
}

NTSTATUS RegistryAccessor::ReadString(const std::string &path, std::string &value, uint32_t maxBytes) const
{
    if (maxBytes == 0)
        return STATUS_INVALID_PARAMETER;
    std::vector<char> buf(maxBytes, 0);
    uint32_t n = 0;
    NTSTATUS s = ReadValue(path, buf.data(), maxBytes - 1, &n);
    if (NT_SUCCESS(s))
        value.assign(buf.data(), strnlen(buf.data(), n));
    return s;
}

NTSTATUS RegistryAccessor::ReadBinary(const std::string &path, Bytes &value, uint32_t maxBytes) const
{
    Bytes buf(maxBytes);
    uint32_t n = 0;
    NTSTATUS s = ReadValue(path, buf.data(), maxBytes, &n);
    if (NT_SUCCESS(s)) {
        buf.resize(n);
        value = std::move(buf);
    }
    return s;
}

NTSTATUS RegistryAccessor::WriteDword(const std::string &path, uint32_t value)
{
    uint8_t buf[4];
    storeLe32(buf, value);
    return WriteValue(path, REG_DWORD, buf, 4);
}

NTSTATUS RegistryAccessor::WriteString(const std::string &path, const std::string &value)
{
    return WriteValue(path, REG_SZ, value.data(), static_cast<uint32_t>(value.size()));
}

std::vector<RegistryValue> RegistryAccessor::EnumerateValues(const std::string &subkey) const
{
    std::vector<RegistryValue> out;
    for (const std::string &name : hive_->valueNames(subkey)) {
        auto v = hive_->value(subkey, name);
        if (!v)
            continue; // removed meanwhile
        out.push_back({name, registryType(*v), registryData(*v)});
    }
    return out;
}

bool RegistryAccessor::KeyExists(const std::string &subkey) const { return hive_->keyExists(subkey); }

} // namespace nivcam
