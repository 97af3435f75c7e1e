#include "StandIns/Services/ProcessLifeline.h"

namespace TrelService {

void ProcessLifeline::End() {
    if (m_Ended) {
        return;
    }
    m_Ended = true;
    Q_EMIT ended();
}

} // namespace TrelService
