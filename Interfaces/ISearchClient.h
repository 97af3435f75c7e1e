#pragma once

#include "Interfaces/ISearchFuture.h"
#include "Interfaces/ISearchStringList.h"
#include "Qel/IQelUnknown.h"

#include <cstdint>

namespace Trel {

constexpr QelUID IID_ISearchClient = "682F92E1-AF32-4A53-B6AD-829954C8BC82"_uid;

// A connection to one indexer service. The slot numbers are part of the host ABI.
//
// Every operation may be called from any host thread, also concurrently: of concurrent
// Initialize calls exactly one succeeds (the others return kQelAlreadyInitialized), of
// concurrent Shutdown calls exactly one (the others return kQelFailed). No operation waits for
// the service or the worker thread; only the Release that ends a client still running waits,
// for a bounded time (see Shutdown).
//
// Requests (slots 15 to 22) never wait. What one client holds for its service is bounded (see
// the README: 64 MiB of queued and unwritten documents); a request beyond the bound completes at
// once with kQelFailed and the text "Too many requests waiting for the indexer service; try again
// once it has taken them". A request under an id that an earlier request still waits on is
// written in its turn and completes with kQelOk once written; the replies under that id go to the
// earlier request.
struct ISearchClient : IQelUnknown {
    // --- settings: read by Initialize, so they reach the service only when set before it ---

    // Slot 3. The folder the service writes its logs to ("-logdir"). kQelOk;
    // kQelAlreadyInitialized once Initialize has run (tested first); kQelInvalidArgument when
    // `path` is null. The UTF-16 text is copied.
    virtual QelResult SetLogDirectory(const char16_t* path) = 0;
    // Slot 4. The service's languages ("-languages"). Results as SetLogDirectory.
    virtual QelResult SetLanguages(const char16_t* languages) = 0;
    // Slot 5. The four workgroup flags, each true when not 0. kQelOk; kQelAlreadyInitialized
    // once Initialize has run, with the flags unchanged.
    virtual QelResult SetWorkgroupFlags(int32_t installed, int32_t client, int32_t disconnected,
                                        int32_t remoteInstalled) = 0;
    // Slot 6. The speech-to-text credentials, UTF-8, copied. Accepted in every state, but only
    // values set before Initialize reach the service, and only while the feature toggle
    // "/Ednor/EnableZentMLSpeechToText" is on. kQelOk; kQelInvalidArgument, with all three
    // unchanged, when any is null.
    virtual QelResult SetCredentials(const char* user, const char* password, const char* key) = 0;
    // Slot 7. Appends `argument`, then `value` unless it is null, as words of their own to the
    // service's command line, after all other words. Accepted in every state; words added after
    // Initialize do not reach the service. kQelOk; kQelInvalidArgument when `argument` is null.
    virtual QelResult AddServiceArgument(const char16_t* argument, const char16_t* value) = 0;

    // --- lifecycle ---

    // Slot 8. Starts the client's worker thread, which launches the service, connects to it and
    // from then on carries the requests; the state is Initializing when the call returns. Writes
    // to `*out` the initialisation future, with one reference that the caller owns. It completes
    // on the worker thread: kQelOk at the first connection; kQelFailed, with an error text, when
    // the service or the worker thread cannot be started; kQelCancelled when it was cancelled
    // before the launch, or the client shut down before the connection (a Cancel after the
    // launch still completes it with kQelOk). A client is initialised at most once.
    // kQelOk; kQelAlreadyInitialized when Initialize already ran (also after Shutdown);
    // kQelInvalidArgument when `out` is null; the creator's failure (kQelOutOfMemory) with the
    // state unchanged.
    virtual QelResult Initialize(ISearchFuture** out) = 0;
    // Slot 9. The state (SearchClientState): 0 NotInitialized, 1 Initializing, 2 Launching,
    // 3 Launched, 4 Connected (also through later reconnections), 5 ShuttingDown. The worker
    // thread moves it on, so it may have changed by the time the caller looks.
    virtual uint32_t GetState() = 0;
    // Slot 10. Reserved; always kQelNotImplemented.
    virtual QelResult Reserved10() = 0;
    // Slot 11. SendAction("Cancel", out): asks the service to stop its work, under a new id.
    virtual QelResult SendCancel(ISearchFuture** out) = 0;
    // Slot 12. Stops the worker: every request still queued completes with kQelFailed, the
    // worker's thread ends, and every request still waiting for a reply completes with
    // kQelFailed. Writes to `*out` the stop future (one reference, the caller's), which completes
    // with kQelOk once the worker's thread has finished. The state becomes ShuttingDown for good.
    // kQelOk; kQelFailed when the client was never initialised or is already shutting down;
    // kQelInvalidArgument when `out` is null; the creator's failure with the state unchanged.
    // Releasing a client that was initialised and not shut down does this itself and then waits
    // up to 10 s for the stop, on the releasing thread.
    virtual QelResult Shutdown(ISearchFuture** out) = 0;
    // Slot 13. Reserved; always kQelNotImplemented.
    virtual QelResult Reserved13() = 0;
    // Slot 14. Reserved; always kQelNotImplemented.
    virtual QelResult Reserved14() = 0;

