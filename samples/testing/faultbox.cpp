// TEST DOUBLE for FAULTBOX.DLL, which is not part of this repository. It provides the one export
// errorcaller needs and does the least that export promises: show the calling thread's last error
// in a message box. The code is in the caption as well, so that a test can find the box by name.
#include <windows.h>

extern "C" BOOL WINAPI dll_entry(HINSTANCE, DWORD, LPVOID) {
  return TRUE;
}

// Shows the calling thread's last-error code and its system text, owned by `owner` (may be null).
// Returns MessageBoxA's result.
extern "C" __declspec(dllexport) int WINAPI ShowLastError(HWND owner) {
  // Read first: any call below may change it.
  DWORD code = GetLastError();
  char text[512];
  if (FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                     text, sizeof text, nullptr) == 0) {
    text[0] = '\0';
  }
  char caption[64];
  wsprintfA(caption, "FAULTBOX: last error %lu", code);
  return MessageBoxA(owner, text, caption, MB_OK | MB_ICONINFORMATION);
}
