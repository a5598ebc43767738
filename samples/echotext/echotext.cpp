// ECHOTEXT.DLL: writes zero-terminated byte strings to the process's standard output, byte for
// byte. Built without a runtime library; the only import is KERNEL32.
#include <windows.h>

namespace {

// WriteFile insists on somewhere to store the count it wrote; nobody reads it.
DWORD written;

}  // namespace

// The loader's notifications need no work here: no runtime to start, no per-thread state.
extern "C" BOOL WINAPI dll_entry(HINSTANCE, DWORD, LPVOID) {
  return TRUE;
}

// Writes the bytes of `text` before its terminating zero, adding nothing (no newline). Returns
// WriteFile's result unchanged: non-zero on success, 0 on failure with the reason in GetLastError.
// An empty string still makes one WriteFile call, with a count of 0.
extern "C" BOOL WINAPI WriteMessage(const char* text) {
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD count = 0;
  while (text[count] != '\0') {
    ++count;
  }
  return WriteFile(out, text, count, &written, nullptr);
}
