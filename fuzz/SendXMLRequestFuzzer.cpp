// The raw-XML operation's document check: any bytes a host may pass as its own request
// document, in a buffer of exactly `length` bytes with no terminator after it.

#include "Implementation/Orm/TrelSearch/Client/CSearchClient.h"
#include "Implementation/Orm/TrelSearch/Client/SearchMessage.h"
#include "Interfaces/ISearchClient.h"
#include "Qel/QelModule.h"
#include "fuzz/FutureFuzzing.h"
#include "fuzz/FuzzInput.h"

#include <memory>

namespace {

// A client that is never initialised: every request it accepts fails at once, so the check is
// all that runs and no thread or service is involved.
Trel::ISearchClient* FuzzClient() {
    static Trel::ISearchClient* const client = [] {
        Trel::ISearchClient* made = nullptr;
        FuzzCheck(TrelImpl::CSearchClient::Create(FuzzHost(), nullptr, Trel::IID_ISearchClient,
                                                  reinterpret_cast<void**>(&made)) == kQelOk,
                  "the client is created");
        static_cast<TrelImpl::CSearchClient*>(made)->SetIndexerKind(TrelImpl::kIndexerBin);
        return made;
    }();
    return client;
}

void CheckAccepted(Trel::ISearchFuture* future, const QByteArray& text) {
    FuzzCheck(future != nullptr, "an accepted document gives a future");
    FuzzCheck(text.contains("ZentSearchMessage") && text.contains("MessageID"),
              "only a document naming the root and its MessageID is accepted");
    FuzzCheck(future->CheckCompletion() == kQelOk && future->GetResultCode() == kQelFailed,
              "a request to a client that is not initialised fails at once");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Trel::ISearchClient* client = FuzzClient();
    const uint32_t before = GetObjectCount();
    // No terminator follows the bytes: the check must stop at `length`.
    std::unique_ptr<char[]> buffer(new char[size == 0 ? 1 : size]);
    std::copy(data, data + size, buffer.get());
    const QByteArray text(buffer.get(), static_cast<int>(qstrnlen(buffer.get(), size)));
    {
        QelRef<Trel::ISearchFuture> future;
        const QelResult result =
            client->SendXML(buffer.get(), static_cast<uint32_t>(size), future.put());
        FuzzCheck(result == kQelOk || result == kQelInvalidArgument,
                  "a document is either accepted or refused as an invalid argument");
        if (result == kQelOk) {
            CheckAccepted(future.get(), text);
        } else {
            FuzzCheck(!future, "a refused document gives no future");
        }
    }
    CheckNoComponentLeft(before);
    return 0;
}
