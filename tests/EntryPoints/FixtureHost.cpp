/*
 * Implements the fake host that the entry point tests run against. The host hands out a creator
 * and a registrar, owns every object made for the module, and records descriptions and
 * registrations for the tests to read. Before acting, lookups, object creation and recorded calls
 * ask Trip whether the configured behaviour makes them fail, return null or throw. Reference
 * counts are only counted and never delete anything, so a test can read them after the module has
 * let go.
 */
#include "tests/EntryPoints/FixtureHost.h"

#include "Platform/IQelObjectCreator.h"

#include <stdexcept>

namespace Fixture {

namespace {

// Shared base of the objects the host hands out. The count starts at 0, not 1, because the host's
// ownership is not a reference; the first one comes from a successful lookup.
template <class I> class Object : public I, public Counted {
public:
    explicit Object(Host& host) : m_Host(host) {}
    uint32_t AddRef() override { return static_cast<uint32_t>(++m_References); }
    // Reaching 0 does not delete the object, since the host owns it. An extra release would show
    // as a negative number in References().
    uint32_t Release() override { return static_cast<uint32_t>(--m_References); }
    int References() const override { return m_References; }

protected:
    // Records a description or registrar call by name and, unless the behaviour fails it, does
    // what the call asks.
    template <class Action> QelResult Perform(const char* name, Call call, Action action) {
        // Logged before the failure check, so a call that fails or throws still appears in the
        // host's list of calls.
        m_Host.calls.push_back(name);
        // A failing result or an exception ends the call here, so the action does not run and no
        // definition or registration is recorded.
        if (const QelResult tripped = m_Host.Trip(call)) {
            return tripped;
        }
        action();
        return kQelOk;
    }

    // Succeeds for the object's own interface and for IQelUnknown, adding one reference each time.
    // The out pointer must not be null.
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
        return Perform("SetPluginAttribute", Call::SetPluginAttribute, [&] {
            // The text is stored as the pointer that was passed, not as a copy. Tests can
            // therefore compare addresses, and the text has to outlive the record.
            m_Host.attributes.push_back({attributeId, typeId, text, value});
        });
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
        return Perform("DefinePlugin", Call::DefinePlugin, [&] {
            m_Host.plugins.push_back(
                {pluginId, first, second, name, vendorId, vendorName, third, fourth});
        });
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
        return Perform("DefineComponent", Call::DefineComponent, [&] {
            m_Host.components.push_back({componentId, typeId, first, second, classId, name});
        });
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
        QelResult ended = kQelOk;
        // With Outcome::Null this returns kQelOk while the out pointer stays null, which imitates
        // a host that claims success without delivering an object.
        if (m_Host.EndsHere(Call::CreateObject, ended)) {
            return ended;
        }
        if (outer) {
            return kQelNoAggregation;
        }
        if (classId == CLSID_QelPluginDescription) {
            // The host takes ownership before the interface is asked for, so the object is in its
            // list even if the lookup is refused, then with no references.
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
    // Tests release registrations through Host::UnregisterAll, not through this interface method.
    QelResult UnregisterAll() override { return kQelNotImplemented; }
    QelResult RegisterClassFactory(const QelUID& componentId, const QelUID& classId,
                                   IQelClassFactory* factory) override {
        return Register("RegisterClassFactory", Call::RegisterClassFactory, componentId, classId,
                        m_Host.factories, factory);
    }
    QelResult RegisterSingletonInstance(const QelUID& componentId, const QelUID& classId,
                                        IQelUnknown* instance) override {
        return Register("RegisterSingletonInstance", Call::RegisterSingleton, componentId, classId,
                        m_Host.singletons, instance);
    }

    std::vector<std::pair<QelUID, QelUID>> registered;

private:
    // Both registrations record the pair and, when the registrar keeps them, a reference of
    // their own on what was registered.
    template <class I>
    QelResult Register(const char* name, Call call, const QelUID& componentId,
                       const QelUID& classId, std::vector<QelRef<I>>& kept, I* object) {
        return Perform(name, call, [&] {
            registered.emplace_back(componentId, classId);
            // Counted before the decision to keep the object, so with registrarKeeps off start-up
            // shows 2 registrations and no kept references.
            ++m_Host.registrations;
            if (m_Host.behaviour.registrarKeeps) {
                kept.emplace_back(object);
            }
        });
    }
};

// Answers an interface lookup the way the behaviour says.
QelResult Lookup(const Host& host, Call call, bool available, IQelUnknown* object, void** out) {
    if (!available) {
        return kQelNoInterface;
    }
    QelResult ended = kQelOk;
    if (host.EndsHere(call, ended)) {
        return ended;
    }
    *out = object;
    object->AddRef();
    return kQelOk;
}

} // namespace

// The creator and registrar receive a reference to a host still under construction. That works
// because their constructors only store it.
Host::Host(Behaviour b)
    : behaviour(b), m_Creator(Own(std::make_unique<Creator>(*this))),
      m_Registrar(Own(std::make_unique<Registrar>(*this))) {}

// Done while the members still exist: the last release of a singleton gives back its reference on
// this host and so calls Host::Release.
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
    // Only this lookup counts on the host itself. The creator and registrar are separate objects
    // with their own counts, reported by ObjectReferences.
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

// Hosts live on the test's stack, so reaching 0 must not delete them.
uint32_t Host::Release() {
    return static_cast<uint32_t>(--m_References);
}

// Adds up the creator, the registrar and the descriptions made so far. One held description gives
// 1; a creator still held beside it gives 2.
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

// For calls that return no object. Having nothing to leave null, they treat Outcome::Null as a
// failure.
QelResult Host::Trip(Call call) const {
    return Trip(call, nullptr);
}

// Returns true when the caller must stop and return result as it stands. For Outcome::Null that
// means true with result kQelOk; a configured exception passes straight through.
bool Host::EndsHere(Call call, QelResult& result) const {
    bool leaveNull = false;
    result = Trip(call, &leaveNull);
    return result != kQelOk || leaveNull;
}

QelResult Host::Trip(Call call, bool* leaveNull) const {
    // There is no counter, so the chosen call fails each time it is made, not just the first time.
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
        // Throws the result code itself rather than an exception object, so tests can see that the
        // module hands this code to its caller.
        throw kHostFailure;
    }
    return kQelOk;
}

} // namespace Fixture
