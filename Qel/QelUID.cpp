/*
 * Converts UIDs to and from text at run time, leaving the parsing to the routine the literal uses.
 */
#include "Qel/QelUID.h"

#include <cstdio>

std::string QelUIDToString(const QelUID& uid) {
    // 32 digits, 4 hyphens, 2 braces and the terminator.
    char text[39];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  static_cast<unsigned>(uid.Data1), uid.Data2, uid.Data3, uid.Data4[0],
                  uid.Data4[1], uid.Data4[2], uid.Data4[3], uid.Data4[4], uid.Data4[5],
                  uid.Data4[6], uid.Data4[7]);
    return text;
}

bool QelUIDFromString(const std::string& input, QelUID* uid) {
    std::string text = input;
    if (text.size() == 38 && text.front() == '{' && text.back() == '}') {
        text = text.substr(1, 36);
    }
    QelUID parsed{};
    // The size is checked first because Parse reads fixed positions up to index 35.
    if (text.size() != 36 || !QelUIDDetail::Parse(text.c_str(), &parsed)) {
        return false;
    }
    *uid = parsed;
    return true;
}
