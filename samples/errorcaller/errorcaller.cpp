// errorcaller: clears this thread's last-error code and asks FAULTBOX.DLL to show it. The loader
// refuses to start the program when FAULTBOX.DLL or its export is missing.
#include <windows.h>

// Shows the calling thread's last system error, owned by `owner` (may be null). Its result means
// nothing to this program.
extern "C" __declspec(dllimport) int WINAPI ShowLastError(HWND owner);

extern "C" void start() {
  SetLastError(ERROR_SUCCESS);
  ShowLastError(nullptr);
  ExitProcess(0);
}