    // --- requests ---
    //
    // Each writes its request document, queues it behind the client's earlier requests and
    // returns at once with kQelOk and, in `*out`, the request's future (one reference, the
    // caller's). A typed result is read through the typed interface that QueryInterface on that
    // future yields. Requests made before the client is Connected wait in the queue (SendAction
    // alone refuses them). A request
    // that can no longer be sent (before Initialize, once Shutdown has begun) still returns kQelOk
    // and its future completes at once with kQelFailed. Failures of the service (an "Error" reply,
    // a lost connection) arrive through the future, never as the call's result. Every call
    // returns kQelInvalidArgument, with nothing queued, when `out` is null, and the creator's
    // failure (kQelOutOfMemory) when the future cannot be made. Texts are copied at once.

    // Slot 15. Sets the service's project root, database root and project UID (UTF-16, none
    // null, each may be empty), and remembers them: they are sent again after every new
    // connection to the service. Plain future. kQelInvalidArgument when any text is null.
    virtual QelResult SetProjectRoots(const char16_t* projectRoot, const char16_t* databaseRoot,
                                      const char16_t* projectUID, ISearchFuture** out) = 0;
    // Slot 16. Tells the service the host's name `host` (UTF-16) and its bins: every entry of
    // `bins` in list order, read during the call (an entry GetString refuses is left out); the
    // list is borrowed, not kept. Plain future. kQelInvalidArgument when `bins` or `host` is null.
    virtual QelResult SetHostBins(ISearchStringList* bins, const char16_t* host,
                                  ISearchFuture** out) = 0;
    // Slot 17. Sends the bare action `action` (UTF-8; null sends an empty action). Plain future.
    // The only request that tests the state: kQelFailed, with nothing made, unless Connected.
    virtual QelResult SendAction(const char* action, ISearchFuture** out) = 0;
    // Slot 18. Sets property `name` to `value` (UTF-8). A "LanguageID" (exact case) is
    // remembered and sent again after every new connection. Plain future. kQelInvalidArgument when
    // either is null or `name` is "ProjRoot" (set that through SetProjectRoots).
    virtual QelResult SetProperty(const char* name, const char* value, ISearchFuture** out) = 0;
    // Slot 19. Reads property `name` (UTF-8). The future answers
    // ISearchClientGetPropertyFuture. kQelInvalidArgument when `name` is null.
    virtual QelResult GetProperty(const char* name, ISearchFuture** out) = 0;
    // Slot 20. Searches for `query` (UTF-8, passed to the service unchanged): in the bins when
    // bit 0 of `scope` is set, in the scripts when bit 1 is; other bits are ignored. The future
    // answers ISearchClientFindMobFuture and gathers the results of partial replies too.
    // kQelInvalidArgument when `query` is null or neither bit is set.
    virtual QelResult FindMob(const char* query, uint16_t scope, ISearchFuture** out) = 0;
    // Slot 21. Reads the index statistics per bin, after the service has brought them up to
    // date when `update` is true. The future answers ISearchClientGetIndexStatsFuture.
    virtual QelResult GetIndexStats(bool update, ISearchFuture** out) = 0;
    // Slot 22. Sends the host's own request document: the first `length` bytes of `xml`,
    // unchanged. Its root "ZentSearchMessage" carries the "MessageID" (decimal; number it with
    // GetNextRequestId) that becomes the future's request id, so the replies under that id reach
    // it. The future answers ISearchClientSendXMLFuture, which keeps every reply whole. The text
    // is read only up to `length` bytes or its terminator. kQelInvalidArgument when `xml` or
    // `out` is null, `length` exceeds INT32_MAX, no "ZentSearchMessage" element is found, or its
    // "MessageID" is missing or empty.
    virtual QelResult SendXML(const char* xml, uint32_t length, ISearchFuture** out) = 0;
    // Slot 23. A fresh request id from the module-wide counter that every future's id also comes
    // from, so no other request of the process uses it. Wraps modulo 2^32.
    virtual uint32_t GetNextRequestId() = 0;

    // The UID QueryInterface answers for this interface (QelInterfaceTraits).
    static constexpr QelUID kUID = IID_ISearchClient;

protected:
    ~ISearchClient() = default;
};

} // namespace Trel
