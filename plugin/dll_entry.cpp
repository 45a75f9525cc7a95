// The DLL's own entry point, in place of the C runtime's: the module has
// nothing to set up or tear down, so every notification succeeds.
#include <windows.h>

extern "C" BOOL WINAPI DllEntry(HINSTANCE, DWORD, LPVOID) { return TRUE; }
