#pragma once

#include "Qel/IQelUnknown.h"

namespace Trel {

constexpr QelUID IID_ISearchClientSetXMLFutureCompletor =
    "708ACE04-06E0-4DE5-9A06-A32D5104DE80"_uid;

// How the worker hands a typed future each reply document of its request. Every typed future
// answers it; the plain future does not. Called on the worker thread, before the worker
// signals completion; a host has no need of it.
struct ISearchClientSetXMLFutureCompletor : IQelUnknown {
    // Slot 3. Takes one whole reply document, `xml` (zero-terminated) of `length` bytes, copied
    // or read during the call only. The future reads from it what it keeps and sets its result
    // code: kQelOk for a reply whose result it takes, kQelFailed for an "Error" reply; it never
    // signals completion. A reply that breaks off is read up to the break. Results:
    // kQelOk; kQelInvalidArgument when `xml` is null (the parsing futures); for the raw XML
    // future kQelNoHostUnknown without a host unknown and kQelNullPointer when the host unknown
    // gives no object creator.
    virtual QelResult SetReplyXML(const char* xml, uint32_t length) = 0;

    // The UID QueryInterface answers for this interface (QelInterfaceTraits).
    static constexpr QelUID kUID = IID_ISearchClientSetXMLFutureCompletor;

protected:
    ~ISearchClientSetXMLFutureCompletor() = default;
};

} // namespace Trel
