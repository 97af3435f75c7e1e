#pragma once

#include "Qel/IQelUnknown.h"

// The host string component: class and interface.
constexpr QelUID CLSID_QelHostString = "6920B1B9-0A9F-40DB-8DEA-6BD845CF8AD2"_uid;
constexpr QelUID IID_IQelHostString = "3D11F1B5-C5D5-4A0D-8347-57BD8525B6DE"_uid;

// Encoding selector for SetText: UTF-8 bytes.
constexpr uint32_t kQelHostStringUtf8 = 1;

// A text object of the host's. The plug-in makes one through IQelObjectCreator for every text
// it hands out (error texts, search results, property values, raw replies), fills it with
// SetText and hands it over with its one reference, which the receiver owns. The host implements
// it; any thread may call it.
struct IQelHostString : IQelUnknown {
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
