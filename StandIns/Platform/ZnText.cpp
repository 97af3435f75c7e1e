#include "Platform/ZnText.h"

#include <map>
#include <string>

// English is the only language of the stand-in text library; keys without an entry translate
// to themselves.
ZnTextTranslation stx_func(const char* key) {
    static const std::map<std::string, std::string> kEnglish = {
        {"Failed to start server", "Failed to start server"},
    };
    if (!key) {
        return ZnTextTranslation(std::string());
    }
    const auto found = kEnglish.find(key);
    return ZnTextTranslation(found != kEnglish.end() ? found->second : std::string(key));
}
