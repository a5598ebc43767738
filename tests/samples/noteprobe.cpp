// Reports what a running NoteBox window holds, for test.sh to compare. With the argument --resize
// it first sizes the window to 400 x 300 as a user's drag would (no window manager runs under the
// test X server, so X-level resizes never reach the window). Output:
//   text=<length>:<text>      the edit control's text, read through WM_GETTEXT
//   client=<width>x<height>   the main window's client area
//   edit=<x>,<y>,<width>x<height>  the edit control's rectangle in client coordinates
//   about=<text>              the About box's text, only while that box is shown
// Exits with 1 when there is no NoteBox window or its edit control does not answer.
#include <windows.h>

namespace {

void print(const char* text, int length) {
  DWORD unused = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text, static_cast<DWORD>(length), &unused, nullptr);
}

void print(const char* text) {
  print(text, lstrlenA(text));
}

// Bounded, so that a hung NoteBox fails the probe instead of stalling it.
bool ask(HWND window, UINT message, WPARAM wparam, LPARAM lparam, DWORD_PTR* result) {
  return SendMessageTimeoutA(window, message, wparam, lparam, SMTO_ABORTIFHUNG, 2000, result) != 0;
}

bool wants_resize() {
  constexpr char kOption[] = "--resize";
  for (const char* at = GetCommandLineA(); *at != '\0'; ++at) {
    int matched = 0;
    while (kOption[matched] != '\0' && at[matched] == kOption[matched]) {
      ++matched;
    }
    if (kOption[matched] == '\0') {
      return true;
    }
  }
  return false;
}

}  // namespace

extern "C" void start() {
  HWND main = FindWindowA("NOTEBOX32", "NoteBox");
  HWND edit = main == nullptr ? nullptr : FindWindowExA(main, nullptr, "EDIT", nullptr);
  char text[256];
  DWORD_PTR copied = 0;
  if (edit == nullptr ||
      !ask(edit, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text), &copied)) {
    print("noteprobe: no NoteBox edit control\n");
    ExitProcess(1);
  }
  if (wants_resize() &&
      SetWindowPos(main, nullptr, 0, 0, 400, 300, SWP_NOMOVE | SWP_NOZORDER) == 0) {
    print("noteprobe: resize failed\n");
    ExitProcess(1);
  }
  RECT client;
  GetClientRect(main, &client);
  RECT placed;
  GetWindowRect(edit, &placed);
  MapWindowPoints(HWND_DESKTOP, main, reinterpret_cast<POINT*>(&placed), 2);

  char line[400];
  print(line, wsprintfA(line, "text=%d:", static_cast<int>(copied)));
  print(text, static_cast<int>(copied));
  print(line, wsprintfA(line, "\nclient=%ldx%ld\nedit=%ld,%ld,%ldx%ld\n",
                        client.right - client.left, client.bottom - client.top, placed.left,
                        placed.top, placed.right - placed.left, placed.bottom - placed.top));
  HWND about = FindWindowA(nullptr, "About NoteBox");
  if (about != nullptr && IsWindowVisible(about)) {
    // A message box keeps its text in the static control with the reserved id 0xFFFF.
    char about_text[128];
    int length = GetWindowTextA(GetDlgItem(about, 0xFFFF), about_text, sizeof about_text);
    print("about=");
    print(about_text, length);
    print("\n");
  }
  ExitProcess(0);
}
