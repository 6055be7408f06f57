#include "app/win/flist_err.h"

#include <algorithm>

namespace tlx::appwin {
namespace {

constexpr int kDesignWidth = 330;
constexpr int kHeight = 211;
constexpr int kListMargin = 23;  // the window's width less the list's

enum : int { kIdLsFl = 100, kIdButton1 };

// The widest of `lines` in the form's font, in pixels.
int WidestLine(const std::vector<std::string>& lines) {
  HDC dc = ::GetDC(nullptr);
  const HGDIOBJ old = ::SelectObject(dc, FormFont());
  int widest = 0;
  for (const std::string& line : lines) {
    const std::wstring text = win::Wide(line);
    SIZE size{};
    if (::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size)) widest = std::max<int>(widest, size.cx);
  }
  ::SelectObject(dc, old);
  ::ReleaseDC(nullptr, dc);
  return widest;
}

// The designed width, or wider so that every line shows whole, as far as the screen allows.
int WidthFor(int widest) {
  const int screen = ::GetSystemMetrics(SM_CXSCREEN);
  return std::clamp(widest + kListMargin + 12, kDesignWidth, std::max(kDesignWidth, screen - 40));
}

}  // namespace

TFListErr::TFListErr(HWND owner, const std::vector<std::string>& lines)
    : TFListErr(owner, lines, WidestLine(lines)) {}

TFListErr::TFListErr(HWND owner, const std::vector<std::string>& lines, int widest)
    : Form(L"TFListErr", WidthFor(widest), kHeight, owner) {
  const int width = WidthFor(widest);
  // Two lines where the face is wider than the designed one.
  AddLabel("Перечень ошибок при проверке инсталляционных файлов", win::Bounds(12, 5, width - 24, 28), nullptr, SS_CENTER);
  // A line wider than the screen allows scrolls sideways.
  HWND ls_fl = win::CreateChild(hwnd(), L"LISTBOX", L"",
                                WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | WS_HSCROLL | LBS_NOINTEGRALHEIGHT, kIdLsFl,
                                win::Bounds(12, 34, width - kListMargin, 123), FormFont(), WS_EX_CLIENTEDGE);
  ::SendMessageW(ls_fl, LB_SETHORIZONTALEXTENT, widest + 8, 0);
  for (const std::string& line : lines) {
    std::wstring text = win::Wide(line);
    ::SendMessageW(ls_fl, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
  }
  if (!lines.empty()) ::SendMessageW(ls_fl, LB_SETCURSEL, 0, 0);
  AddLine(win::Bounds(8, 163, width - 16, 2));
  AddButton("Выход", kIdButton1, win::Bounds((width - 100) / 2, 172, 100, 28));
}

void TFListErr::OnCommand(int id, int code, HWND) {
  if (id == kIdButton1 && code == BN_CLICKED) Close(EModalResult::mr_Cancel);
}

}  // namespace tlx::appwin
