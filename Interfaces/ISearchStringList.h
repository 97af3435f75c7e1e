#pragma once

#include "Qel/IQelUnknown.h"

namespace Trel {

constexpr QelUID IID_ISearchStringList = "07B3D479-3FD1-4DCF-A7E2-E2002D78ACB7"_uid;

// A growable list of zero-terminated UTF-16 texts that the host fills and hands to
// ISearchClient::SetHostBins. The host obtains one from the class factory that
// QelGetClassFactory serves. Entries are only ever appended: none is changed or removed.
//
// Threads: the list takes no lock. Reading from several threads at once is fine; an AddString
// running beside any other call on the same list is the caller's to prevent.
struct ISearchStringList : IQelUnknown {
    // Slot 3. The number of entries.
    virtual uint32_t GetCount() = 0;
    // Slot 4. Writes to `*out` the entry at `index` (0-based): a pointer into the list's own
    // zero-terminated UTF-16 storage, not a copy, valid until the list is destroyed; the caller
    // must not free it. kQelOk; kQelInvalidArgument when `out` is null; kQelIndexOutOfRange,
    // with `*out` untouched, when `index` is not below GetCount().
    virtual QelResult GetString(uint32_t index, const char16_t** out) = 0;
    // Slot 5. Appends a copy of the zero-terminated UTF-16 `text` (an empty text is an entry
    // too). kQelOk; kQelInvalidArgument, with the list unchanged, when `text` is null.
    virtual QelResult AddString(const char16_t* text) = 0;

    // The UID QueryInterface answers for this interface (QelInterfaceTraits).
    static constexpr QelUID kUID = IID_ISearchStringList;

protected:
    ~ISearchStringList() = default;
};

} // namespace Trel
