// The property future's reply parser alone: any run of reply documents handed to one future,
// then every value read back as the host reads it.

#include "Implementation/Orm/TrelSearch/Futures/CSearchClientGetPropertyFuture.h"
#include "Interfaces/ISearchClientGetPropertyFuture.h"
#include "Platform/IQelHostString.h"
#include "fuzz/FutureFuzzing.h"
#include "fuzz/FuzzInput.h"

namespace {

// Reads the count first, since it bounds the loop and supplies the out-of-range index tried
// afterwards.
void ReadValues(Trel::ISearchClientGetPropertyFuture* future) {
    uint32_t count = 0;
    FuzzCheck(future->GetValueCount(&count) == kQelOk, "a complete property gives its count");
    for (uint32_t i = 0; i < count; ++i) {
        QelRef<IQelHostString> value;
        // A success code alone is not enough: a null string returned with kQelOk fails the check
        // too.
        FuzzCheck(future->GetValue(value.put(), static_cast<int32_t>(i)) == kQelOk && value,
                  "every value is readable");
        HostStringBytes(value.get());
    }
    // With three values the loop reads indexes 0 to 2, and index 3 must then be refused with the
    // pointer still null. An empty property skips this probe, so its answer to index 0 is not
    // checked.
    if (count > 0) {
        QelRef<IQelHostString> value;
        FuzzCheck(future->GetValue(value.put(), static_cast<int32_t>(count)) ==
                          kQelIndexOutOfRange &&
                      !value,
                  "the index past the last value is refused and writes nothing");
    }
    // Must match the literal set in LLVMFuzzerTestOneInput; change both together.
    QelRef<IQelHostString> name;
    FuzzCheck(future->GetPropertyName(name.put()) == kQelOk &&
                  HostStringBytes(name.get()) == "LanguageID",
              "the property name survives any reply");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzTypedFuture<Trel::ISearchClientGetPropertyFuture>(
        &TrelImpl::CreateGetPropertyFuture, FuzzInput::Documents(data, size, kMaxReplyDocuments),
        &ReadValues, [](Trel::ISearchClientGetPropertyFuture* future) {
            // The downcast is unchecked at run time and relies on CreateGetPropertyFuture being
            // the creator passed above.
            static_cast<TrelImpl::CSearchClientGetPropertyFuture*>(future)->SetPropertyName(
                "LanguageID");
        });
    return 0;
}
