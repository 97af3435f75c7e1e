#pragma once

#include "Platform/TrelPlatformExport.h"

#include <string>

// The core text library: translations of message keys.
class TREL_PLATFORM_EXPORT ZnTextTranslation {
public:
    explicit ZnTextTranslation(std::string text) : m_Text(std::move(text)) {}
    const std::string& Text() const { return m_Text; }

private:
    std::string m_Text;
};

// Reads a translation as zero-terminated UTF-8 text, valid while the ZnText lives.
class TREL_PLATFORM_EXPORT ZnText {
public:
    explicit ZnText(const ZnTextTranslation& translation) : m_Text(translation.Text()) {}
    operator const char*() const { return m_Text.c_str(); }

private:
    std::string m_Text;
};

// The translation of `key` in the current language.
TREL_PLATFORM_EXPORT ZnTextTranslation stx_func(const char* key);
