#include "bench/DirectChannel.h"

void DirectChannel::Await(int slot) {
    std::shared_ptr<DirectRequest>& request = m_Slots[static_cast<size_t>(slot)];
    request->Wait();
    if (m_CheckAction && !request->Reply().CompletedWithBins()) {
        NoteFailure();
    }
    request.reset();
}
