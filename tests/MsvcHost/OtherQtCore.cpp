// A DLL that takes the name of Qt's core library (Qt5Core.dll) and holds none of it: what a host
// with a Qt of its own has loaded before it loads the module.
extern "C" __declspec(dllexport) int OtherQtCoreVersion() {
    return 5;
}
