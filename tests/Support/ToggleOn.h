#pragma once

#include "Platform/Togl.h"

namespace TrelTest {

// The toggle that lets the credentials reach the service.
constexpr const char* kSpeechToTextToggle = "/Ednor/EnableZentMLSpeechToText";

// Switches a feature toggle on for the length of a scope.
class ToggleOn {
public:
    explicit ToggleOn(const char* path) : m_Path(path) { Togl_SetToggle(m_Path, true); }
    ~ToggleOn() { Togl_SetToggle(m_Path, false); }
    ToggleOn(const ToggleOn&) = delete;
    ToggleOn& operator=(const ToggleOn&) = delete;

private:
    const char* m_Path;
};

} // namespace TrelTest
