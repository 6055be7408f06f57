/*
 * Builds and runs the modal message window. ShowModal takes the screen's form scale if it is
 * pending and measures the real window frame. It builds a DialogModel from the request, scales it
 * and lays it out with a DC-based measurer, creates the window and its child controls, and runs a
 * modal loop until Finish stores the answer. The model decides captions, visibility, layout and
 * what each click means. The window only paints the model's placed text lines and turns commands,
 * Escape and closing into model calls. A timer keeps the window topmost and is paused while the
 * protocol viewer or a plain box is open.
 */
#include "messages/win/message_dialog.h"

#include <memory>

#include "config/config_record.h"
#include "messages/scale_form.h"
#include "messages/win/common_controls.h"
#include "messages/win/pictures.h"
#include "platform/fs.h"

namespace tlx::win {
namespace {

using messages::DlgControl;

constexpr wchar_t kClassName[] = L"TDMessages";
constexpr UINT_PTR kTopTimer = 1;

// A function-local static; it stays empty until SetProtocolViewer, and with no viewer set a view
// request that should open it does nothing.
ProtocolViewer& ViewerSlot() {
  static ProtocolViewer viewer;
  return viewer;
}

// Maps the model's four buttons and check box to child ids; any other control gives 0.
int IdOf(DlgControl c) {
  switch (c) {
    case DlgControl::btYes: return kIdYes;
    case DlgControl::btWatchExit: return kIdWatchExit;
    case DlgControl::btNoWatch: return kIdNoWatch;
    case DlgControl::Ask: return kIdAsk;
    default: return 0;
  }
}

RECT ToRect(const messages::DlgRect& r) { return Bounds(r.left, r.top, r.width, r.height); }

// Any interface language other than 0 is treated as Russian.
bool InterfaceRussian() { return config::Config().InterfaceLanguage() != 0; }

// Set by UseScreenFormScale: the screen is asked when the first message window is made, so that a
// run that shows none never touches the screen (on Windows that costs nothing; under Wine it starts
// the desktop process, a fifth of a second).
bool& ScaleFromScreenPending() {
  // Starts false, so a run that never calls UseScreenFormScale keeps whatever form scale is
  // already current.
  static bool pending = false;
  return pending;
}

// The flag is cleared before the screen is asked, so the screen's pixels per inch are read once
// per process however many windows follow.
void TakeScaleFromScreenIfPending() {
  if (!ScaleFromScreenPending()) return;
  ScaleFromScreenPending() = false;
  HDC screen = ::GetDC(nullptr);
  const int ppi = ::GetDeviceCaps(screen, LOGPIXELSY);
  ::ReleaseDC(nullptr, screen);
  messages::CurrentFormScale() = messages::ScreenFormScale(ppi);
}

}  // namespace

void SetProtocolViewer(ProtocolViewer viewer) { ViewerSlot() = std::move(viewer); }

void UseScreenFormScale() { ScaleFromScreenPending() = true; }

void PlainMessageBox(HWND owner, const std::string& text) {
  ::MessageBoxW(owner, Wide(text).c_str(), ApplicationTitle().c_str(), MB_OK);
}

TDMessages::TDMessages(messages::MessageRequest request) : request_(std::move(request)) {}

messages::MessageAnswer TDMessages::ShowModal(HWND owner) {
  TakeScaleFromScreenIfPending();
  RegisterWindowClass(kClassName);
  pictures_ = MakeMessagePictures();
  HDC screen = ::GetDC(nullptr);
  measure_dc_ = UniqueMemoryDc(::CreateCompatibleDC(screen));
  const int screen_ppi = ::GetDeviceCaps(screen, LOGPIXELSY);
  ::ReleaseDC(nullptr, screen);

  // The frame of a tool window with a caption decides how much of the window the client gets.
  const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
  const DWORD ex_style = WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_CONTROLPARENT;
  // A client of the dialog's nominal size is grown by AdjustWindowRectEx; the difference is what
  // the frame adds. If the adjusted rectangle is 6 pixels wider and 25 taller than the client,
  // dlg_frame is {6, 25}.
  RECT frame{0, 0, messages::kDialogClientWidth, messages::kDialogClientHeight};
  ::AdjustWindowRectEx(&frame, style, FALSE, ex_style);
  messages::DlgFrame dlg_frame{(frame.right - frame.left) - messages::kDialogClientWidth,
                               (frame.bottom - frame.top) - messages::kDialogClientHeight};
  dialog_.emplace(messages::DialogModel::FromRequest(request_, messages::InterfaceLang(), dlg_frame));
  messages::DialogModel& model = *dialog_;
  const messages::FormScale& scale = messages::CurrentFormScale();
  // Scaling happens before the font is made and the layout is prepared, since both use the scaled
  // font height.
  if (scale.scale_on_create) model.Scale(scale, screen_ppi);
  const std::wstring face = Wide(model.font_name());
  font_ = MakeFont(face, model.font_height(), false, false, false, false, RUSSIAN_CHARSET);
  measurer_ = std::make_unique<DcMeasurer>(measure_dc_.get(), face, model.font_height());
  // Layout needs the measurer, which needs the font face and height, so this order is required.
  model.Prepare(*measurer_, InterfaceRussian());
  background_ = UniqueBrush(::CreateSolidBrush(model.background()));

  RECT bounds = CentreOnScreen(model.window_width(), model.window_height());
  // If the window cannot be created, the Escape answer is returned without showing anything.
  if (!Create(kClassName, Wide(model.title()), style, ex_style, bounds, owner)) return model.Escape();
  CreateControls();
  // The answer defaults to Escape, so a window destroyed without Finish still reports an answer.
  answer_ = model.Escape();
  ::SetTimer(hwnd(), kTopTimer, messages::kTimerIntervalMs, nullptr);
  RunModal(owner);
  // hwnd() is null when the window was already destroyed during the loop, since WM_NCDESTROY
  // releases the handle.
  if (hwnd() != nullptr) {
    ::KillTimer(hwnd(), kTopTimer);
    ::DestroyWindow(hwnd());
  }
  return answer_;
}

// All three buttons are created even when hidden, so GetDlgItem finds each id in OnCommand and the
// focus loop.
void TDMessages::CreateControls() {
  for (DlgControl c : {DlgControl::btYes, DlgControl::btWatchExit, DlgControl::btNoWatch}) {
    const auto& s = dialog_->control(c);
    DWORD style = WS_TABSTOP | BS_PUSHBUTTON | (s.visible ? WS_VISIBLE : 0);
    CreateChild(hwnd(), L"BUTTON", Wide(s.caption), style, IdOf(c), ToRect(s.rect), font_.get());
  }
  const auto& ask = dialog_->control(DlgControl::Ask);
  if (ask.visible) {
    // Kind 4 shows the text left of the box, kind 7 right of it.
    DWORD style = WS_TABSTOP | WS_VISIBLE | BS_AUTOCHECKBOX |
                  (dialog_->kind() == messages::EMsgKind::emk_WarningAsk ? 0 : BS_LEFTTEXT);
    // For emk_WarningAsk the text stands right of the box; every other kind gets BS_LEFTTEXT and
    // shows it left.
    CreateChild(hwnd(), L"BUTTON", Wide(ask.caption), style, kIdAsk, ToRect(ask.rect), font_.get());
  }
  // The message text, for screen readers and the UI tests; the window paints it itself.
  CreateChild(hwnd(), L"STATIC", Wide(dialog_->text()), SS_NOPREFIX, kIdText, Bounds(0, 0, 1, 1), font_.get());
  // The radios have empty captions because Paint draws each choice's text; only the first gets
  // WS_TABSTOP and WS_GROUP, making one arrow-key group, and it starts checked.
  for (size_t i = 0; i < dialog_->choices().size(); ++i) {
    const auto& item = dialog_->choices()[i];
    DWORD style = WS_VISIBLE | BS_AUTORADIOBUTTON | (i == 0 ? WS_TABSTOP | WS_GROUP : 0);
    HWND radio = CreateChild(hwnd(), L"BUTTON", L"", style, kIdFirstChoice + static_cast<int>(i),
                             ToRect(item.radio), font_.get());
    if (i == 0) ::SendMessageW(radio, BM_SETCHECK, BST_CHECKED, 0);
    radios_.push_back(radio);
  }
  // Focus on the first visible button.
  for (DlgControl c : {DlgControl::btYes, DlgControl::btWatchExit, DlgControl::btNoWatch}) {
    // Focus goes to the first visible button in the order yes, watch-exit, no-watch.
    if (dialog_->control(c).visible) {
      ::SetFocus(::GetDlgItem(hwnd(), IdOf(c)));
      break;
    }
  }
}

// The whole client is filled here, which is why WM_ERASEBKGND does nothing.
void TDMessages::Paint(HDC dc) {
  RECT client;
  ::GetClientRect(hwnd(), &client);
  ::FillRect(dc, &client, background_.get());
  const auto& image = dialog_->control(DlgControl::Image).rect;
  // At the native picture size the image list draws directly; any other size is drawn from an icon
  // stretched to the rectangle and then destroyed.
  if (image.width == messages::kPictureSize && image.height == messages::kPictureSize) {
    Comctl().ImageList_Draw(pictures_.get(), dialog_->picture_index(), dc, image.left, image.top, ILD_TRANSPARENT);
  } else {  // a scaled window stretches its picture
    HICON icon = Comctl().ImageList_GetIcon(pictures_.get(), dialog_->picture_index(), ILD_TRANSPARENT);
    ::DrawIconEx(dc, image.left, image.top, icon, image.width, image.height, 0, nullptr, DI_NORMAL);
    ::DestroyIcon(icon);
  }
  ::SetBkMode(dc, TRANSPARENT);
  // An alarm message is white and bold on its background; otherwise black, unless a line's format
  // carries its own colour.
  const COLORREF default_colour = dialog_->alarm() ? RGB(255, 255, 255) : RGB(0, 0, 0);
  auto draw = [&](const std::string& text, const std::vector<messages::PlacedLine>& lines) {
    for (const auto& line : lines) {
      messages::TextFormat format = line.format;
      if (dialog_->alarm()) format.bold = true;
      SelectObjectScope select(dc, measurer_->FontFor(format));
      ::SetTextColor(dc, format.color ? static_cast<COLORREF>(*format.color) : default_colour);
      // Line start and length are byte offsets into the UTF-8 text, so the slice is taken before
      // conversion.
      std::wstring wide = Wide(std::string_view(text).substr(line.start, line.length));
      ::TextOutW(dc, line.x, line.y, wide.c_str(), static_cast<int>(wide.size()));
    }
  };
  draw(dialog_->text(), dialog_->PlacedText(*measurer_));
  for (size_t i = 0; i < dialog_->choices().size(); ++i) {
    draw(dialog_->choices()[i].text, dialog_->PlacedChoice(i, *measurer_));
  }
}

void TDMessages::Finish(const messages::MessageAnswer& answer) {
  answer_ = answer;
  EndModal();
}

// The topmost timer is stopped while the viewer or the plain box is open, so the message window is
// not raised above it, then restarted.
void TDMessages::ViewAction() {
  ::KillTimer(hwnd(), kTopTimer);
  // The model decides from which protocol files exist; without any to show, a plain box says there
  // is no information.
  messages::ViewDecision decision = dialog_->View([](const std::string& f) { return platform::FileExists(f); });
  if (!decision.show_viewer) {
    PlainMessageBox(hwnd(), std::string(messages::DlgNoInfoText(InterfaceRussian())));
  } else if (ViewerSlot()) {
    ViewerSlot()(hwnd(), dialog_->err_file(), dialog_->warn_file());
  }
  ::SetTimer(hwnd(), kTopTimer, messages::kTimerIntervalMs, nullptr);
}

// Radio clicks only change the model's selection and the check box only its checked state; neither
// ends the window.
void TDMessages::OnCommand(int id, int code) {
  if (id >= kIdFirstChoice && id < kIdFirstChoice + static_cast<int>(radios_.size())) {
    if (code == BN_CLICKED) dialog_->SelectChoice(id - kIdFirstChoice);
    return;
  }
  if (id == kIdAsk) {
    dialog_->SetChecked(::SendMessageW(::GetDlgItem(hwnd(), kIdAsk), BM_GETCHECK, 0, 0) == BST_CHECKED);
    return;
  }
  if (id == IDCANCEL) {
    Finish(dialog_->Escape());
    return;
  }
  DlgControl control;
  switch (id) {
    case kIdYes: control = DlgControl::btYes; break;
    case kIdWatchExit: control = DlgControl::btWatchExit; break;
    case kIdNoWatch: control = DlgControl::btNoWatch; break;
    default: return;
  }
  // A click that yields no answer ends nothing; if that button is a visible view button, the
  // protocol viewer is opened instead.
  if (std::optional<messages::MessageAnswer> answer = dialog_->Click(control)) {
    Finish(*answer);
  } else if (dialog_->control(control).visible && dialog_->control(control).role == messages::EMsgButton::emb_View) {
    ViewAction();
  }
}

// Escape with Shift, Ctrl or Alt held is left to the normal dispatch.
bool TDMessages::PreviewKey(const MSG& msg) {
  if (IsPlainEscape(msg)) {
    Finish(dialog_->Escape());
    return true;
  }
  return false;
}

LRESULT TDMessages::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_PAINT: {
      PaintScope paint(hwnd());
      HDC dc = paint.dc();
      Paint(dc);
      return 0;
    }
    // Returning 1 tells the system the background is done; Paint fills it.
    case WM_ERASEBKGND:
      return 1;
    // Static and button children get the message's background brush and text colour, so the check
    // box matches the window.
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN: {
      HDC dc = reinterpret_cast<HDC>(wparam);
      ::SetBkColor(dc, dialog_->background());
      ::SetTextColor(dc, dialog_->alarm() ? RGB(255, 255, 255) : RGB(0, 0, 0));
      return reinterpret_cast<LRESULT>(background_.get());
    }
    case WM_COMMAND:
      OnCommand(LOWORD(wparam), HIWORD(wparam));
      return 0;
    case WM_TIMER:
      if (wparam == kTopTimer) {
        ::SetWindowPos(hwnd(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        ::BringWindowToTop(hwnd());
      }
      return 0;
    // Closing the window gives the same answer as Escape.
    case WM_CLOSE:
      Finish(dialog_->Escape());
      return 0;
    default:
      return Default(message, wparam, lparam);
  }
}

}  // namespace tlx::win
