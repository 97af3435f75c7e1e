#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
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

namespace QelUIDDetail {

constexpr int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// The value of the `digits` hexadecimal digits at `text`, or -1 when one is not a digit.
constexpr int64_t HexNumber(const char* text, int digits) {
    int64_t value = 0;
    for (int i = 0; i < digits; ++i) {
        const int digit = HexValue(text[i]);
        if (digit < 0) {
            return -1;
        }
        value = (value << 4) | digit;
    }
    return value;
}

// Parses the 36 characters XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX at `text`; false when they are
// not a UID. One parser serves the text form at compile time (the _uid literal) and at run time.
constexpr bool Parse(const char* text, QelUID* uid) {
    if (text[8] != '-' || text[13] != '-' || text[18] != '-' || text[23] != '-') {
        return false;
    }
    const int64_t data1 = HexNumber(text, 8);
    const int64_t data2 = HexNumber(text + 9, 4);
    const int64_t data3 = HexNumber(text + 14, 4);
    if (data1 < 0 || data2 < 0 || data3 < 0) {
        return false;
    }
    uid->Data1 = static_cast<uint32_t>(data1);
    uid->Data2 = static_cast<uint16_t>(data2);
    uid->Data3 = static_cast<uint16_t>(data3);
    constexpr int kBytePos[8] = {19, 21, 24, 26, 28, 30, 32, 34};
    for (int i = 0; i < 8; ++i) {
        const int64_t byte = HexNumber(text + kBytePos[i], 2);
        if (byte < 0) {
            return false;
        }
        uid->Data4[i] = static_cast<uint8_t>(byte);
    }
    return true;
}

// Reached only when a UID literal is not a UID; not constexpr, so such a literal fails to
// compile wherever the UID is a constant.
inline void NotAUIDText() {
    std::abort();
}

} // namespace QelUIDDetail

// A UID written as text, XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX (either case, no braces), the
// form registries and the host's tools print: `constexpr QelUID IID_X = "..."_uid;`.
constexpr QelUID operator""_uid(const char* text, std::size_t size) {
    QelUID uid{};
    if (size != 36 || !QelUIDDetail::Parse(text, &uid)) {
        QelUIDDetail::NotAUIDText();
    }
    return uid;
}

// Text form {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}, upper-case hexadecimal.
std::string QelUIDToString(const QelUID& uid);

// Parses the text form (braces optional, either case); false when the text is not a UID.
bool QelUIDFromString(const std::string& input, QelUID* uid);
