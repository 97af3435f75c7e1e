#pragma once

#include "Qel/IQelUnknown.h"

// The host string component: class and interface.
constexpr QelUID CLSID_QelHostString = {
    0x6920B1B9, 0x0A9F, 0x40DB, {0x8D, 0xEA, 0x6B, 0xD8, 0x45, 0xCF, 0x8A, 0xD2}};
constexpr QelUID IID_IQelHostString = {
    0x3D11F1B5, 0xC5D5, 0x4A0D, {0x83, 0x47, 0x57, 0xBD, 0x85, 0x25, 0xB6, 0xDE}};

// Encoding selector for SetText: UTF-8 bytes.
constexpr uint32_t kQelHostStringUtf8 = 1;

// A text object of the host's. The plug-in makes one through IQelObjectCreator for every text
// it hands out (error texts, search results, property values, raw replies), fills it with
// SetText and hands it over with its one reference, which the receiver owns. The host implements
// it; any thread may call it.
class IQelHostString : public IQelUnknown {
public:
    // Slot 3: the stored bytes (zero-terminated) and their length, as last set.
    // Each out pointer may be null. The bytes belong to the string: valid until the next
    // SetText or its last Release.
    virtual QelResult GetText(const char** bytes, uint32_t* length) = 0;
    // Slot 4: replaces the text with `length` bytes in encoding `encoding`.
    // The plug-in always passes kQelHostStringUtf8. The bytes are copied; they need no
    // terminator. A failure is passed on to the plug-in's caller unchanged.
    virtual QelResult SetText(uint32_t encoding, const char* bytes, uint32_t length) = 0;

protected:
    ~IQelHostString() = default;
};
