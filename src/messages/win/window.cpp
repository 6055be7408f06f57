/*
 * Win32 helpers under the message windows: UTF-8/UTF-16 conversion, fonts, class registration, and
 * a Window base whose objects are tied to their HWND through GWLP_USERDATA. Create passes `this`
 * as the creation parameter. WindowProc stores it at WM_NCCREATE, routes later messages to
 * HandleMessage, and at WM_NCDESTROY detaches the handle and ends the modal loop. RunModal
 * disables the owner and pumps messages until that happens or WM_QUIT arrives, then re-posts the
 * quit for the outer loop.
 */
#include "messages/win/window.h"

#include <set>

#include "messages/win/common_controls.h"

namespace tlx::win {

// Two passes: the first call measures the UTF-16 length, the second fills the buffer. Empty input
// returns early because a zero length cannot be converted.
std::wstring Wide(std::string_view utf8) {
  if (utf8.empty()) return {};
  int n = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  return out;
}

// Same two-pass scheme in the other direction.
std::string Narrow(std::wstring_view wide) {
  if (wide.empty()) return {};
  int n = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n, nullptr,
                        nullptr);
  return out;
}

UniqueFont MakeFont(std::wstring_view face, int height, bool bold, bool italic, bool underline, bool strike,
                    BYTE charset) {
  LOGFONTW lf = {};
  lf.lfHeight = height;
  lf.lfWeight = bold ? FW_BOLD : FW_NORMAL;
  lf.lfItalic = italic;
  lf.lfUnderline = underline;
  lf.lfStrikeOut = strike;
  lf.lfCharSet = charset;
  lf.lfQuality = DEFAULT_QUALITY;
  // At most LF_FACESIZE - 1 characters are copied, so the zeroed LOGFONTW keeps its terminating
  // null.
  face = face.substr(0, LF_FACESIZE - 1);
  face.copy(lf.lfFaceName, face.size());
  return UniqueFont(::CreateFontIndirectW(&lf));
}

LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  // Messages that arrive before WM_NCCREATE find no object here and go to DefWindowProcW.
  Window* self = reinterpret_cast<Window*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
    self = static_cast<Window*>(create->lpCreateParams);
    ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    self->window_.reset(hwnd);
  }
  if (self == nullptr) return ::DefWindowProcW(hwnd, message, wparam, lparam);
  // GWLP_USERDATA is cleared before the last handler runs, so no later message reaches this
  // object.
  if (message == WM_NCDESTROY) {
    ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    LRESULT result = self->HandleMessage(message, wparam, lparam);
    (void)self->window_.release();  // the system destroys it
    // Ends RunModal's loop even when the window is destroyed from elsewhere.
    self->modal_done_ = true;
    return result;
  }
  return self->HandleMessage(message, wparam, lparam);
}

void RegisterWindowClass(const wchar_t* name, HBRUSH background, HICON icon) {
  // The common controls are made ready before the first window, not at start: loading them asks
  // for the screen, which a run that shows nothing never needs (under Wine that starts the desktop
  // process, a fifth of a second).
  static const bool controls_ready = [] {
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
    return Comctl().InitCommonControlsEx(&icc) != FALSE;
  }();
  (void)controls_ready;
  // A name is registered once per process; a later call with the same name but another brush or
  // icon keeps the first registration.
  static std::set<std::wstring> registered;
  if (!registered.insert(name).second) return;
  WNDCLASSEXW wc = {};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = ::GetModuleHandleW(nullptr);
  wc.hCursor = ::LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  wc.hbrBackground = background;
  wc.hIcon = icon;
  wc.lpszClassName = name;
  ::RegisterClassExW(&wc);
}

bool Window::Create(const wchar_t* class_name, const std::wstring& title, DWORD style, DWORD ex_style,
                    RECT bounds, HWND parent_or_owner) {
  // Reset so a Window that is created again runs its modal loop again.
  modal_done_ = false;
  HWND hwnd = ::CreateWindowExW(ex_style, class_name, title.c_str(), style, bounds.left, bounds.top,
                                bounds.right - bounds.left, bounds.bottom - bounds.top, parent_or_owner,
                                nullptr, ::GetModuleHandleW(nullptr), this);
  return hwnd != nullptr;
}

LRESULT Window::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  return Default(message, wparam, lparam);
}

void Window::RunModal(HWND owner) {
  // The owner is disabled only when it was enabled, and re-enabled only in that case.
  const bool disable_owner = owner != nullptr && ::IsWindowEnabled(owner);
  if (disable_owner) ::EnableWindow(owner, FALSE);
  ::ShowWindow(hwnd(), SW_SHOW);
  ::SetForegroundWindow(hwnd());
  MSG msg;
  while (!modal_done_) {
    BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
    // WM_QUIT ends this loop but is posted again so the outer message loop also ends.
    if (got == 0) {
      ::PostQuitMessage(static_cast<int>(msg.wParam));  // leave the quit for the outer loop
      break;
    }
    if (got < 0) break;
    // Key preview and dialog navigation (Tab, default button) apply only to this window and its
    // children.
    const bool ours = hwnd() != nullptr && (msg.hwnd == hwnd() || ::IsChild(hwnd(), msg.hwnd));
    if (ours && (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) && PreviewKey(msg)) continue;
    if (ours && ::IsDialogMessageW(hwnd(), &msg)) continue;
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
  if (disable_owner) ::EnableWindow(owner, TRUE);
  if (hwnd() != nullptr) ::ShowWindow(hwnd(), SW_HIDE);
  if (owner != nullptr) ::SetActiveWindow(owner);
}

HWND CreateChild(HWND parent, const wchar_t* class_name, std::wstring_view text, DWORD style, int id,
                 RECT bounds, HFONT font, DWORD ex_style) {
  std::wstring caption(text);
  HWND child = ::CreateWindowExW(ex_style, class_name, caption.c_str(), WS_CHILD | style, bounds.left,
                                 bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top, parent,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                 ::GetModuleHandleW(nullptr), nullptr);
  if (child != nullptr && font != nullptr) ::SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  return child;
}

bool IsPlainEscape(const MSG& msg) {
  // GetKeyState reports a held key through its high bit, so a negative value means pressed.
  const bool modifiers = ::GetKeyState(VK_SHIFT) < 0 || ::GetKeyState(VK_CONTROL) < 0 || ::GetKeyState(VK_MENU) < 0;
  return msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE && !modifiers;
}

void PumpMessages() {
  MSG msg;
  while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    // As in RunModal, a quit is posted again and pumping stops.
    if (msg.message == WM_QUIT) {
      ::PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
}

HWND ActiveOwner() {
  HWND active = ::GetActiveWindow();
  // A hidden active window is not used as an owner.
  return active != nullptr && ::IsWindowVisible(active) ? active : nullptr;
}

namespace {
std::wstring& TitleSlot() {
  static std::wstring title = L"TlxSetup5_320";
  return title;
}
}  // namespace

const std::wstring& ApplicationTitle() { return TitleSlot(); }
void SetApplicationTitle(std::wstring title) { TitleSlot() = std::move(title); }

RECT CentreOnScreen(int width, int height) {
  const int sw = ::GetSystemMetrics(SM_CXSCREEN);
  const int sh = ::GetSystemMetrics(SM_CYSCREEN);
  // On a 1920×1080 screen a 400×200 window gets left 760 and top 440.
  return Bounds(sw / 2 - width / 2, sh / 2 - height / 2, width, height);
}

}  // namespace tlx::win
