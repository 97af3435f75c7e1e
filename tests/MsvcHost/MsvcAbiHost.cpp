// A host as a team building with the platform's own compiler writes it: compiled for the
// Microsoft C++ ABI with no C++ library and no C runtime, from the installed headers alone. It
// implements the host objects itself (host unknown, object creator, registrar, descriptions,
// host strings), has no Qt and so no Qt application object, loads the module by its full path
// and drives every interface through its tables: registration, the factories, the string list,
// a client with every setting and request, every future and typed future, shutdown and unload.
//
//   MsvcAbiHost MODULE PROJECT [OTHER_DLL]
// MODULE is the module's full path, PROJECT a project folder holding "Coast.bin" with the one
// clip "Sunrise over the bay"; OTHER_DLL, when given, is loaded first (a DLL of another Qt's
// name, as a host with a Qt of its own has). Prints one line per failed check; exit code 0 when
// every check held.

#include "Interfaces/ISearchClient.h"
#include "Interfaces/ISearchClientFactory.h"
#include "Interfaces/ISearchClientFindMobFuture.h"
#include "Interfaces/ISearchClientGetIndexStatsFuture.h"
#include "Interfaces/ISearchClientGetPropertyFuture.h"
#include "Interfaces/ISearchClientSendXMLFuture.h"
#include "Interfaces/ISearchFuture.h"
#include "Interfaces/ISearchStringList.h"
#include "Platform/IQelComponentDescription.h"
#include "Platform/IQelComponentRegistrar.h"
#include "Platform/IQelHostString.h"
#include "Platform/IQelObjectCreator.h"
#include "Platform/IQelPluginDescription.h"
#include "Qel/IQelClassFactory.h"
#include "Qel/IQelSingleton.h"
#include "Qel/QelEntryPoints.h"
#include "Qel/QelResult.h"
#include "Qel/TrelSearchClientComponents.h"

// --- the few system calls, declared here: the host has no system headers either ---------------

extern "C" {
using Handle = void*;
// No system header checks these declarations, so calling convention, parameter widths and return
// types have to agree with the system's own.
__declspec(dllimport) Handle __stdcall GetStdHandle(uint32_t which);
__declspec(dllimport) int __stdcall WriteFile(Handle file, const void* bytes, uint32_t size,
                                              uint32_t* written, void* overlapped);
// The noreturn mark lets functions such as _purecall and Make end in this call without a value to
// return afterwards.
__declspec(dllimport) __declspec(noreturn) void __stdcall ExitProcess(uint32_t code);
__declspec(dllimport) Handle __stdcall GetProcessHeap();
__declspec(dllimport) void* __stdcall HeapAlloc(Handle heap, uint32_t flags, size_t size);
__declspec(dllimport) int __stdcall HeapFree(Handle heap, uint32_t flags, void* block);
__declspec(dllimport) const wchar_t* __stdcall GetCommandLineW();
__declspec(dllimport) Handle
    __stdcall LoadLibraryExW(const wchar_t* path, Handle file, uint32_t flags);
__declspec(dllimport) Handle __stdcall LoadLibraryW(const wchar_t* path);
__declspec(dllimport) void* __stdcall GetProcAddress(Handle module, const char* name);
__declspec(dllimport) int __stdcall FreeLibrary(Handle module);
__declspec(dllimport) uint32_t __stdcall GetLastError();
__declspec(dllimport) void __stdcall Sleep(uint32_t milliseconds);

// What the compiler may call for copies and for an abstract class's table.
void* memset(void* target, int value, size_t size) {
    auto* bytes = static_cast<unsigned char*>(target);
    for (size_t i = 0; i < size; ++i) {
        // The cast keeps the low eight bits, so a value of -1 fills the block with 0xFF.
        bytes[i] = static_cast<unsigned char>(value);
    }
    return target;
}
// Copies forwards byte by byte, so the two blocks must not overlap. A size of 0 reads neither
// pointer, which HostString::SetText relies on when it is given null bytes with length 0.
void* memcpy(void* target, const void* source, size_t size) {
    auto* to = static_cast<unsigned char*>(target);
    const auto* from = static_cast<const unsigned char*>(source);
    for (size_t i = 0; i < size; ++i) {
        to[i] = from[i];
    }
    return target;
}
// Reached when a pure virtual method is called. Exit code 3 keeps such a crash apart from 1, for
// failed checks or no memory, and 2, for wrong usage.
int _purecall() {
    ExitProcess(3);
}
}

namespace std {
void abort() {
    ExitProcess(3);
}
} // namespace std

// Constructs an object in memory the caller already has. The size is ignored, so the caller must
// provide enough room, as Make does with sizeof(T).
inline void* operator new(size_t, void* place) noexcept {
    return place;
}

