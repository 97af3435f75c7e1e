#pragma once

#include <cstdint>
#include <string>

// A 16-byte identifier laid out as a Windows GUID. The numbers are stored in the machine's
// (little-endian) order, so the bytes match what the host passes across the binary boundary.
struct QelUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};

static_assert(sizeof(QelUID) == 16, "QelUID must be 16 bytes");

constexpr bool operator==(const QelUID& a, const QelUID& b) {
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) {
        return false;
    }
    for (int i = 0; i < 8; ++i) {
        if (a.Data4[i] != b.Data4[i]) {
            return false;
        }
    }
    return true;
}

constexpr bool operator!=(const QelUID& a, const QelUID& b) {
    return !(a == b);
}

// Text form {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}, upper-case hexadecimal.
std::string QelUIDToString(const QelUID& uid);

// Parses the text form (braces optional, either case); false when the text is not a UID.
bool QelUIDFromString(const std::string& input, QelUID* uid);
