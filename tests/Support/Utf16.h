#pragma once

#include <QString>

namespace TrelTest {

// The text as the plug-in's interfaces take it: UTF-16, held by `text`, so valid while it lives.
inline const char16_t* Utf16(const QString& text) {
    return reinterpret_cast<const char16_t*>(text.utf16());
}

} // namespace TrelTest