namespace {

// The system names its standard handles by small negative numbers passed as unsigned; -11 becomes
// 0xFFFFFFF5.
constexpr uint32_t kStdOutput = static_cast<uint32_t>(-11);
// Makes the loader look for the module's own dependencies in the module's folder instead of the
// host program's. It needs a full path to the module.
constexpr uint32_t kLoadWithAlteredSearchPath = 0x8;
// HostString::SetText and CopyOfCommandLine depend on zeroed memory: they allocate one unit more
// than they copy and never write the terminator themselves.
constexpr uint32_t kHeapZeroMemory = 0x8;
// Bounds one wait on one future, not the whole run.
constexpr uint32_t kWaitMs = 20000;
constexpr int kUnloadTries = 2000; // QelCanUnloadNow asked once a millisecond, at most 2 s

// Only the driving code counts here. The host objects, whose methods the module may call from its
// own threads, never touch it, so a plain int is enough.
int g_Failures = 0;

// --- output and checks -------------------------------------------------------------------------

size_t Length(const char* text) {
    size_t n = 0;
    while (text[n]) {
        ++n;
    }
    return n;
}

void Print(const char* text) {
    // WriteFile requires a place for the written count when no overlapped structure is passed,
    // even though the count is not used. Nothing is buffered here, so text printed just before
    // ExitProcess has already been handed over.
    uint32_t written = 0;
    WriteFile(GetStdHandle(kStdOutput), text, static_cast<uint32_t>(Length(text)), &written,
              nullptr);
}

void PrintHex(uint32_t value) {
    // Two characters of prefix, eight digits and the terminator make eleven.
    char digits[11] = "0x00000000";
    for (int i = 0; i < 8; ++i) {
        // Fills from the right: i = 0 puts the lowest four bits at index 9 and i = 7 the highest
        // at index 2. For 0x80000008 both of those are '8' and the six between stay '0'.
        digits[9 - i] = "0123456789ABCDEF"[(value >> (4 * i)) & 0xF];
    }
    Print(digits);
}

// Says nothing on success. A failure is counted and printed but does not stop the run, so one run
// can report several; callers that cannot go on must test the value themselves.
void Check(bool holds, const char* what) {
    if (!holds) {
        ++g_Failures;
        Print("FAILED: ");
        Print(what);
        Print("\n");
    }
}

// Does the work of Check for result codes, and prints the code received as well as the one
// expected.
void CheckCode(QelResult result, QelResult expected, const char* what) {
    if (result != expected) {
        ++g_Failures;
        Print("FAILED: ");
        Print(what);
        Print(": ");
        PrintHex(static_cast<uint32_t>(result));
        Print(" instead of ");
        PrintHex(static_cast<uint32_t>(expected));
        Print("\n");
    }
}

// Compares `length` bytes of a, which needs no terminator, with the whole of the terminated text
// b. The final test rejects a mere prefix: "sun" with length 3 against "sunrise" matches three
// bytes, but b[3] is 'r', so the answer is false. A null a is never equal.
bool SameText(const char* a, const char* b, size_t length) {
    if (!a) {
        return false;
    }
    for (size_t i = 0; i < length; ++i) {
        if (a[i] != b[i]) {
            return false;
        }
    }
    return b[length] == 0;
}

bool SameText16(const char16_t* a, const char16_t* b) {
    if (!a) {
        return false;
    }
    size_t i = 0;
    for (; a[i] && b[i]; ++i) {
        if (a[i] != b[i]) {
            return false;
        }
    }
    // The loop stops at the first terminator of either text, so this is true only when both end
    // together: "Coast" against "Coasts" compares 0 with 's' and fails.
    return a[i] == b[i];
}

bool Contains(const char* text, uint32_t length, const char* part) {
    const size_t n = Length(part);
    // Adding n on the left avoids a subtraction that would wrap when part is longer than the text.
    // With length 10 and a part of 4, the last start tried is 6. A null text is never searched and
    // gives false.
    for (uint32_t i = 0; text && i + n <= length; ++i) {
        size_t k = 0;
        while (k < n && text[i + k] == part[k]) {
            ++k;
        }
        if (k == n) {
            return true;
        }
    }
    return false;
}

// --- memory and references -----------------------------------------------------------------------

template <class T, class... Args> T* Make(Args... args) {
    // Never returns null, since a failed allocation ends the process, so callers use the result
    // unchecked. A host object made here starts with one reference, which belongs to the caller.
    void* block = HeapAlloc(GetProcessHeap(), kHeapZeroMemory, sizeof(T));
    if (!block) {
        Print("FAILED: out of memory\n");
        ExitProcess(1);
    }
    return new (block) T(args...);
}

// The counterpart of Make. It needs the object's own full type and the very address that Make
// returned, because it runs that type's destructor and then gives the same address back to the
// heap.
template <class T> void Destroy(T* object) {
    object->~T();
    HeapFree(GetProcessHeap(), 0, object);
}

// Holds one reference to an interface; the host's own small smart pointer.
template <class I> class Ref {
public:
    Ref() = default;
    // A copy would hold the pointer without a reference of its own, and both destructors would
    // release it.
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    ~Ref() { Reset(); }
    void Reset() {
        if (m_P) {
            m_P->Release();
            m_P = nullptr;
        }
    }
    // Lets go of the old reference before handing out the slot, so one Ref can serve several calls
    // in a row without leaking. Whoever fills the slot must store a reference that this Ref then
    // owns.
    I** Put() {
        Reset();
        return &m_P;
    }
    // For methods that return an interface through void**. The UID asked for must be that of I,
    // because the slot is later read as an I*.
    void** PutVoid() { return reinterpret_cast<void**>(Put()); }
    I* operator->() const { return m_P; }
    I* Get() const { return m_P; }
    explicit operator bool() const { return m_P != nullptr; }
    // Asks the held object for another interface and leaves this Ref as it was. True needs both a
    // success code and a non-null pointer; with nothing held it is false and `other` is not
    // touched.
    template <class J> bool Query(const QelUID& iid, Ref<J>* other) const {
        return m_P && m_P->QueryInterface(iid, other->PutVoid()) == kQelOk && *other;
    }

private:
    I* m_P = nullptr;
};

// The reference count every host object shares; the module calls from its own threads.
class Counted {
public:
    uint32_t Up() { return __atomic_add_fetch(&m_Refs, 1, __ATOMIC_ACQ_REL); }
    // Returns the count after the decrement, so exactly one caller sees 0 and destroys the object.
    // The acquire and release order makes the other threads' earlier writes visible to that
    // caller.
    uint32_t Down() { return __atomic_sub_fetch(&m_Refs, 1, __ATOMIC_ACQ_REL); }

private:
    // Starts at 1 for the creator. CreateObject and Run each give that first reference back with a
    // Release.
    uint32_t m_Refs = 1;
};

// One host object that answers IQelUnknown and its one interface I.
template <class I, const QelUID& kIid, class Self> class HostObject : public I {
public:
    // Both accepted UIDs yield the same pointer, so the object has one identity whichever way it
    // is asked. The caller receives a reference of its own; a refused UID sets the result to null.
    QelResult QueryInterface(const QelUID& iid, void** out) override {
        if (!out) {
            return kQelInvalidArgument;
        }
        if (iid == IID_IQelUnknown || iid == kIid) {
            AddRef();
            *out = static_cast<I*>(this);
            return kQelOk;
        }
        *out = nullptr;
        return kQelNoInterface;
    }
    uint32_t AddRef() override { return m_Count.Up(); }
    uint32_t Release() override {
        const uint32_t left = m_Count.Down();
        if (left == 0) {
            // The cast to Self lets Destroy run the derived destructor, for example the one that
            // frees HostString's bytes.
            Destroy(static_cast<Self*>(this));
        }
        // Taken from the local variable, because m_Count may already be gone with the object.
        return left;
    }

private:
    Counted m_Count;
};

// --- the host objects
// ------------------------------------------------------------------------------

class HostString final : public HostObject<IQelHostString, IID_IQelHostString, HostString> {
public:
    // A string that was never set still has a null pointer here, which HeapFree accepts.
    ~HostString() { HeapFree(GetProcessHeap(), 0, m_Bytes); }
    // Lends the string's own buffer. The pointer is good until the next SetText or the last
    // Release, and a string that was never set gives "" with length 0, not null.
    QelResult GetText(const char** bytes, uint32_t* length) override {
        if (!bytes || !length) {
            return kQelInvalidArgument;
        }
        *bytes = m_Bytes ? m_Bytes : "";
        *length = m_Length;
        return kQelOk;
    }
    QelResult SetText(uint32_t encoding, const char* bytes, uint32_t length) override {
        // Null bytes are allowed only together with length 0, which sets an empty text.
        if (encoding != kQelHostStringUtf8 || (!bytes && length)) {
            return kQelInvalidArgument;
        }
        // The extra zeroed byte ends the text, so GetText's result can also be read as a
        // terminated string.
        auto* copy = static_cast<char*>(HeapAlloc(GetProcessHeap(), kHeapZeroMemory, length + 1));
        if (!copy) {
            return kQelOutOfMemory;
        }
        memcpy(copy, bytes, length);
        // The old buffer goes only after the new one is complete. A failed allocation therefore
        // leaves the old text in place, and the caller may even pass bytes that point into the
        // current text.
        HeapFree(GetProcessHeap(), 0, m_Bytes);
        m_Bytes = copy;
        m_Length = length;
        return kQelOk;
    }

private:
    char* m_Bytes = nullptr;
    uint32_t m_Length = 0;
};

class PluginDescription final
    : public HostObject<IQelPluginDescription, IID_IQelPluginDescription, PluginDescription> {
public:
    QelResult SetPluginAttribute(const QelUID& attributeId, const QelUID& typeId,
                                 const char16_t* text, int32_t value) override {
        m_AttributeId = attributeId;
        m_TypeId = typeId;
        // Only the pointer is kept, as with the name in DefinePlugin, so the text must outlive
        // this description.
        m_AttributeText = text;
        m_AttributeValue = value;
        // There is room for one attribute. A second call replaces the first, and the count stays
        // at 1.
        m_Attributes = 1;
        return kQelOk;
    }
    QelResult GetPluginAttribute(uint32_t index, QelUID* attributeId, QelUID* typeId,
                                 const char16_t** text, int32_t* value) override {
        // Index 0 is valid only once an attribute has been set; before that the count is 0 and
        // every index is refused.
        if (index >= m_Attributes) {
            return kQelIndexOutOfRange;
        }
        *attributeId = m_AttributeId;
        *typeId = m_TypeId;
        *text = m_AttributeText;
        *value = m_AttributeValue;
        return kQelOk;
    }
    // Fills in only the three named results. The unnamed parameters are never written, which is
    // why DriveDescriptions can pass null for them.
    QelResult GetPluginDefinition(QelUID* pluginId, uint32_t*, uint32_t*, const char16_t** name,
                                  QelUID*, const char16_t**, uint32_t* third, uint32_t*) override {
        *pluginId = m_PluginId;
        *name = m_Name;
        *third = m_Third;
        return kQelOk;
    }
    // Keeps just the values that GetPluginDefinition hands back: the UID, the name and the third
    // number, which DriveDescriptions compares with the count of components.
    QelResult DefinePlugin(const QelUID& pluginId, uint32_t, uint32_t, const char16_t* name,
                           const QelUID&, const char16_t*, uint32_t third, uint32_t) override {
        m_PluginId = pluginId;
        m_Name = name;
        m_Third = third;
        return kQelOk;
    }

private:
    QelUID m_PluginId{};
    const char16_t* m_Name = nullptr;
    uint32_t m_Third = 0;
    QelUID m_AttributeId{};
    QelUID m_TypeId{};
    const char16_t* m_AttributeText = nullptr;
    int32_t m_AttributeValue = 0;
    uint32_t m_Attributes = 0;
};

class ComponentDescription final
    : public HostObject<IQelComponentDescription, IID_IQelComponentDescription,
                        ComponentDescription> {
public:
    // Turns to 1 with the first DefineComponent and never back. Until then the getters succeed
    // with empty UIDs, zeros and a null name.
    uint32_t IsDefined() override { return m_Defined ? 1 : 0; }
    QelResult GetComponentIdentity(QelUID* componentId, QelUID* classId,
                                   const char16_t** name) override {
        *componentId = m_ComponentId;
        *classId = m_ClassId;
        *name = m_Name;
        return kQelOk;
    }
    QelResult GetComponentType(QelUID* typeId, uint32_t* first, uint32_t* second) override {
        *typeId = m_TypeId;
        *first = m_First;
        *second = m_Second;
        return kQelOk;
    }
    QelResult DefineComponent(const QelUID& componentId, const QelUID& typeId, uint32_t first,
                              uint32_t second, const QelUID& classId,
                              const char16_t* name) override {
        m_ComponentId = componentId;
        m_TypeId = typeId;
        m_First = first;
        m_Second = second;
        m_ClassId = classId;
        // Stored as a pointer, not copied, so the caller's text has to stay in memory as long as
        // this object is read.
        m_Name = name;
        m_Defined = true;
        return kQelOk;
    }

private:
    bool m_Defined = false;
    QelUID m_ComponentId{};
    QelUID m_TypeId{};
    QelUID m_ClassId{};
    uint32_t m_First = 0;
    uint32_t m_Second = 0;
    const char16_t* m_Name = nullptr;
};

// The host unknown: the object creator and the registrar in one object, whose identity is its
// creator table.
class Host final : public IQelObjectCreator, public IQelComponentRegistrar {
public:
    // Written out by hand because two interfaces share one count. The result is cleared first, so
    // a refused UID leaves null behind, and the reference is added only once a pointer has been
    // chosen.
    QelResult QueryInterface(const QelUID& iid, void** out) override {
        if (!out) {
            return kQelInvalidArgument;
        }
        *out = nullptr;
        if (iid == IID_IQelUnknown || iid == IID_IQelObjectCreator) {
            *out = static_cast<IQelObjectCreator*>(this);
        } else if (iid == IID_IQelComponentRegistrar) {
            *out = static_cast<IQelComponentRegistrar*>(this);
        } else {
            return kQelNoInterface;
        }
        AddRef();
        return kQelOk;
    }
    uint32_t AddRef() override { return m_Count.Up(); }
    uint32_t Release() override {
        const uint32_t left = m_Count.Down();
        if (left == 0) {
            Destroy(this);
        }
        return left;
    }
    // Goes through the same base that QueryInterface picks for IQelUnknown, so both give the same
    // pointer. It adds no reference; the caller borrows the host.
    IQelUnknown* Unknown() { return static_cast<IQelObjectCreator*>(this); }

