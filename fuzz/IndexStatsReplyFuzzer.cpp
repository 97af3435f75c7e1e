// The statistics future's reply parser alone: any run of reply documents handed to one future,
// then every record read back as the host reads it.

#include "Implementation/Orm/TrelSearch/Futures/CSearchClientGetIndexStatsFuture.h"
#include "Interfaces/ISearchClientGetIndexStatsFuture.h"
#include "fuzz/FutureFuzzing.h"
#include "fuzz/FuzzInput.h"

#include <QString>

namespace {

void ReadRecords(Trel::ISearchClientGetIndexStatsFuture* future) {
    uint32_t count = 0;
    FuzzCheck(future->GetBinCount(&count) == kQelOk, "complete statistics give their count");
    for (uint32_t i = 0; i < count; ++i) {
        const char16_t* name = nullptr;
        uint32_t numAudio = 0;
        uint32_t numIndexed = 0;
        FuzzCheck(future->GetBinStats(i, &name, &numAudio, &numIndexed) == kQelOk && name,
                  "every record is readable and has a name");
        // Touches every character up to the terminator, so a name without one is caught.
        (void)QString::fromUtf16(name).size();
    }
    const char16_t* name = nullptr;
    FuzzCheck(future->GetBinStats(count, &name, nullptr, nullptr) == kQelInvalidArgument && !name,
              "the index past the last record is refused and writes nothing");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzTypedFuture<Trel::ISearchClientGetIndexStatsFuture>(
        &TrelImpl::CreateGetIndexStatsFuture, FuzzInput::Documents(data, size, kMaxReplyDocuments),
        &ReadRecords);
    return 0;
}
