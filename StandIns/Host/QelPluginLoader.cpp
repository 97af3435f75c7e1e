/*
 * Loads a module, has it describe itself, starts it, and later unmaps it once the module agrees.
 * Load() sets up the entry table, then the host and registrar, then the descriptions, because the
 * later steps call through the earlier ones; a failed description or start-up is taken down
 * through Unload(). Unload() gives up the loader's own references, shuts the module down and polls
 * it. A refusal keeps the library, host and entry table, so Unload() can be called again.
 */
#include "StandIns/Host/QelPluginLoader.h"

#include "StandIns/Host/CQelHostUnknown.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QLibrary>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>
#include <QtGlobal>

#include <algorithm>
#include <atomic>

namespace {

// More components than this in one description is taken as a broken module, not a plan.
constexpr uint32_t kMaxComponents = 64;
constexpr unsigned long kFirstRetryPauseMs = 1;
constexpr unsigned long kLastRetryPauseMs = 200;

// Gives eight upper-case digits after a lower-case "0x": a code of 10 becomes "0x0000000A". The
// padding is applied to the digits before the prefix goes on.
QString HexCode(QelResult code) {
    return QStringLiteral("0x") + QString::number(static_cast<uint32_t>(code), 16)
                                      .toUpper()
                                      .rightJustified(8, QLatin1Char('0'));
}

// Holds back what the module logs on this thread while it is asked whether it can unload, so
// that a refusal which the next try overturns (a worker letting go of a future it has just
// completed) leaves no trace; the last refusal's lines are written when the module stays
// loaded. Lines from other threads pass straight through.
class HeldModuleLog {
public:
    // QMessageLogContext only carries raw pointers, so a line kept beyond the handler call needs
    // its own copies of the file, function and category.
    struct Line {
        QtMsgType type;
        QByteArray file;
        int line;
        QByteArray function;
        QByteArray category;
        QString text;
    };

    // The mutex is taken before the handler is swapped and held for the object's whole life, so a
    // second loader waits here instead of saving this handler as its "previous" one.
    HeldModuleLog() : m_Lock(&s_Mutex) {
        s_Previous.store(qInstallMessageHandler(&HeldModuleLog::Handle));
    }
    // The old handler is back before m_Lock, destroyed after this body, lets the next loader in.
    ~HeldModuleLog() { qInstallMessageHandler(s_Previous.load()); }
    Q_DISABLE_COPY(HeldModuleLog)

    template <class Question> QelResult Ask(Question question) {
        // Lines of the refusal before are dropped here, so WriteHeld() has just those of the
        // latest question.
        m_Held.clear();
        t_Holding = &m_Held;
        const QelResult answer = question();
        t_Holding = nullptr;
        return answer;
    }

    void WriteHeld() {
        for (const Line& held : m_Held) {
            const QMessageLogContext context(held.file.constData(), held.line,
                                             held.function.constData(), held.category.constData());
            s_Previous.load()(held.type, context, held.text);
        }
        m_Held.clear();
    }

private:
    static void Handle(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        // The pointer is thread-local and set only during Ask(), which is how lines from other
        // threads are told apart.
        if (t_Holding) {
            t_Holding->append(Line{type, QByteArray(context.file), context.line,
                                   QByteArray(context.function), QByteArray(context.category),
                                   text});
            return;
        }
        s_Previous.load()(type, context, text);
    }

    // One loader at a time swaps the process's message handler.
    static inline QMutex s_Mutex;
    // Atomic because Handle() reads it on whichever thread logs, without taking s_Mutex.
    static inline std::atomic<QtMessageHandler> s_Previous{nullptr};
    static inline thread_local QList<Line>* t_Holding = nullptr;

    QMutexLocker m_Lock;
    QList<Line> m_Held;
};

// The cast cannot check the signature, so the name and the type of the entry passed in must belong
// together.
template <class Fn> bool Resolve(QLibrary& library, const char* name, Fn* entry) {
    *entry = reinterpret_cast<Fn>(library.resolve(name));
    return *entry != nullptr;
}

} // namespace

