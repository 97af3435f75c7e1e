#include "tests/EntryPoints/FixtureHost.h"

#include "Platform/IQelObjectCreator.h"

#include <stdexcept>

namespace Fixture {

namespace {

template <class I> class Object : public I, public Counted {
public:
    explicit Object(Host& host) : m_Host(host) {}
    uint32_t AddRef() override { return static_cast<uint32_t>(++m_References); }
    uint32_t Release() override { return static_cast<uint32_t>(--m_References); }
    int References() const override { return m_References; }

protected:
    QelResult Answer(const QelUID& iid, const QelUID& own, void** out) {
        *out = nullptr;
        if (iid != own && iid != IID_IQelUnknown) {
            return kQelNoInterface;
        }
        *out = static_cast<I*>(this);
        AddRef();
        return kQelOk;
    }

    Host& m_Host;

private:
    int m_References = 0;
};

class PluginDescription : public Object<IQelPluginDescription> {
public:
    using Object::Object;
    QelResult QueryInterface(const QelUID& iid, void** out) override {
        return Answer(iid, IID_IQelPluginDescription, out);
    }
    QelResult SetPluginAttribute(const QelUID& attributeId, const QelUID& typeId,
                                 const char16_t* text, int32_t value) override {
        m_Host.calls.push_back("SetPluginAttribute");
        if (const QelResult tripped = m_Host.Trip(Call::SetPluginAttribute)) {
            return tripped;
        }
        m_Host.attributes.push_back({attributeId, typeId, text, value});
        return kQelOk;
    }
    QelResult GetPluginAttribute(uint32_t, QelUID*, QelUID*, const char16_t**, int32_t*) override {
        return kQelNotImplemented;
    }
    QelResult GetPluginDefinition(QelUID*, uint32_t*, uint32_t*, const char16_t**, QelUID*,
                                  const char16_t**, uint32_t*, uint32_t*) override {
        return kQelNotImplemented;
    }
    QelResult DefinePlugin(const QelUID& pluginId, uint32_t first, uint32_t second,
                           const char16_t* name, const QelUID& vendorId, const char16_t* vendorName,
                           uint32_t third, uint32_t fourth) override {
        m_Host.calls.push_back("DefinePlugin");
        if (const QelResult tripped = m_Host.Trip(Call::DefinePlugin)) {
            return tripped;
        }
        m_Host.plugins.push_back(
            {pluginId, first, second, name, vendorId, vendorName, third, fourth});
        return kQelOk;
    }
};

class ComponentDescription : public Object<IQelComponentDescription> {
public:
    using Object::Object;
    QelResult QueryInterface(const QelUID& iid, void** out) override {
        return Answer(iid, IID_IQelComponentDescription, out);
    }
    uint32_t IsDefined() override { return 0; }
    QelResult GetComponentIdentity(QelUID*, QelUID*, const char16_t**) override {
        return kQelNotImplemented;
    }
    QelResult GetComponentType(QelUID*, uint32_t*, uint32_t*) override {
        return kQelNotImplemented;
    }
    QelResult DefineComponent(const QelUID& componentId, const QelUID& typeId, uint32_t first,
                              uint32_t second, const QelUID& classId,
                              const char16_t* name) override {
        m_Host.calls.push_back("DefineComponent");
        if (const QelResult tripped = m_Host.Trip(Call::DefineComponent)) {
            return tripped;
        }
        m_Host.components.push_back({componentId, typeId, first, second, classId, name});
        return kQelOk;
    }
};

class Creator : public Object<IQelObjectCreator> {
public:
    using Object::Object;
    QelResult QueryInterface(const QelUID& iid, void** out) override {
        return Answer(iid, IID_IQelObjectCreator, out);
    }
    QelResult CreateObject(const QelUID& classId, IQelUnknown* outer, const QelUID& iid,
                           void** out) override {
        *out = nullptr;
        bool leaveNull = false;
        if (const QelResult tripped = m_Host.Trip(Call::CreateObject, &leaveNull)) {
            return tripped;
        }
        if (leaveNull) {
            return kQelOk;
        }
        if (outer) {
            return kQelNoAggregation;
        }
        if (classId == CLSID_QelPluginDescription) {
            return m_Host.Own(std::make_unique<PluginDescription>(m_Host))
                ->QueryInterface(iid, out);
        }
        if (classId == CLSID_QelComponentDescription) {
            return m_Host.Own(std::make_unique<ComponentDescription>(m_Host))
                ->QueryInterface(iid, out);
        }
        return kQelClassNotAvailable;
    }
};

class Registrar : public Object<IQelComponentRegistrar> {
public:
    using Object::Object;
    QelResult QueryInterface(const QelUID& iid, void** out) override {
        return Answer(iid, IID_IQelComponentRegistrar, out);
    }
    QelResult CreateComponentInstance(const QelUID&, const QelUID&, void**) override {
        return kQelNotImplemented;
    }
    QelResult UnregisterAll() override { return kQelNotImplemented; }
    QelResult RegisterClassFactory(const QelUID& componentId, const QelUID& classId,
                                   IQelClassFactory* factory) override {
        m_Host.calls.push_back("RegisterClassFactory");
        if (const QelResult tripped = m_Host.Trip(Call::RegisterClassFactory)) {
            return tripped;
        }
        Record(componentId, classId);
        if (m_Host.behaviour.registrarKeeps) {
            m_Host.factories.emplace_back(factory);
        }
        return kQelOk;
    }
    QelResult RegisterSingletonInstance(const QelUID& componentId, const QelUID& classId,
                                        IQelUnknown* instance) override {
        m_Host.calls.push_back("RegisterSingletonInstance");
        if (const QelResult tripped = m_Host.Trip(Call::RegisterSingleton)) {
            return tripped;
        }
        Record(componentId, classId);
        if (m_Host.behaviour.registrarKeeps) {
            m_Host.singletons.emplace_back(instance);
        }
        return kQelOk;
    }

