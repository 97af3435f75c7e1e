#pragma once

#include "Qel/IQelUnknown.h"

#include <atomic>

// Reference counting for the host's own objects. Host objects are not components of the
// plug-in, so they stay out of the plug-in's module object count.
template <class Interface> class QelHostObject : public Interface {
public:
    uint32_t AddRef() override { return m_RefCount.fetch_add(1) + 1; }
    uint32_t Release() override {
        const uint32_t count = m_RefCount.fetch_sub(1) - 1;
        if (count == 0) {
            delete this;
        }
        return count;
    }
    uint32_t ReferenceCount() const { return m_RefCount.load(); }

protected:
    QelHostObject() = default;
    virtual ~QelHostObject() = default;

    // The usual lookup tail: IQelUnknown and the object's own interface.
    QelResult AnswerSelf(const QelUID& iid, const QelUID& ownIid, void** out) {
        if (!out) {
            return kQelInvalidArgument;
        }
        *out = nullptr;
        if (iid == IID_IQelUnknown || iid == ownIid) {
            *out = static_cast<Interface*>(this);
            AddRef();
            return kQelOk;
        }
        return kQelNoInterface;
    }

    // The reader slots take null for a field the caller does not want.
    template <class T> static void CopyOut(T* out, const T& value) {
        if (out) {
            *out = value;
        }
    }

private:
    std::atomic<uint32_t> m_RefCount{1};
};
