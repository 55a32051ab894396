/*
 * Status results are held as signed 32-bit numbers built from their unsigned hex spelling, and the
 * sign alone separates success from failure. Functions return one of these constants, callers test
 * it with NT_SUCCESS or compare it with a particular code, and statusName turns it into text for
 * people. The constants are inline constexpr, so the header can be included from many sources
 * without duplicate definitions.
 */
#pragma once
// Kernel status codes as the driver returns them, with their Windows values,
// so that a client comparing against those numbers sees the same thing.

#include <cstdint>
#include <string>

namespace nivcam {

using NTSTATUS = int32_t;

// Keeps the 32 bits and reinterprets them as signed, so codes from 0x80000000 up become negative:
// 0xC000000D turns into -1073741811. Cast back to uint32_t before printing or comparing with an
// unsigned literal.
constexpr NTSTATUS ntStatus(uint32_t v) { return static_cast<NTSTATUS>(v); }

// Success and informational.
inline constexpr NTSTATUS STATUS_SUCCESS = ntStatus(0x00000000);
// Positive, so NT_SUCCESS accepts it, unlike STATUS_IO_TIMEOUT, which is an error code.
inline constexpr NTSTATUS STATUS_TIMEOUT = ntStatus(0x00000102);
inline constexpr NTSTATUS STATUS_PENDING = ntStatus(0x00000103);
inline constexpr NTSTATUS STATUS_MORE_ENTRIES = ntStatus(0x00000105);
// Warnings.
inline constexpr NTSTATUS STATUS_BUFFER_OVERFLOW = ntStatus(0x80000005);
inline constexpr NTSTATUS STATUS_DEVICE_POWERED_OFF = ntStatus(0x8000000F);
inline constexpr NTSTATUS STATUS_DEVICE_BUSY = ntStatus(0x80000011);
// Negative, so a loop that runs while NT_SUCCESS holds stops here but carries on after
// STATUS_MORE_ENTRIES.
inline constexpr NTSTATUS STATUS_NO_MORE_ENTRIES = ntStatus(0x8000001A);
// Errors.
inline constexpr NTSTATUS STATUS_UNSUCCESSFUL = ntStatus(0xC0000001);
inline constexpr NTSTATUS STATUS_NOT_IMPLEMENTED = ntStatus(0xC0000002);
inline constexpr NTSTATUS STATUS_INFO_LENGTH_MISMATCH = ntStatus(0xC0000004);
inline constexpr NTSTATUS STATUS_INVALID_PARAMETER = ntStatus(0xC000000D);
inline constexpr NTSTATUS STATUS_NO_SUCH_DEVICE = ntStatus(0xC000000E);
inline constexpr NTSTATUS STATUS_INVALID_DEVICE_REQUEST = ntStatus(0xC0000010);
inline constexpr NTSTATUS STATUS_END_OF_FILE = ntStatus(0xC0000011);
inline constexpr NTSTATUS STATUS_NO_MEMORY = ntStatus(0xC0000017);
inline constexpr NTSTATUS STATUS_ACCESS_DENIED = ntStatus(0xC0000022);
inline constexpr NTSTATUS STATUS_BUFFER_TOO_SMALL = ntStatus(0xC0000023);
inline constexpr NTSTATUS STATUS_OBJECT_NAME_NOT_FOUND = ntStatus(0xC0000034);
inline constexpr NTSTATUS STATUS_OBJECT_NAME_COLLISION = ntStatus(0xC0000035);
inline constexpr NTSTATUS STATUS_INSUFFICIENT_RESOURCES = ntStatus(0xC000009A);
inline constexpr NTSTATUS STATUS_DEVICE_DATA_ERROR = ntStatus(0xC000009C);
inline constexpr NTSTATUS STATUS_DEVICE_NOT_CONNECTED = ntStatus(0xC000009D);
inline constexpr NTSTATUS STATUS_DEVICE_NOT_READY = ntStatus(0xC00000A3);
inline constexpr NTSTATUS STATUS_IO_TIMEOUT = ntStatus(0xC00000B5);
inline constexpr NTSTATUS STATUS_NOT_SUPPORTED = ntStatus(0xC00000BB);
inline constexpr NTSTATUS STATUS_CANCELLED = ntStatus(0xC0000120);
inline constexpr NTSTATUS STATUS_INVALID_DEVICE_STATE = ntStatus(0xC0000184);
inline constexpr NTSTATUS STATUS_INVALID_BUFFER_SIZE = ntStatus(0xC0000206);
inline constexpr NTSTATUS STATUS_NOT_FOUND = ntStatus(0xC0000225);
inline constexpr NTSTATUS STATUS_NO_MATCH = ntStatus(0xC0000272);
inline constexpr NTSTATUS STATUS_DEVICE_REMOVED = ntStatus(0xC00002B6);
inline constexpr NTSTATUS STATUS_POWER_STATE_INVALID = ntStatus(0xC00002D3);
// COM result answered by the further property set for every request.
inline constexpr NTSTATUS E_NOTIMPL = ntStatus(0x80004001);

// Tests only the sign bit. STATUS_PENDING (259) passes although it is not STATUS_SUCCESS, so code
// that needs a finished operation must compare with the exact value.
constexpr bool NT_SUCCESS(NTSTATUS s) { return s >= 0; }

// "STATUS_IO_TIMEOUT (0xC00000B5)"; unknown codes print as hex only.
std::string statusName(NTSTATUS s);

} // namespace nivcam