    std::vector<std::pair<QelUID, QelUID>> registered;

private:
    void Record(const QelUID& componentId, const QelUID& classId) {
        registered.emplace_back(componentId, classId);
        ++m_Host.registrations;
    }
};

// Answers an interface lookup the way the behaviour says.
QelResult Lookup(const Host& host, Call call, bool available, IQelUnknown* object, void** out) {
    if (!available) {
        return kQelNoInterface;
    }
    bool leaveNull = false;
    if (const QelResult tripped = host.Trip(call, &leaveNull)) {
        return tripped;
    }
    if (leaveNull) {
        return kQelOk;
    }
    *out = object;
    object->AddRef();
    return kQelOk;
}

} // namespace

Host::Host(Behaviour b)
    : behaviour(b), m_Creator(Own(std::make_unique<Creator>(*this))),
      m_Registrar(Own(std::make_unique<Registrar>(*this))) {}

Host::~Host() {
    UnregisterAll();
}

QelResult Host::QueryInterface(const QelUID& iid, void** out) {
    if (!out) {
        return kQelInvalidArgument;
    }
    *out = nullptr;
    if (iid == IID_IQelObjectCreator) {
        return Lookup(*this, Call::QueryCreator, behaviour.hasCreator, m_Creator, out);
    }
    if (iid == IID_IQelComponentRegistrar) {
        return Lookup(*this, Call::QueryRegistrar, behaviour.hasRegistrar, m_Registrar, out);
    }
    if (iid == IID_IQelUnknown) {
        *out = this;
        AddRef();
        return kQelOk;
    }
    return kQelNoInterface;
}

uint32_t Host::AddRef() {
    return static_cast<uint32_t>(++m_References);
}

uint32_t Host::Release() {
    return static_cast<uint32_t>(--m_References);
}

int Host::ObjectReferences() const {
    int references = 0;
    for (const auto& object : m_Objects) {
        references += object->References();
    }
    return references;
}

void Host::UnregisterAll() {
    factories.clear();
    singletons.clear();
}

QelResult Host::Trip(Call call, bool* leaveNull) const {
    if (behaviour.failAt != call || call == Call::None) {
        return kQelOk;
    }
    switch (behaviour.outcome) {
    case Outcome::Fail:
        return kHostFailure;
    case Outcome::Null:
        if (leaveNull) {
            *leaveNull = true;
            return kQelOk;
        }
        return kHostFailure;
    case Outcome::Throw:
        throw std::runtime_error("host call failed");
    case Outcome::ThrowCode:
        throw kHostFailure;
    }
    return kQelOk;
}

} // namespace Fixture