    // IQelObjectCreator
    QelResult CreateObject(const QelUID& classId, IQelUnknown* outer, const QelUID& iid,
                           void** out) override {
        if (!out) {
            return kQelInvalidArgument;
        }
        *out = nullptr;
        // These objects keep no outer object to forward to, so a request for aggregation is
        // refused before anything is made.
        if (outer) {
            return kQelNoAggregation;
        }
        IQelUnknown* made = nullptr;
        if (classId == CLSID_QelHostString) {
            made = Make<HostString>();
        } else if (classId == CLSID_QelPluginDescription) {
            made = Make<PluginDescription>();
        } else if (classId == CLSID_QelComponentDescription) {
            made = Make<ComponentDescription>();
        } else {
            return kQelClassNotAvailable;
        }
        const QelResult asked = made->QueryInterface(iid, out);
        // Drops the maker's reference. After a successful query the count goes from 2 to 1 and the
        // caller owns the object; after a refused one it goes from 1 to 0 and the object is
        // destroyed here.
        made->Release();
        return asked;
    }

    // IQelComponentRegistrar
    QelResult CreateComponentInstance(const QelUID& componentId, const QelUID& iid,
                                      void** out) override {
        for (Entry& e : m_Entries) {
            // Add does not look for duplicates, so when a UID was registered twice the earlier
            // slot answers.
            if (e.used && e.componentId == componentId) {
                // A registered factory is asked to create an object, with the host passed along
                // and no outer object; a registered singleton is only queried, so every caller
                // reaches the same instance.
                return e.factory ? e.factory->CreateInstance(Unknown(), nullptr, iid, out)
                                 : e.instance->QueryInterface(iid, out);
            }
        }
        return kQelClassNotAvailable;
    }
    // Gives back the references taken at registration. Run calls it before QelShutdown, so that
    // the table no longer holds objects of the module when it is asked whether it can unload.
    // Cleared slots make a second call do nothing.
    QelResult UnregisterAll() override {
        for (Entry& e : m_Entries) {
            if (e.factory) {
                e.factory->Release();
            }
            if (e.instance) {
                e.instance->Release();
            }
            e = Entry{};
        }
        return kQelOk;
    }
    QelResult RegisterClassFactory(const QelUID& componentId, const QelUID& classId,
                                   IQelClassFactory* factory) override {
        if (!factory) {
            return kQelInvalidArgument;
        }
        // The table owns this reference until UnregisterAll releases it.
        factory->AddRef();
        return Add(componentId, classId, factory, nullptr);
    }
    QelResult RegisterSingletonInstance(const QelUID& componentId, const QelUID& classId,
                                        IQelUnknown* instance) override {
        if (!instance) {
            return kQelInvalidArgument;
        }
        instance->AddRef();
        return Add(componentId, classId, nullptr, instance);
    }
    // Counts the slots in use; Run compares the result with the two registrations it expects from
    // QelStartup.
    int Registered() const {
        int n = 0;
        for (const Entry& e : m_Entries) {
            n += e.used ? 1 : 0;
        }
        return n;
    }

private:
    // One registration. A used slot holds either a factory or an instance and leaves the other
    // null, and CreateComponentInstance tells the two kinds apart by that. It has nothing to do
    // with the Entry template further down.
    struct Entry {
        bool used = false;
        QelUID componentId{};
        QelUID classId{};
        IQelClassFactory* factory = nullptr;
        IQelUnknown* instance = nullptr;
    };