QelPluginLoader::QelPluginLoader() = default;

QelPluginLoader::~QelPluginLoader() {
    // A grace of 0 asks the module once and does not wait. If it refuses, destroying the QLibrary
    // object does not unmap the module.
    Unload(0);
}

QelResult QelPluginLoader::Load(const QString& path) {
    if (IsLoaded()) {
        return Fail(kQelFailed, QStringLiteral("a module is already loaded"));
    }
    m_Error.clear();
    m_Library = std::make_unique<QLibrary>(path);
    if (!m_Library->load()) {
        // The text is fetched first because the QLibrary that holds it is about to be deleted.
        const QString reason = m_Library->errorString();
        m_Library.reset();
        return Fail(kQelFailed, reason);
    }
    if (!ResolveEntryPoints()) {
        const QString reason =
            QStringLiteral("%1 does not export the six entry points").arg(m_Library->fileName());
        m_Library->unload();
        m_Library.reset();
        // Resolving stops at the first missing name, so earlier pointers may be set already and
        // must not outlast the module.
        m_Entry = {};
        return Fail(kQelFailed, reason);
    }
    m_Host = QelRef<IQelUnknown>::Adopt(CQelHostUnknown::New());
    m_Registrar = m_Host.query<IQelComponentRegistrar>(IID_IQelComponentRegistrar);
    QelResult result = Describe();
    if (QelSucceeded(result)) {
        result = m_Entry.startup(m_Host.get());
        if (QelFailed(result)) {
            m_Error = QStringLiteral("QelStartup failed with %1").arg(HexCode(result));
        }
    }
    if (QelFailed(result)) {
        // Unload() writes its own message into m_Error when the module refuses, so the first cause
        // is saved and put back by Fail().
        const QString reason = m_Error;
        Unload();
        return Fail(result, reason);
    }
    return kQelOk;
}

bool QelPluginLoader::IsLoaded() const {
    // The pointer itself is the loaded flag, so each failure path that gives up the library must
    // also reset it.
    return m_Library != nullptr;
}

QString QelPluginLoader::ErrorString() const {
    return m_Error;
}

QString QelPluginLoader::FileName() const {
    return m_Library ? m_Library->fileName() : QString();
}

IQelComponentDescription* QelPluginLoader::ComponentDescription(uint32_t index) const {
    return index < m_Components.size() ? m_Components[index].get() : nullptr;
}

QelResult QelPluginLoader::CreateComponentInstance(const QelUID& componentId, const QelUID& iid,
                                                   void** out) {
    // The registrar is null before a load and after a completed unload.
    if (!m_Registrar) {
        return kQelFailed;
    }
    return m_Registrar->CreateComponentInstance(componentId, iid, out);
}

QelResult QelPluginLoader::GetClassFactory(const QelUID& classId, const QelUID& iid, void** out) {
    if (!IsLoaded()) {
        return kQelFailed;
    }
    return m_Entry.getClassFactory(m_Host.get(), classId, iid, out);
}

QelResult QelPluginLoader::CanUnloadNow() {
    if (!IsLoaded()) {
        return kQelOk;
    }
    return m_Entry.canUnloadNow(m_Host.get());
}

QelResult QelPluginLoader::Unload(int graceMs) {
    if (!IsLoaded()) {
        return kQelOk;
    }
    // References the loader still holds could count as live components, so they go before the
    // module is asked.
    DropHostObjects();
    m_Entry.shutdown(m_Host.get());
    const QelResult canUnload = WaitUntilUnloadable(graceMs);
    if (canUnload != kQelOk) {
        m_Error = QStringLiteral("the module still has live components (QelCanUnloadNow %1)")
                      .arg(HexCode(canUnload));
        return canUnload;
    }
    // The host is kept until now because shutdown and canUnloadNow take it as an argument. The
    // entry table is emptied before the code it points to can be unmapped.
    m_Registrar.reset();
    m_Host.reset();
    m_Entry = {};
    // Another loader of the same file keeps it mapped; this one has let go either way.
    m_Library->unload();
    m_Library.reset();
    return kQelOk;
}

