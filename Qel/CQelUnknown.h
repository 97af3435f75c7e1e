#pragma once

#include "Qel/IQelUnknown.h"

#include <atomic>

// The reference-counted, aggregatable base that every component inherits after its
// interfaces. The controlling unknown is the outer object when aggregated, else the inner
// unknown; it is never owned.
class CQelUnknown {
public:
    // The non-delegating unknown: the object's identity when it stands alone, and what an
    // aggregating object holds. It keeps no reference on its owner.
    class PrivateUnknown : public IQelUnknown {
    public:
        explicit PrivateUnknown(CQelUnknown* owner) : m_Owner(owner) {}
        QelResult QueryInterface(const QelUID& iid, void** out) override;
        uint32_t AddRef() override;
        uint32_t Release() override;
        virtual ~PrivateUnknown() = default;

    private:
        CQelUnknown* m_Owner;
    };

    CQelUnknown();
    explicit CQelUnknown(IQelUnknown* outer);
    CQelUnknown(const CQelUnknown&) = delete;
    CQelUnknown& operator=(const CQelUnknown&) = delete;

    virtual ~CQelUnknown();
    virtual QelResult InitializeInstance(IQelUnknown* host);
    virtual void FinalRelease();
    virtual void DeleteThis();
    virtual QelResult InternalQueryInterface(const QelUID& iid, void** out);
    virtual uint32_t InternalAddRef();
    virtual uint32_t InternalRelease();

    IQelUnknown* InnerUnknown() { return &m_InnerUnknown; }
    IQelUnknown* ControllingUnknown() const { return m_ControllingUnknown; }
    uint32_t ReferenceCount() const { return m_RefCount.load(); }

protected:
    // Hands out `itf` with a reference taken through the controlling unknown (so an aggregated
    // object counts on its outer object). The one helper behind every InternalQueryInterface.
    template <class I> QelResult HandOut(I* itf, void** out) {
        *out = itf;
        itf->AddRef();
        return kQelOk;
    }

    std::atomic<uint32_t> m_RefCount{0};
    IQelUnknown* m_ControllingUnknown;
    PrivateUnknown m_InnerUnknown;
};
