// Loads ECHOTEXT.DLL as any client would and calls WriteMessage. Standard output must then hold
// exactly the bytes passed in (test.sh compares them); the verdict is the exit code, with a reason
// on standard error. Exit codes: 0 all good, 1 no DLL, 2 export missing or ordinal mismatch,
// 3 empty string reported failure, 4 text reported failure, 5 a failed write went unreported.
#include <windows.h>

namespace {

using WriteMessageFn = BOOL(WINAPI*)(const char*);

// A line feed, a carriage return, a tab and bytes above 127: none may be translated or dropped.
constexpr char kText[] = "first line\nsecond line\r\n\tthird \x7f\xe9 line\n";

[[noreturn]] void fail(UINT code, const char* why) {
  DWORD unused = 0;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), why, static_cast<DWORD>(lstrlenA(why)), &unused,
            nullptr);
  ExitProcess(code);
}

}  // namespace

extern "C" void start() {
  HMODULE dll = LoadLibraryA("ECHOTEXT.DLL");
  if (dll == nullptr) {
    fail(1, "echocheck: ECHOTEXT.DLL did not load\n");
  }
  FARPROC by_name = GetProcAddress(dll, "WriteMessage");
  FARPROC by_ordinal = GetProcAddress(dll, MAKEINTRESOURCEA(1));
  if (by_name == nullptr || by_ordinal != by_name) {
    fail(2, "echocheck: WriteMessage is not export 1\n");
  }
  // Through a plain function pointer type first: FARPROC's own signature differs.
  auto write_message = reinterpret_cast<WriteMessageFn>(reinterpret_cast<void (*)()>(by_name));

  if (write_message("") == FALSE) {
    fail(3, "echocheck: WriteMessage(\"\") returned 0\n");
  }
  if (write_message(kText) == FALSE) {
    fail(4, "echocheck: WriteMessage(text) returned 0\n");
  }
  // With no standard output the write fails, and only the result and the last error say so.
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  SetStdHandle(STD_OUTPUT_HANDLE, nullptr);
  SetLastError(ERROR_SUCCESS);
  BOOL result = write_message("lost");
  DWORD error = GetLastError();
  SetStdHandle(STD_OUTPUT_HANDLE, out);
  if (result != FALSE || error != ERROR_INVALID_HANDLE) {
    fail(5, "echocheck: a write to no handle did not return 0 with ERROR_INVALID_HANDLE\n");
  }
  ExitProcess(0);
}
