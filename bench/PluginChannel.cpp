/*
 * Keeps one future per slot, filled by Issue and emptied by Await, so a slot must be awaited
 * before it is issued again.
 */
#include "bench/PluginChannel.h"

void PluginChannel::Issue(int slot) {
    QelRef<Trel::ISearchFuture>& future = m_Slots[static_cast<size_t>(slot)];
    if (m_Client->GetIndexStats(false, future.put()) != kQelOk) {
        NoteFailure();
    }
}

void PluginChannel::Await(int slot) {
    QelRef<Trel::ISearchFuture>& future = m_Slots[static_cast<size_t>(slot)];
    if (!future || future->Wait() != kQelOk || future->GetResultCode() != kQelOk) {
        NoteFailure();
    }
    future.reset();
}
