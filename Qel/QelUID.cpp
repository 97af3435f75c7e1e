#include "Qel/QelUID.h"

#include <cstdio>

std::string QelUIDToString(const QelUID& uid) {
    char text[39];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  static_cast<unsigned>(uid.Data1), uid.Data2, uid.Data3, uid.Data4[0],
                  uid.Data4[1], uid.Data4[2], uid.Data4[3], uid.Data4[4], uid.Data4[5],
                  uid.Data4[6], uid.Data4[7]);
    return text;
}

namespace {

int HexValue(char c) {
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

// Reads `digits` hexadecimal digits at `pos`; false on anything else.
bool ReadHex(const std::string& text, size_t pos, int digits, uint32_t* value) {
    if (pos + digits > text.size()) {
        return false;
    }
    uint32_t v = 0;
    for (int i = 0; i < digits; ++i) {
        const int h = HexValue(text[pos + i]);
        if (h < 0) {
            return false;
        }
        v = (v << 4) | static_cast<uint32_t>(h);
    }
    *value = v;
    return true;
}

} // namespace

bool QelUIDFromString(const std::string& input, QelUID* uid) {
    std::string text = input;
    if (text.size() == 38 && text.front() == '{' && text.back() == '}') {
        text = text.substr(1, 36);
    }
    if (text.size() != 36 || text[8] != '-' || text[13] != '-' || text[18] != '-' ||
        text[23] != '-') {
        return false;
    }
    QelUID parsed{};
    uint32_t v = 0;
    if (!ReadHex(text, 0, 8, &v)) {
        return false;
    }
    parsed.Data1 = v;
    if (!ReadHex(text, 9, 4, &v)) {
        return false;
    }
    parsed.Data2 = static_cast<uint16_t>(v);
    if (!ReadHex(text, 14, 4, &v)) {
        return false;
    }
    parsed.Data3 = static_cast<uint16_t>(v);
    const size_t bytePos[8] = {19, 21, 24, 26, 28, 30, 32, 34};
    for (int i = 0; i < 8; ++i) {
        if (!ReadHex(text, bytePos[i], 2, &v)) {
            return false;
        }
        parsed.Data4[i] = static_cast<uint8_t>(v);
    }
    *uid = parsed;
    return true;
}
