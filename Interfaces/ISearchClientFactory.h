#pragma once

#include "Interfaces/ISearchClient.h"

namespace Trel {

constexpr QelUID IID_ISearchClientFactory = {
    0xEBA6589E, 0x79BF, 0x4D97, {0xBB, 0x9A, 0x85, 0x4C, 0x7F, 0xB2, 0x75, 0x59}};

// Makes search clients of an indexer kind (1 bin, 2 phonetic, 3 search service).
class ISearchClientFactory : public IQelUnknown {
public:
    virtual QelResult CreateSearchClient(int32_t kind, ISearchClient** out) = 0; // 3

protected:
    ~ISearchClientFactory() = default;
};

} // namespace Trel

template <> struct QelInterfaceTraits<Trel::ISearchClientFactory> {
    static constexpr QelUID kIids[] = {Trel::IID_ISearchClientFactory};
};
