#pragma once

#include "Implementation/Orm/TrelSearch/Futures/CSearchFutureComponent.h"
#include "Interfaces/ISearchClientSetXMLFutureCompletor.h"
#include "Qel/QelCaught.h"

#include <cstdint>

namespace TrelImpl {

// The frame of a typed future: its own interface `Typed`, then the XML completor through which
// a reply document can be handed to it whole. Such a document is read from its root on, through
// every "Result" in it, as the worker's replies are; a class whose documents read otherwise
// overrides SetReplyXML.
template <class Derived, class Typed>
class CSearchTypedFuture
    : public CSearchFutureComponent<Derived, Typed, Trel::ISearchClientSetXMLFutureCompletor> {
    using Frame = CSearchFutureComponent<Derived, Typed, Trel::ISearchClientSetXMLFutureCompletor>;

public:
    using Frame::Frame;

    // Trel::ISearchClientSetXMLFutureCompletor
    QelResult SetReplyXML(const char* xml, uint32_t length) override try {
        return this->ReadFromRoot(xml, length);
    } catch (...) {
        return QelCaughtResult();
    }
};

} // namespace TrelImpl
