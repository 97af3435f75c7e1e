#include "Implementation/Orm/TrelSearch/Client/SearchClientTimings.h"

#include <QMutex>
#include <QMutexLocker>

namespace TrelImpl {

namespace {

QMutex g_TimingsMutex;
SearchClientTimings g_Timings; // guarded by g_TimingsMutex

} // namespace

SearchClientTimings GetSearchClientTimings() {
    QMutexLocker lock(&g_TimingsMutex);
    return g_Timings;
}

void SetSearchClientTimings(const SearchClientTimings& timings) {
    QMutexLocker lock(&g_TimingsMutex);
    g_Timings = timings;
}

} // namespace TrelImpl
