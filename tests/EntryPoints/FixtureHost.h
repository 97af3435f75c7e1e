#pragma once

#include "Platform/IQelComponentDescription.h"
#include "Platform/IQelComponentRegistrar.h"
#include "Platform/IQelPluginDescription.h"
#include "Qel/QelRef.h"

#include <QtGlobal>

#include <memory>
#include <string>
#include <vector>

// A host for the entry points that can be told to fail any one of its calls, and that owns all
// of its objects itself: each only counts the references taken on it, so a test sees exactly
// what the plug-in still holds after an entry point returns.
namespace Fixture {

enum class Call {
    None,
    QueryCreator,
    QueryRegistrar,
    CreateObject,
    DefinePlugin,
    SetPluginAttribute,
    DefineComponent,
    RegisterClassFactory,
    RegisterSingleton,
};

enum class Outcome {
    Fail,      // returns the failure code
    Null,      // succeeds but leaves the out pointer null
    Throw,     // throws something that is not a result code
    ThrowCode, // throws the failure code
};

constexpr QelResult kHostFailure = QelCode(0x8ABC0001u);

struct Behaviour {
    bool hasCreator = true;
    bool hasRegistrar = true;
    bool registrarKeeps = true; // whether registrations take their own references
    Call failAt = Call::None;
    Outcome outcome = Outcome::Fail;
};

struct PluginDefinition {
    QelUID pluginId;
    uint32_t first, second;
    const char16_t* name;
    QelUID vendorId;
    const char16_t* vendorName;
    uint32_t third, fourth;
};

struct PluginAttribute {
    QelUID attributeId;
    QelUID typeId;
    const char16_t* text;
    int32_t value;
};

struct ComponentDefinition {
    QelUID componentId;
    QelUID typeId;
    uint32_t first, second;
    QelUID classId;
    const char16_t* name;
};

class Counted {
public:
    virtual ~Counted() = default;
    virtual int References() const = 0;
};

class Host : public IQelUnknown {
public:
    explicit Host(Behaviour behaviour = {});
    ~Host();
    Q_DISABLE_COPY(Host)

    QelResult QueryInterface(const QelUID& iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    // References taken on the host unknown and not given back.
    int References() const { return m_References; }
    // References that somebody other than the test holds on the host's objects: what the
    // plug-in kept, plus what the registrar keeps.
    int ObjectReferences() const;
    // Drops what the registrar keeps, as a host does before it lets the module go.
    void UnregisterAll();

    // Trips the behaviour's failure when `call` is the one to fail: returns the code to give
    // back (0 when the call goes on), or throws.
    QelResult Trip(Call call) const;
    // The same for a call with an out pointer, which the behaviour may also end with success
    // and the pointer left null: true when the call ends here, with `result` to give back.
    bool EndsHere(Call call, QelResult& result) const;

    const Behaviour behaviour;
    std::vector<std::string> calls; // names of the description and registrar calls, in order
    std::vector<PluginDefinition> plugins;
    std::vector<PluginAttribute> attributes;
    std::vector<ComponentDefinition> components;
    std::vector<QelRef<IQelClassFactory>> factories;
    std::vector<QelRef<IQelUnknown>> singletons;
    int registrations = 0;

    template <class T> T* Own(std::unique_ptr<T> object) {
        T* raw = object.get();
        m_Objects.push_back(std::move(object));
        return raw;
    }

private:
    QelResult Trip(Call call, bool* leaveNull) const;

    int m_References = 0;
    std::vector<std::unique_ptr<Counted>> m_Objects; // before the two below, which it holds
    IQelUnknown* m_Creator;
    IQelUnknown* m_Registrar;
};

} // namespace Fixture
