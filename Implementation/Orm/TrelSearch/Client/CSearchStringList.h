#pragma once

#include "Interfaces/ISearchStringList.h"
#include "Qel/QelComponent.h"

#include <QList>
#include <QString>

namespace TrelImpl {

// A growable list of UTF-16 texts that the host fills and hands to a search client (the bins
// of SetHostBins). Aggregatable. Entries are never changed or removed, so the pointer that
// GetString hands out stays valid for the life of the list.
//
// Threads: no lock. An AddString running beside any other call on the same list is the
// caller's to prevent; concurrent readers are fine.
class CSearchStringList : public QelComponent<CSearchStringList, Trel::ISearchStringList> {
public:
    using QelComponent::QelComponent;

    QelResult InitializeInstance(IQelUnknown* host) override;

    // Trel::ISearchStringList, slots 3 to 5.
    uint32_t GetCount() override;
    QelResult GetString(uint32_t index, const char16_t** out) override;
    QelResult AddString(const char16_t* text) override;

private:
    QList<QString> m_Strings;
};

} // namespace TrelImpl
