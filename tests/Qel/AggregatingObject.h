#pragma once

#include "Qel/QelRef.h"
#include "StandIns/Host/QelHostObject.h"

// An object that aggregates one inner component: it keeps the inner unknown and answers every
// interface but IQelUnknown through it.
class AggregatingObject : public QelHostObject<IQelUnknown> {
public:
    static QelRef<AggregatingObject> New() {
        return QelRef<AggregatingObject>::Adopt(new AggregatingObject);
    }
    QelResult QueryInterface(const QelUID& iid, void** out) override {
        if (iid == IID_IQelUnknown || !m_Inner) {
            return AnswerSelf(iid, IID_IQelUnknown, out);
        }
        return m_Inner->QueryInterface(iid, out);
    }
    // Where the class factory puts the inner unknown.
    void** InnerSlot() { return m_Inner.putVoid(); }
    IQelUnknown* Inner() const { return m_Inner.get(); }
    void DropInner() { m_Inner.reset(); }

private:
    AggregatingObject() = default;
    ~AggregatingObject() override = default;

    QelRef<IQelUnknown> m_Inner;
};
