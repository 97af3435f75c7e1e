// Loads the module that the embedded build made, prints its name and the number of its
// components, and unloads it.

#include "Qel/TrelSearchClientComponents.h"
#include "StandIns/Host/QelPluginLoader.h"

#include <QCoreApplication>
#include <QString>

#include <cstdio>

// Returns 1 as soon as a step fails and 0 only after the module has unloaded, so a caller can rely
// on the exit code.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QelPluginLoader loader;
    const QString module = QString::fromUtf8(TREL_MODULE);
    if (QelFailed(loader.Load(module))) {
        std::fprintf(stderr, "cannot load %s: %s\n", qPrintable(module),
                     qPrintable(loader.ErrorString()));
        return 1;
    }
    QelUID pluginId{}, vendorId{};
    uint32_t first = 0, second = 0, third = 0, fourth = 0;
    const char16_t* name = nullptr;
    const char16_t* vendorName = nullptr;
    // The id is compared only if the call succeeded, since the || stops at the first failure. A
    // module with another plug-in id is rejected like one without a definition.
    if (QelFailed(loader.PluginDescription()->GetPluginDefinition(
            &pluginId, &first, &second, &name, &vendorId, &vendorName, &third, &fourth)) ||
        pluginId != kTrelSearchPluginId) {
        std::fprintf(stderr, "the module did not describe itself\n");
        return 1;
    }
    // The name is a pointer to text that this program does not own, so it is printed before the
    // module is unloaded.
    std::printf("plugin: %s\n", qPrintable(QString::fromUtf16(name)));
    std::printf("components: %u\n", loader.ComponentCount());
    if (QelFailed(loader.Unload())) {
        std::fprintf(stderr, "the module cannot unload: %s\n", qPrintable(loader.ErrorString()));
        return 1;
    }
    std::printf("unloaded\n");
    return 0;
}
