// Loads a module the way the README tells a Windows host to, from a program that lives in a
// folder of its own: LoadLibraryExW with LOAD_WITH_ALTERED_SEARCH_PATH on the module's full
// path, then the six entry points. Linked statically and only against kernel32, so nothing
// beside this program can stand in for what the module's own folder must provide.
//
//   LoadInstalledModule <full path of TrelSearchClient.dll>   exit 0 when all of it works

#include <windows.h>

#include <cstdio>

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: LoadInstalledModule MODULE\n");
        return 2;
    }
    HMODULE module = LoadLibraryExW(argv[1], nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!module) {
        std::fprintf(stderr, "LoadLibraryExW failed with error %lu\n", GetLastError());
        return 1;
    }
    const char* const entryPoints[] = {"QelRegisterPlugin",  "QelRegisterComponent",
                                       "QelGetClassFactory", "QelCanUnloadNow",
                                       "QelStartup",         "QelShutdown"};
    int missing = 0;
    for (const char* name : entryPoints) {
        if (!GetProcAddress(module, name)) {
            std::fprintf(stderr, "no entry point %s\n", name);
            ++missing;
        }
    }
    FreeLibrary(module);
    return missing == 0 ? 0 : 1;
}
