#pragma once

#include "Qel/IQelUnknown.h"

namespace Trel {

constexpr QelUID IID_ISearchStringList = {
    0x07B3D479, 0x3FD1, 0x4DCF, {0xA7, 0xE2, 0xE2, 0x00, 0x2D, 0x78, 0xAC, 0xB7}};

// A growable list of zero-terminated UTF-16 texts.
class ISearchStringList : public IQelUnknown {
public:
    virtual uint32_t GetCount() = 0;                                       // 3
    virtual QelResult GetString(uint32_t index, const char16_t** out) = 0; // 4
    virtual QelResult AddString(const char16_t* text) = 0;                 // 5

protected:
    ~ISearchStringList() = default;
};

} // namespace Trel

template <> struct QelInterfaceTraits<Trel::ISearchStringList> {
    static constexpr QelUID kIids[] = {Trel::IID_ISearchStringList};
};
