#pragma once

#include "Platform/Togl.h"

#include <QtGlobal>

namespace TrelTest {

// The toggle that lets the credentials reach the service.
constexpr const char* kSpeechToTextToggle = "/Ednor/EnableZentMLSpeechToText";

// Switches a feature toggle on for the length of a scope.
class ToggleOn {
public:
    explicit ToggleOn(const char* path) : m_Path(path) { Togl_SetToggle(m_Path, true); }
    ~ToggleOn() { Togl_SetToggle(m_Path, false); }
    Q_DISABLE_COPY(ToggleOn)

private:
    const char* m_Path;
};

} // namespace TrelTest