    QelResult Add(const QelUID& componentId, const QelUID& classId, IQelClassFactory* factory,
                  IQelUnknown* instance) {
        // Takes the first free slot. With eight of them, a ninth registration gets
        // kQelOutOfMemory.
        for (Entry& e : m_Entries) {
            if (!e.used) {
                e.used = true;
                e.componentId = componentId;
                e.classId = classId;
                e.factory = factory;
                e.instance = instance;
                return kQelOk;
            }
        }
        return kQelOutOfMemory;
    }

    Counted m_Count;
    Entry m_Entries[8];
};

// --- the command line ----------------------------------------------------------------------------

// Splits the command line into at most `most` words (quotes group, no escapes: paths only).
int Words(wchar_t* line, wchar_t** words, int most) {
    // Cuts the line up in place: the words point into it and the separators become terminators, so
    // the line must be writable and outlive the words. For example, host.exe "C:\my files\m.dll"
    // proj gives three words, the second being C:\my files\m.dll without its quotes.
    int count = 0;
    while (*line && count < most) {
        while (*line == L' ' || *line == L'\t') {
            ++line;
        }
        // Blanks at the end of the line must not count as another, empty word.
        if (!*line) {
            break;
        }
        // Only a quote at the very start of a word groups; one in the middle of an unquoted word
        // stays part of it.
        const bool quoted = *line == L'"';
        line += quoted ? 1 : 0;
        words[count++] = line;
        while (*line && (quoted ? *line != L'"' : (*line != L' ' && *line != L'\t'))) {
            ++line;
        }
        // Steps past the separator only when there is one. At the end of the line the existing
        // terminator already closes the word, and stepping further would leave the buffer.
        if (*line) {
            *line++ = 0;
        }
    }
    return count;
}

wchar_t* CopyOfCommandLine() {
    // Words writes into the text it splits, so it gets a copy and not the system's own string. The
    // copy is kept until the process ends, because the words point into it.
    const wchar_t* line = GetCommandLineW();
    size_t n = 0;
    while (line[n]) {
        ++n;
    }
    auto* copy = static_cast<wchar_t*>(
        HeapAlloc(GetProcessHeap(), kHeapZeroMemory, (n + 1) * sizeof(wchar_t)));
    memcpy(copy, line, n * sizeof(wchar_t));
    return copy;
}

// The same path as char16_t text followed by `tail`, in `out` (of `size` units).
void Path16(const wchar_t* path, const char16_t* tail, char16_t* out, size_t size) {
    size_t i = 0;
    // Stopping at i + 1 < size keeps one unit for the terminator, so a buffer of 300 holds at most
    // 299 units and a longer path is cut. The size must be at least 1.
    for (; path[i] && i + 1 < size; ++i) {
        // A wchar_t is 16 bits wide on Windows, so each unit passes through unchanged, surrogates
        // included.
        out[i] = static_cast<char16_t>(path[i]);
    }
    // Continues at the i where the path ended: C:\p with the tail \.db becomes C:\p\.db.
    for (size_t k = 0; tail[k] && i + 1 < size; ++k, ++i) {
        out[i] = tail[k];
    }
    out[i] = 0;
}

// --- driving the module  ------------------------------------------------------------------------

struct Module {
    // Run fills these fields by position, so its list of exports has to follow the same order.
    QelRegisterPluginFn registerPlugin;
    QelRegisterComponentFn registerComponent;
    QelGetClassFactoryFn getClassFactory;
    QelCanUnloadNowFn canUnloadNow;
    QelStartupFn startup;
    QelShutdownFn shutdown;
};

// Looks up one export and casts it to its function type. A missing one is reported under its own
// name and comes back null; Run stops on the failure count before calling through any of them.
template <class Fn> Fn Entry(Handle module, const char* name) {
    void* address = GetProcAddress(module, name);
    Check(address != nullptr, name);
    return reinterpret_cast<Fn>(address);
}

// Waits for a future and reports whether it succeeded, so callers can skip reading typed results
// that are not there. A missing future, a wait that runs out and a failed result each count as
// failures under the same text, so one broken request may print more than one line.
bool Await(const Ref<Trel::ISearchFuture>& future, const char* what) {
    if (!future) {
        Check(false, what);
        return false;
    }
    CheckCode(future->WaitFor(kWaitMs), kQelOk, what);
    CheckCode(future->GetResultCode(), kQelOk, what);
    return future->GetResultCode() == kQelOk;
}

bool HostText(IQelHostString* string, const char* expected) {
    const char* bytes = nullptr;
    uint32_t length = 0;
    // The length from GetText decides where the text ends, so a longer or shorter value than
    // expected does not match.
    return string && string->GetText(&bytes, &length) == kQelOk &&
           SameText(bytes, expected, length);
}

void DriveDescriptions(const Module& m, Host* host) {
    Ref<IQelPluginDescription> plugin;
    CheckCode(m.registerPlugin(host->Unknown(), plugin.Put()), kQelOk, "QelRegisterPlugin");
    if (plugin) {
        QelUID id{};
        const char16_t* name = nullptr;
        uint32_t third = 0;
        plugin->GetPluginDefinition(&id, nullptr, nullptr, &name, nullptr, nullptr, &third,
                                    nullptr);
        Check(id == kTrelSearchPluginId, "the plug-in's UID");
        Check(SameText16(name, kTrelSearchPluginName), "the plug-in's name");
        Check(third == 3, "three components described");
    }
    // The plug-in announces three components, so the indices 0 to 2 must each be described, and 3,
    // the first past the end, must be refused below.
    for (uint32_t index = 0; index < 3; ++index) {
        Ref<IQelComponentDescription> component;
        CheckCode(m.registerComponent(host->Unknown(), index, component.Put()), kQelOk,
                  "QelRegisterComponent");
        Check(component && component->IsDefined() == 1, "a component is defined");
    }
    Ref<IQelComponentDescription> none;
    CheckCode(m.registerComponent(host->Unknown(), 3, none.Put()), kQelInvalidArgument,
              "QelRegisterComponent past the last");
}

void DriveStringList(const Module& m, Host* host, Ref<Trel::ISearchStringList>* out) {
    // Gets the list's class factory straight from the module's export, not through the host's
    // registrar as DriveClient does for the client factory.
    Ref<IQelClassFactory> lists;
    CheckCode(m.getClassFactory(host->Unknown(), kSearchStringListClassId, IID_IQelClassFactory,
                                lists.PutVoid()),
              kQelOk, "QelGetClassFactory");
    // Fills the caller's Ref, because the list is needed again for SetHostBins after this function
    // has returned.
    Ref<Trel::ISearchStringList>& list = *out;
    if (lists) {
        CheckCode(lists->CreateInstance(host->Unknown(), nullptr, Trel::IID_ISearchStringList,
                                        list.PutVoid()),
                  kQelOk, "IQelClassFactory::CreateInstance");
    }
    if (!list) {
        return;
    }
    CheckCode(list->AddString(u"Coast"), kQelOk, "ISearchStringList::AddString");
    Check(list->GetCount() == 1, "ISearchStringList::GetCount");
    const char16_t* text = nullptr;
    CheckCode(list->GetString(0, &text), kQelOk, "ISearchStringList::GetString");
    Check(SameText16(text, u"Coast"), "the string list's text");
    // With one string in the list, 1 is the first index past the end.
    CheckCode(list->GetString(1, &text), kQelIndexOutOfRange, "GetString past the end");
}

// Has to run before Initialize: once the client is initialised, SetLogDirectory is refused, which
// DriveRefusals checks.
void DriveSettings(Trel::ISearchClient* client) {
    CheckCode(client->SetLogDirectory(u"C:\\logs"), kQelOk, "SetLogDirectory");
    CheckCode(client->SetLanguages(u"en"), kQelOk, "SetLanguages");
    CheckCode(client->SetWorkgroupFlags(0, 0, 0, 0), kQelOk, "SetWorkgroupFlags");
    CheckCode(client->SetCredentials("user", "secret", "key"), kQelOk, "SetCredentials");
    CheckCode(client->AddServiceArgument(u"-verbose", nullptr), kQelOk, "AddServiceArgument");
    // Calling the reserved slots also tests the layout of the table: if host and module disagreed
    // on the order of methods, these calls would land in another one and return something else.
    CheckCode(client->Reserved10(), kQelNotImplemented, "reserved slot 10");
    CheckCode(client->Reserved13(), kQelNotImplemented, "reserved slot 13");
    CheckCode(client->Reserved14(), kQelNotImplemented, "reserved slot 14");
    // Checked after the setters, so it also shows that none of them moves the client out of its
    // first state.
    Check(client->GetState() == 0, "a new client is in state 0");
}

// Expects a future that has already completed with success. Wait has no time limit, so this is
// called only after Await has returned true.
void DriveFutureCore(Trel::ISearchFuture* future) {
    Check(future->IsSatisfied() == 1, "IsSatisfied");
    Check(future->GetRequestId() != 0, "GetRequestId");
    CheckCode(future->CheckCompletion(), kQelOk, "CheckCompletion");
    CheckCode(future->Wait(), kQelOk, "Wait");
    uint32_t first = 0, second = 0, blocked = 7;
    const char* text = nullptr;
    CheckCode(future->GetStatusInfo(&first, &second, &text), kQelOk, "GetStatusInfo");
    const char* file = nullptr;
    uint32_t line = 0;
    CheckCode(future->GetErrorLocation(&file, &line), kQelOk, "GetErrorLocation");
    CheckCode(future->IsResetBlocked(&blocked), kQelOk, "IsResetBlocked");
    Check(!future->IsCancelRequested(), "IsCancelRequested");
    Check(future->GetElapsedTime() >= 0, "GetElapsedTime");
}

void DriveRequests(Trel::ISearchClient* client, Trel::ISearchStringList* bins,
                   const wchar_t* project) {
    char16_t root[300];
    // The tail adds four units, so a project path that just fills root still fits here: 299 + 4 +
    // 1 for the terminator is 304 of 320.
    char16_t database[320];
    Path16(project, u"", root, 300);
    Path16(project, u"\\.db", database, 320);
    // One Ref serves all requests in turn. Each Put releases the future before it, so whatever is
    // read from a future must be read before the next request.
    Ref<Trel::ISearchFuture> future;
    CheckCode(client->SetProjectRoots(root, database, u"", future.Put()), kQelOk,
              "SetProjectRoots");
    Await(future, "SetProjectRoots future");

    CheckCode(client->FindMob("sun", 1, future.Put()), kQelOk, "FindMob");
    if (Await(future, "FindMob future")) {
        DriveFutureCore(future.Get());
        Ref<Trel::ISearchClientFindMobFuture> found;
        // The typed interface belongs to the same future; it is asked for only after success, when
        // there are results to read.
        Check(future.Query(Trel::IID_ISearchClientFindMobFuture, &found), "the typed future");
        uint32_t count = 0;
        CheckCode(found->GetResultCount(&count), kQelOk, "GetResultCount");
        Check(count == 1, "one clip found");
        Ref<IQelHostString> value;
        uint16_t kind = 0;
        CheckCode(found->GetResult(0, &kind, value.Put()), kQelOk, "GetResult");
        // The result joins the bin's name, taken from Coast.bin, and the clip's name with a slash.
        Check(HostText(value.Get(), "Coast/Sunrise over the bay"), "the clip found");
        CheckCode(found->GetQuery(value.Put()), kQelOk, "GetQuery");
        Check(HostText(value.Get(), "sun"), "the query");
    }

    CheckCode(client->GetIndexStats(true, future.Put()), kQelOk, "GetIndexStats");
    if (Await(future, "GetIndexStats future")) {
        Ref<Trel::ISearchClientGetIndexStatsFuture> stats;
        Check(future.Query(Trel::IID_ISearchClientGetIndexStatsFuture, &stats), "stats future");
        // This bins is a number and hides the string list parameter of the same name until the
        // block ends.
        uint32_t bins = 0, audio = 0, indexed = 0;
        CheckCode(stats->GetBinCount(&bins), kQelOk, "GetBinCount");
        Check(bins == 1, "one bin");
        const char16_t* bin = nullptr;
        CheckCode(stats->GetBinStats(0, &bin, &audio, &indexed), kQelOk, "GetBinStats");
        Check(SameText16(bin, u"Coast"), "the bin's name");
    }

    // Awaited before the property is read back. The raw XML request further down asks for the same
    // property, so it depends on this step as well.
    CheckCode(client->SetProperty("Colour", "blue", future.Put()), kQelOk, "SetProperty");
    Await(future, "SetProperty future");
    CheckCode(client->GetProperty("Colour", future.Put()), kQelOk, "GetProperty");
    if (Await(future, "GetProperty future")) {
        Ref<Trel::ISearchClientGetPropertyFuture> property;
        Check(future.Query(Trel::IID_ISearchClientGetPropertyFuture, &property), "property");
        uint32_t values = 0;
        CheckCode(property->GetValueCount(&values), kQelOk, "GetValueCount");
        Check(values == 1, "one value");
        Ref<IQelHostString> text;
        CheckCode(property->GetValue(text.Put(), 0), kQelOk, "GetValue");
        Check(HostText(text.Get(), "blue"), "the value");
        CheckCode(property->GetPropertyName(text.Put()), kQelOk, "GetPropertyName");
        Check(HostText(text.Get(), "Colour"), "the property's name");
    }

    // Passes the list that DriveStringList made, which holds the one name "Coast".
    CheckCode(client->SetHostBins(bins, u"studio", future.Put()), kQelOk, "SetHostBins");
    Await(future, "SetHostBins future");
    CheckCode(client->SendAction("GetStats", future.Put()), kQelOk, "SendAction");
    Await(future, "SendAction future");
    CheckCode(client->SendCancel(future.Put()), kQelOk, "SendCancel");
    Await(future, "SendCancel future");

    const char xml[] = "<ZentSearchMessage MessageID=\"4242\" Action=\"GetProperty\">"
                       "<Property>Colour</Property></ZentSearchMessage>";
    // The size leaves out the terminator that the compiler adds to the literal, so only the
    // message itself is sent.
    CheckCode(client->SendXML(xml, sizeof xml - 1, future.Put()), kQelOk, "SendXML");
    if (Await(future, "SendXML future")) {
        Ref<Trel::ISearchClientSendXMLFuture> raw;
        Check(future.Query(Trel::IID_ISearchClientSendXMLFuture, &raw), "SendXML future");
        Ref<IQelHostString> reply;
        CheckCode(raw->TakeReply(reply.Put()), kQelOk, "TakeReply");
        // Starting from null and 0 means that a GetText that fills in nothing makes Contains
        // return false, and the check reports it.
        const char* bytes = nullptr;
        uint32_t length = 0;
        reply->GetText(&bytes, &length);
        Check(Contains(bytes, length, "blue"), "the raw reply");
    }
    Check(client->GetNextRequestId() != 0, "GetNextRequestId");
}

// Needs a client whose Initialize has succeeded. Each call here must be refused by its return
// code.
void DriveRefusals(Trel::ISearchClient* client) {
    Ref<Trel::ISearchFuture> future;
    CheckCode(client->Initialize(future.Put()), kQelAlreadyInitialized, "a second Initialize");
    CheckCode(client->SetLogDirectory(u"C:\\later"), kQelAlreadyInitialized,
              "SetLogDirectory once initialised");
    CheckCode(client->SetHostBins(nullptr, u"studio", future.Put()), kQelInvalidArgument,
              "SetHostBins without a list");
}

// A request after the stop fails at once and hands its error out as host strings made by the
// host's own creator.
void DriveErrorInfo(Trel::ISearchClient* client) {
    Ref<Trel::ISearchFuture> future;
    // The call itself succeeds; the failure travels in the future, so the host has one place to
    // look for the error of a request.
    CheckCode(client->FindMob("late", 1, future.Put()), kQelOk, "FindMob after Shutdown");
    if (!future) {
        return;
    }
    CheckCode(future->WaitFor(kWaitMs), kQelOk, "the late request completes");
    CheckCode(future->GetResultCode(), kQelFailed, "the late request fails");
    Ref<IQelHostString> message, file;
    uint32_t line = 0;
    CheckCode(future->GetErrorInfo(message.Put(), file.Put(), &line), kQelOk, "GetErrorInfo");
    Check(HostText(message.Get(), "The search client is shutting down"), "the error's text");
    Check(line != 0, "the error's line");
    // Cancelling what has already finished is accepted and is not an error.
    CheckCode(future->Cancel(), kQelOk, "Cancel of a completed future");
}

// Follows the client's whole life: factory, settings, Initialize, requests, Shutdown and a late
// request. Every reference taken here sits in a local Ref and is released on return, which has to
// happen before Run asks whether the module can be unloaded.
void DriveClient(const Module& m, Host* host, const wchar_t* project) {
    Ref<IQelSingleton> singleton;
    CheckCode(host->CreateComponentInstance(kSearchClientFactorySingletonComponentId,
                                            IID_IQelSingleton, singleton.PutVoid()),
              kQelOk, "the registered singleton");
    Ref<Trel::ISearchClientFactory> factory;
    CheckCode(host->CreateComponentInstance(kSearchClientFactoryComponentId,
                                            Trel::IID_ISearchClientFactory, factory.PutVoid()),
              kQelOk, "a factory from the registered class factory");
    if (!factory) {
        return;
    }
    Ref<Trel::ISearchClient> client;
    CheckCode(factory->CreateSearchClient(1, client.Put()), kQelOk, "CreateSearchClient");
    if (!client) {
        return;
    }
    DriveSettings(client.Get());
    // Declared after the client, so it is destroyed first and the last future is released before
    // the client is.
    Ref<Trel::ISearchFuture> future;
    CheckCode(client->Initialize(future.Put()), kQelOk, "Initialize");
    if (Await(future, "Initialize future (no application object in this process)")) {
        Ref<Trel::ISearchStringList> bins;
        DriveStringList(m, host, &bins);
        DriveRequests(client.Get(), bins.Get(), project);
        DriveRefusals(client.Get());
    }
    // Runs even when Initialize did not complete, so the client is also stopped after a failed
    // start.
    CheckCode(client->Shutdown(future.Put()), kQelOk, "Shutdown");
    Await(future, "Shutdown future");
    // A stopped client refuses to stop again by its return code, unlike the late FindMob that
    // follows, which reports its failure through a future.
    CheckCode(client->Shutdown(future.Put()), kQelFailed, "a second Shutdown");
    DriveErrorInfo(client.Get());
}

void Run(const wchar_t* modulePath, const wchar_t* project, const wchar_t* otherDll) {
    // The order matters: the other DLL must already be in the process when the module is loaded. A
    // failed load is counted, and the run then ends at the check after the exports.
    if (otherDll && !LoadLibraryW(otherDll)) {
        Check(false, "loading the other DLL first");
    }
    Handle module = LoadLibraryExW(modulePath, nullptr, kLoadWithAlteredSearchPath);
    if (!module) {
        Print("FAILED: LoadLibraryExW, error ");
        PrintHex(GetLastError());
        Print("\n");
        ++g_Failures;
        return;
    }
    const Module m{Entry<QelRegisterPluginFn>(module, kQelRegisterPluginName),
                   Entry<QelRegisterComponentFn>(module, kQelRegisterComponentName),
                   Entry<QelGetClassFactoryFn>(module, kQelGetClassFactoryName),
                   Entry<QelCanUnloadNowFn>(module, kQelCanUnloadNowName),
                   Entry<QelStartupFn>(module, kQelStartupName),
                   Entry<QelShutdownFn>(module, kQelShutdownName)};
    // Covers a missing export as well as the other DLL that did not load. From here on every
    // function pointer in m is known to be non-null.
    if (g_Failures) {
        return;
    }
    Host* host = Make<Host>();
    DriveDescriptions(m, host);
    // The module registers its components with the host during this call, so the count of
    // registrations and DriveClient both have to come after it.
    CheckCode(m.startup(host->Unknown()), kQelOk, "QelStartup");
    Check(host->Registered() == 2, "two registrations");
    DriveClient(m, host, project);
    host->UnregisterAll();
    CheckCode(m.shutdown(host->Unknown()), kQelOk, "QelShutdown");
    // A worker lets go of the future it completed a moment after the host sees it complete.
    QelResult unload = kQelFailed;
    // Asks again only while the answer is not kQelOk, with a pause of one millisecond after each
    // refusal. When the tries run out, the last refusal is what the check below reports.
    for (int i = 0; i < kUnloadTries && unload != kQelOk; ++i) {
        unload = m.canUnloadNow(host->Unknown());
        if (unload != kQelOk) {
            Sleep(1);
        }
    }
    CheckCode(unload, kQelOk, "QelCanUnloadNow");
    // The host is passed to each of the module's exports called above, so it is released only
    // after the last of those calls, and the module is unloaded after that.
    host->Release();
    FreeLibrary(module);
}

} // namespace

// The program's entry point. No C runtime has run before it or waits behind it, so every path ends
// in ExitProcess, which also sets the exit code.
extern "C" void HostMain() {
    wchar_t* words[4] = {};
    const int count = Words(CopyOfCommandLine(), words, 4);
    // The first word is the program itself, so three words mean that MODULE and PROJECT were both
    // given; the fourth is optional and passed on as null when absent.
    if (count < 3) {
        Print("usage: MsvcAbiHost MODULE PROJECT [OTHER_DLL]\n");
        ExitProcess(2);
    }
    Run(words[1], words[2], count > 3 ? words[3] : nullptr);
    Print(g_Failures ? "some checks failed\n" : "every check held\n");
    ExitProcess(g_Failures ? 1 : 0);
}
