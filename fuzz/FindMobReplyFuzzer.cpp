// The search future's reply parser alone: any run of reply documents handed to one future,
// then every result read back as the host reads it.

#include "Implementation/Orm/TrelSearch/Futures/CSearchClientFindMobFuture.h"
#include "Interfaces/ISearchClientFindMobFuture.h"
#include "Platform/IQelHostString.h"
#include "fuzz/FutureFuzzing.h"
#include "fuzz/FuzzInput.h"

namespace {

// Needs a completed future, since the count must come back with kQelOk. With a count of zero the
// loop is skipped and index 0 becomes the one that must be refused.
void ReadResults(Trel::ISearchClientFindMobFuture* future) {
    uint32_t count = 0;
    FuzzCheck(future->GetResultCount(&count) == kQelOk, "a complete search gives its count");
    for (uint32_t i = 0; i < count; ++i) {
        uint16_t kind = 0;
        QelRef<IQelHostString> value;
        FuzzCheck(future->GetResult(i, &kind, value.put()) == kQelOk, "every result is readable");
        FuzzCheck(kind == 1, "every result the parser makes is of kind 1");
        FuzzCheck(!HostStringBytes(value.get()).isEmpty(), "an empty value is never a result");
    }
    // Results are of kind 1, so a 7 that is still there afterwards shows that the refused call
    // left the output alone.
    uint16_t kind = 7;
    QelRef<IQelHostString> value;
    FuzzCheck(future->GetResult(count, &kind, value.put()) == kQelInvalidArgument && kind == 7 &&
                  !value,
              "the index past the last result is refused and writes nothing");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzTypedFuture<Trel::ISearchClientFindMobFuture>(
        &TrelImpl::CreateFindMobFuture, FuzzInput::Documents(data, size, kMaxReplyDocuments),
        &ReadResults, [](Trel::ISearchClientFindMobFuture* future) {
            // Runs before the first reply is handed over, as FuzzTypedFuture calls it ahead of
            // GiveRepliesAndComplete. The cast relies on CreateFindMobFuture making this class.
            static_cast<TrelImpl::CSearchClientFindMobFuture*>(future)->SetQuery("clip");
        });
    return 0;
}
