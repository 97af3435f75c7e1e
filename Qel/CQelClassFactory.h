#pragma once

#include "Qel/IQelClassFactory.h"
#include "Qel/QelComponent.h"

// A class factory around one creator function. Never aggregated.
class CQelClassFactory : public QelComponent<CQelClassFactory, IQelClassFactory> {
public:
    explicit CQelClassFactory(QelCreateInstanceFn creator);
    // Made only by CreateClassFactory, around a creator; it has no creator of its own.
    static QelResult Create(IQelUnknown*, IQelUnknown*, const QelUID&, void**) = delete;

    QelResult CreateInstance(IQelUnknown* host, IQelUnknown* outer, const QelUID& iid,
                             void** out) override;

private:
    QelCreateInstanceFn m_Creator;
};

// Makes a class factory around `creator` and returns its interface `iid` (IQelClassFactory or
// IQelUnknown) with one reference.
QelResult CreateClassFactory(QelCreateInstanceFn creator, const QelUID& iid, void** out);
