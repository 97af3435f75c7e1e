#include "Implementation/Orm/TrelSearch/Client/ModuleApplication.h"

#include "Implementation/Orm/TrelSearch/Client/LogCategories.h"
#include "Implementation/Orm/TrelSearch/Client/ModulePin.h"

#include <QCoreApplication>

#include <chrono>
#include <clocale>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

namespace TrelImpl {

namespace {

// Making an application object reads no file and waits for nothing; the bound only keeps a
// host thread from waiting for good on a system that never runs the new thread.
constexpr std::chrono::seconds kStartWait{10};
constexpr const char* kNoThreadText =
    "No Qt application object in this process, and the search client could not start the "
    "thread for its own";
constexpr const char* kNotReadyText =
    "No Qt application object in this process, and the search client's own did not become "
    "ready in time";

class OwnApplication {
public:
    OwnApplication() = default;
    OwnApplication(const OwnApplication&) = delete;
    OwnApplication& operator=(const OwnApplication&) = delete;

    // Unloading the module ends the object it made, on the thread that made it.
    ~OwnApplication() {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_End = true;
        }
        m_Changed.notify_all();
        if (m_Thread.joinable()) {
            m_Thread.join();
        }
    }

    const char* Ensure() {
        std::unique_lock<std::mutex> lock(m_Mutex);
        if (m_Ready || QCoreApplication::instance()) {
            return nullptr;
        }
        if (!m_Thread.joinable()) {
            try {
                m_Thread = std::thread([this]() { Run(); });
            } catch (const std::system_error&) {
                return kNoThreadText;
            }
        }
        return m_Changed.wait_for(lock, kStartWait, [this]() { return m_Ready; }) ? nullptr
                                                                                  : kNotReadyText;
    }

private:
    void Run() {
        std::unique_ptr<QCoreApplication> application = Make();
        qCDebug(lcTrelModule,
                "No Qt application object in this process: the search client made its own, on "
                "a thread of its own");
        std::unique_lock<std::mutex> lock(m_Mutex);
        m_Ready = true;
        m_Changed.notify_all();
        m_Changed.wait(lock, [this]() { return m_End; });
        lock.unlock();
        application.reset();
    }

    // Qt sets the C library's locale from the environment when its application object is
    // made; the host's locale is the host's, so it is put back as it was.
    static std::unique_ptr<QCoreApplication> Make() {
        const char* current = std::setlocale(LC_ALL, nullptr);
        const std::string locale = current ? current : "C";
        // Qt's check against set-user-id programs ends the process with a fatal message; it
        // guards a program's own binary, and the module must never end the host it runs in.
        QCoreApplication::setSetuidAllowed(true);
        auto application = std::make_unique<QCoreApplication>(s_Argc, s_Argv);
        std::setlocale(LC_ALL, locale.c_str());
        return application;
    }

    // The object keeps references to these for its whole life.
    static int s_Argc;
    static char s_Name[];
    static char* s_Argv[];

    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    std::thread m_Thread; // started under m_Mutex, joined by the destructor
    bool m_Ready = false; // the module's object exists; guarded by m_Mutex
    bool m_End = false;   // the module is unloading; guarded by m_Mutex
};

int OwnApplication::s_Argc = 1;
char OwnApplication::s_Name[] = "TrelSearchClient";
char* OwnApplication::s_Argv[] = {OwnApplication::s_Name, nullptr};

// Made at the first Initialize, before any worker thread, so that at unload it outlives the
// reaper that waits for those threads. Where the module stays loaded once it has threads, the
// object lives as long as the process.
OwnApplication& TheApplication() {
    static OwnApplication* const pinned = PinModuleForThreads() ? new OwnApplication : nullptr;
    if (pinned) {
        return *pinned;
    }
    static OwnApplication application;
    return application;
}

} // namespace

const char* ModuleApplication::Ensure() {
    return TheApplication().Ensure();
}

} // namespace TrelImpl
