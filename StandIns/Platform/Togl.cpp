#include "Platform/Togl.h"

#include <QByteArray>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>

#include <atomic>

// Feature toggles kept in memory for the process. A host switches them on before it creates
// search clients; unknown toggles read false.
namespace {

std::atomic<bool> g_Initialized{false};

QMutex& ToggleMutex() {
    static QMutex mutex;
    return mutex;
}

QSet<QByteArray>& OnToggles() {
    static QSet<QByteArray> toggles;
    return toggles;
}

} // namespace

extern "C" {

bool Togl_IsInitialized() {
    return g_Initialized.load();
}

bool Togl_GetToggle(const char* path) {
    if (!path) {
        return false;
    }
    QMutexLocker lock(&ToggleMutex());
    return OnToggles().contains(QByteArray(path));
}

void Togl_Initialize() {
    g_Initialized.store(true);
}

void Togl_SetToggle(const char* path, bool on) {
    if (!path) {
        return;
    }
    QMutexLocker lock(&ToggleMutex());
    if (on) {
        OnToggles().insert(QByteArray(path));
    } else {
        OnToggles().remove(QByteArray(path));
    }
}
}
