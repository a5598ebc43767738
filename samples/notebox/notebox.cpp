// NoteBox: a resizable window whose whole client area is a plain multi-line edit control.
// It uses KERNEL32, USER32 and GDI32 only; there is no runtime library, so start() below is the
// PE entry point and the process always leaves through ExitProcess.
#include <windows.h>

#include "notebox_ids.h"

namespace {

constexpr char kClassName[] = "NOTEBOX32";
constexpr char kEditClass[] = "EDIT";
constexpr char kTitle[] = "NoteBox";
constexpr char kAboutCaption[] = "About NoteBox";
constexpr char kAboutText[] = "This is Win32 example program created with brisk assembler.";
constexpr char kStartupFailed[] = "Startup failed.";

LRESULT CALLBACK main_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// All state is static: nothing runs before start(), so nothing may need a constructor. The
// instance, icon and cursor are only known at start-up.
WNDCLASSA window_class = {
    .style = 0,
    .lpfnWndProc = main_window_proc,
    .cbClsExtra = 0,
    .cbWndExtra = 0,
    .hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1),
    .lpszMenuName = nullptr,
    .lpszClassName = kClassName,
};
MSG loop_message;  // its wParam is the exit code once WM_QUIT arrives
RECT client;
HWND edit;
HFONT font;

// The edit control is placed at the client rectangle's left/top with its right/bottom as the size,
// which is right because a client rectangle always starts at 0,0.
LRESULT on_create(HWND window) {
  GetClientRect(window, &client);
  edit = CreateWindowExA(WS_EX_CLIENTEDGE, kEditClass, nullptr,
                         WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | ES_AUTOHSCROLL |
                             ES_AUTOVSCROLL | ES_MULTILINE,
                         client.left, client.top, client.right, client.bottom, window, nullptr,
                         window_class.hInstance, nullptr);
  if (edit == nullptr) {
    return -1;
  }
  font = CreateFontA(16, 0, 0, 0, FW_DONTCARE, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_RASTER_PRECIS,
                     CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FIXED_PITCH, nullptr);
  if (font == nullptr) {
    return -1;  // window creation fails, and start() reports it
  }
  SendMessageA(edit, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  return 0;
}

// Exit does not destroy the window first: the quit message ends the loop and ExitProcess takes the
// windows down with the process.
void quit() {
  DeleteObject(font);
  PostQuitMessage(0);
}

LRESULT on_command(HWND window, WPARAM wparam, LPARAM lparam) {
  switch (LOWORD(wparam)) {
    case NOTEBOX_CMD_NEW:
      // The text lives only in the control, so clearing it is all that New means.
      return SendMessageA(edit, WM_SETTEXT, 0, 0);
    case NOTEBOX_CMD_ABOUT:
      return MessageBoxA(window, kAboutText, kAboutCaption, MB_OK);
    case NOTEBOX_CMD_EXIT:
      quit();
      return 0;
    default:
      return DefWindowProcA(window, WM_COMMAND, wparam, lparam);
  }
}

LRESULT CALLBACK main_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CREATE:
      return on_create(window);
    case WM_SIZE:
      GetClientRect(window, &client);
      MoveWindow(edit, client.left, client.top, client.right, client.bottom, TRUE);
      return 0;
    case WM_SETFOCUS:
      SetFocus(edit);
      return 0;
    case WM_COMMAND:
      return on_command(window, wparam, lparam);
    case WM_DESTROY:
      quit();
      return 0;
    default:
      return DefWindowProcA(window, message, wparam, lparam);
  }
}

bool create_main_window() {
  HINSTANCE instance = GetModuleHandleA(nullptr);
  window_class.hInstance = instance;
  window_class.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(NOTEBOX_ICON));
  window_class.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  if (RegisterClassA(&window_class) == 0) {
    return false;
  }
  HMENU menu = LoadMenuA(instance, MAKEINTRESOURCEA(NOTEBOX_MENU));
  HWND window = CreateWindowExA(0, kClassName, kTitle, WS_VISIBLE | WS_OVERLAPPEDWINDOW, 144, 128,
                                256, 256, nullptr, menu, instance, nullptr);
  return window != nullptr;
}

}  // namespace

extern "C" void start() {
  if (create_main_window()) {
    for (;;) {
      BOOL got = GetMessageA(&loop_message, nullptr, 0, 0);
      if (got == 0) {
        break;
      }
      if (got == -1) {
        continue;  // a failed fetch leaves nothing to dispatch; wait for the next message
      }
      TranslateMessage(&loop_message);
      DispatchMessageA(&loop_message);
    }
  } else {
    MessageBoxA(nullptr, kStartupFailed, nullptr, MB_ICONERROR);
  }
  // After a failed start-up no quit message has arrived, so this is 0.
  ExitProcess(static_cast<UINT>(loop_message.wParam));
}
