#pragma once

#include "Interfaces/ISearchFuture.h"
#include "Interfaces/ISearchStringList.h"
#include "Qel/IQelUnknown.h"

#include <cstdint>

namespace Trel {

constexpr QelUID IID_ISearchClient = {
    0x682F92E1, 0xAF32, 0x4A53, {0xB6, 0xAD, 0x82, 0x99, 0x54, 0xC8, 0xBC, 0x82}};

// A connection to one indexer service. The slot numbers are part of the host ABI.
//
// Every operation may be called from any host thread, also concurrently: of concurrent
// Initialize calls exactly one succeeds (the others return 0xA0000066), of concurrent Shutdown
// calls exactly one (the others return 0x80000008).
//
// Requests (slots 15 to 22) never wait. What one client holds for its service is bounded (see
// the README: 64 MiB of queued and unwritten documents); a request beyond the bound completes at
// once with 0x80000008 and the text "Too many requests waiting for the indexer service; try again
// once it has taken them". A request under an id that an earlier request still waits on is
// written in its turn and completes with 0 once written; the replies under that id go to the
// earlier request.
class ISearchClient : public IQelUnknown {
public:
    virtual QelResult SetLogDirectory(const char16_t* path) = 0;   // 3
    virtual QelResult SetLanguages(const char16_t* languages) = 0; // 4
    virtual QelResult SetWorkgroupFlags(int32_t installed, int32_t client, int32_t disconnected,
                                        int32_t remoteInstalled) = 0; // 5
    virtual QelResult SetCredentials(const char* user, const char* password,
                                     const char* key) = 0; // 6
    virtual QelResult AddServiceArgument(const char16_t* argument,
                                         const char16_t* value) = 0; // 7
    virtual QelResult Initialize(ISearchFuture** out) = 0;           // 8
    virtual uint32_t GetState() = 0;                                 // 9
    virtual QelResult Reserved10() = 0;                              // 10
    virtual QelResult SendCancel(ISearchFuture** out) = 0;           // 11
    virtual QelResult Shutdown(ISearchFuture** out) = 0;             // 12
    virtual QelResult Reserved13() = 0;                              // 13
    virtual QelResult Reserved14() = 0;                              // 14
    virtual QelResult SetProjectRoots(const char16_t* projectRoot, const char16_t* databaseRoot,
                                      const char16_t* projectUID, ISearchFuture** out) = 0; // 15
    virtual QelResult SetHostBins(ISearchStringList* bins, const char16_t* host,
                                  ISearchFuture** out) = 0;                    // 16
    virtual QelResult SendAction(const char* action, ISearchFuture** out) = 0; // 17
    virtual QelResult SetProperty(const char* name, const char* value,
                                  ISearchFuture** out) = 0;                                // 18
    virtual QelResult GetProperty(const char* name, ISearchFuture** out) = 0;              // 19
    virtual QelResult FindMob(const char* query, uint16_t scope, ISearchFuture** out) = 0; // 20
    virtual QelResult GetIndexStats(bool update, ISearchFuture** out) = 0;                 // 21
    virtual QelResult SendXML(const char* xml, uint32_t length, ISearchFuture** out) = 0;  // 22
    virtual uint32_t GetNextRequestId() = 0;                                               // 23

protected:
    ~ISearchClient() = default;
};

} // namespace Trel

template <> struct QelInterfaceTraits<Trel::ISearchClient> {
    static constexpr QelUID kIids[] = {Trel::IID_ISearchClient};
};