// The module offers no notice when its last component goes, so it is asked again after
// growing pauses.
QelResult QelPluginLoader::WaitUntilUnloadable(int graceMs) {
    QDeadlineTimer deadline(graceMs);
    unsigned long pauseMs = kFirstRetryPauseMs;
    HeldModuleLog log;
    auto ask = [this] { return m_Entry.canUnloadNow(m_Host.get()); };
    QelResult answer = log.Ask(ask);
    // Only kQelOk itself ends the wait early; another success code is still a refusal. The module
    // is asked at least once, even with no grace left.
    while (answer != kQelOk && !deadline.hasExpired()) {
        // Pauses run 1, 2, 4 up to 128 ms and then 200 ms. With a grace of 1000 ms, eight pauses
        // take 255 and three more 600, so the last is cut to about 145. The floor of 1 ms keeps
        // the loop from spinning.
        QThread::msleep(std::min<unsigned long>(
            pauseMs, static_cast<unsigned long>(std::max<qint64>(1, deadline.remainingTime()))));
        pauseMs = std::min(pauseMs * 2, kLastRetryPauseMs);
        answer = log.Ask(ask);
    }
    if (answer != kQelOk) {
        log.WriteHeld();
    }
    return answer;
}

QelResult QelPluginLoader::Fail(QelResult code, const QString& message) {
    m_Error = message;
    return code;
}

bool QelPluginLoader::ResolveEntryPoints() {
    QLibrary& library = *m_Library;
    return Resolve(library, kQelRegisterPluginName, &m_Entry.registerPlugin) &&
           Resolve(library, kQelRegisterComponentName, &m_Entry.registerComponent) &&
           Resolve(library, kQelGetClassFactoryName, &m_Entry.getClassFactory) &&
           Resolve(library, kQelCanUnloadNowName, &m_Entry.canUnloadNow) &&
           Resolve(library, kQelStartupName, &m_Entry.startup) &&
           Resolve(library, kQelShutdownName, &m_Entry.shutdown);
}

// The plug-in description's third number is the number of components to ask for.
QelResult QelPluginLoader::Describe() {
    QelRef<IQelPluginDescription> plugin;
    QelResult result = m_Entry.registerPlugin(m_Host.get(), plugin.put());
    // Success without an object is also a failure, reported as kQelNullPointer so that the caller
    // sees a failing code.
    if (QelFailed(result) || !plugin) {
        m_Error = QStringLiteral("QelRegisterPlugin failed with %1").arg(HexCode(result));
        return QelFailed(result) ? result : kQelNullPointer;
    }
    uint32_t componentCount = 0;
    // The null arguments are fields not wanted here.
    result = plugin->GetPluginDefinition(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                         &componentCount, nullptr);
    if (QelFailed(result)) {
        m_Error = QStringLiteral("the plug-in did not define itself");
        return result;
    }
    m_Plugin = plugin;
    // The cap bounds the loop whatever the module reports: a count of 100 asks for indexes 0 to
    // 63.
    for (uint32_t index = 0; index < std::min(componentCount, kMaxComponents); ++index) {
        QelRef<IQelComponentDescription> component;
        result = m_Entry.registerComponent(m_Host.get(), index, component.put());
        if (QelFailed(result) || !component) {
            m_Error = QStringLiteral("QelRegisterComponent(%1) failed with %2")
                          .arg(index)
                          .arg(HexCode(result));
            // Components gathered so far stay in m_Components until Load() calls Unload().
            return QelFailed(result) ? result : kQelNullPointer;
        }
        m_Components.push_back(component);
    }
    return kQelOk;
}

void QelPluginLoader::DropHostObjects() {
    if (m_Registrar) {
        m_Registrar->UnregisterAll();
    }
    m_Components.clear();
    m_Plugin.reset();
}
