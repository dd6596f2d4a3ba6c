// The tray program's resources as Windows sees them: the manifest's run level
// in the process's activation context, the icons and the About string loaded,
// and each dialog template created with its controls where the tabled dialog
// units put them. A screenshot of each dialog goes to the log folder.
#include <windows.h>

#include <string>
#include <vector>

#include "check_list.h"
#include "common/resource.h"
#include "gdi_owners.h"
#include "window_reading.h"
#include "window_screenshot.h"

namespace {

constexpr char kScreenshotFolder[] = "vexadisplay_dialogs";

struct ControlCase {
  int id;
  const char* className;
  const char* text;  // nullptr for the icon
  RECT units;        // x, y, cx, cy
  LONG typeMask;     // the style bits that say what kind of control it is
  LONG type;
  bool enabled;
};

struct DialogCase {
  int id;
  const char* name;
  const char* caption;
  SIZE units;
  bool visibleOnCreate;
  bool centred;
  const wchar_t* fontFace;
  int fontPoints;
  int defaultButton;                  // 0 when the template has none
  std::vector<ControlCase> controls;  // in the template's order
};

// A push button's default bit follows the focus, so only its kind is fixed.
constexpr LONG kPushKind = BS_TYPEMASK & ~BS_DEFPUSHBUTTON;
// A text control's alignment, and whether "&" marks a mnemonic.
constexpr LONG kStaticKind = SS_TYPEMASK | SS_NOPREFIX;

const std::vector<DialogCase>& Dialogs() {
  static const std::vector<DialogCase> dialogs = {
      {.id = IDD_TRAY_DIALOG,
       .name = "tray",
       .caption = "Vexa Display",
       .units = {131, 190},
       .visibleOnCreate = true,
       .centred = true,
       .fontFace = L"\x5B8B\x4F53",
       .fontPoints = 9,
       .defaultButton = 0,
       .controls =
           {
               {IDC_MIRROR_FULL_SCREEN,
                "Button",
                "Full Screen Mirror",
                {22, 21, 82, 29},
                kPushKind,
                BS_PUSHBUTTON,
                false},
               {IDC_BUTTON1, "Button", "1:1 Resolution", {23, 75, 82, 29}, kPushKind, BS_PUSHBUTTON, true},
               {IDC_EXIT, "Button", "E&xit", {23, 134, 82, 31}, kPushKind, BS_PUSHBUTTON, true},
               {-1, "Button", "Mirror Display", {7, 7, 117, 105}, BS_TYPEMASK, BS_GROUPBOX, true},
           }},
      {.id = IDD_ABOUTBOX,
       .name = "about",
       .caption = "About Vexa Display",
       .units = {235, 55},
       .visibleOnCreate = false,
       .centred = false,
       .fontFace = L"\x5B8B\x4F53",
       .fontPoints = 9,
       .defaultButton = IDOK,
       .controls =
           {
               {-1, "Static", nullptr, {11, 17, 0, 0}, SS_TYPEMASK, SS_ICON, true},
               {-1, "Static", "Vexa Display Ver1.41", {40, 10, 119, 8}, kStaticKind, SS_LEFT | SS_NOPREFIX, true},
               {-1, "Static", "Mirrors the primary display", {40, 25, 119, 8}, kStaticKind, SS_LEFT, true},
               {IDOK, "Button", "OK", {179, 7, 50, 14}, kPushKind, BS_PUSHBUTTON, true},
           }},
      {.id = IDD_REBOOT,
       .name = "reboot",
       .caption = "Install wizard",
       .units = {231, 64},
       .visibleOnCreate = false,
       .centred = true,
       .fontFace = L"System",
       .fontPoints = 12,
       .defaultButton = IDOK,
       .controls =
           {
               {IDOK, "Button", "OK", {45, 38, 67, 19}, kPushKind, BS_PUSHBUTTON, true},
               {IDCANCEL, "Button", "Cancel", {119, 38, 67, 19}, kPushKind, BS_PUSHBUTTON, true},
               {IDC_REBOOT_TEXT,
                "Static",
                "The installation is completed,system will need reboot.",
                {7, 13, 217, 13},
                kStaticKind,
                SS_CENTER,
                true},
           }},
  };
  return dialogs;
}

INT_PTR CALLBACK PlainDialogProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

// Lets the dialog paint before it is looked at.
void PumpMessages() {
  for (int round = 0; round < 20; ++round) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    Sleep(10);
  }
}

RECT RectInParent(HWND control, HWND parent) {
  RECT rect;
  GetWindowRect(control, &rect);
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

std::string RectText(const RECT& rect) {
  return std::to_string(rect.left) + "," + std::to_string(rect.top) + "-" + std::to_string(rect.right) + "," +
         std::to_string(rect.bottom);
}

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

void CheckControl(CheckList& checks, HWND dialog, HWND control, const ControlCase& expected, const std::string& what) {
  char className[64] = {};
  GetClassNameA(control, className, sizeof className);
  // A classic template holds 16-bit ids, so the static controls' -1 comes back as 0xFFFF there.
  const int id = GetDlgCtrlID(control);
  checks.Check(id == expected.id || id == (expected.id & 0xFFFF), what + ": id " + std::to_string(id));
  checks.Check(lstrcmpiA(className, expected.className) == 0, what + ": class " + className);
  const LONG style = GetWindowLongA(control, GWL_STYLE);
  checks.Check((style & expected.typeMask) == expected.type, what + ": kind of control");
  checks.Check((IsWindowEnabled(control) != 0) == expected.enabled, what + ": enabled as tabled");

  // Windows scales the place and the size each on its own, so the right edge
  // is the scaled x plus the scaled width.
  RECT units = expected.units;
  MapDialogRect(dialog, &units);
  units.right += units.left;
  units.bottom += units.top;
  const RECT actual = RectInParent(control, dialog);
  if (expected.text == nullptr) {
    // An icon control takes the icon's size; only its place is tabled.
    checks.Check(actual.left == units.left && actual.top == units.top, what + ": icon placed as tabled");
    checks.Check(SendMessageA(control, STM_GETICON, 0, 0) != 0, what + ": shows the program's icon");
    return;
  }
  checks.Check(SameRect(actual, units), what + ": at " + RectText(actual) + ", tabled " + RectText(units));
  checks.Check(WindowText(control) == expected.text, what + ": text \"" + WindowText(control) + "\"");
}

void CheckFont(CheckList& checks, HWND dialog, const DialogCase& expected, const std::string& what) {
  const auto font = reinterpret_cast<HFONT>(SendMessageA(dialog, WM_GETFONT, 0, 0));
  LOGFONTW logFont{};
  const bool known = font != nullptr && GetObjectW(font, sizeof logFont, &logFont) == sizeof logFont;
  checks.Check(known && lstrcmpW(logFont.lfFaceName, expected.fontFace) == 0, what + ": font face as tabled");
  const ScreenDc screen(GetDC(nullptr));
  const int pixels = MulDiv(expected.fontPoints, GetDeviceCaps(screen.get(), LOGPIXELSY), 72);
  checks.Check(known && (logFont.lfHeight == -pixels || logFont.lfHeight == pixels),
               what + ": font size " + std::to_string(expected.fontPoints) + " points");
}

void CheckDialog(CheckList& checks, const DialogCase& expected) {
  const std::string what = std::string("dialog ") + expected.name;
  const OwnedWindow owner(
      CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(expected.id), nullptr, PlainDialogProc, 0));
  HWND dialog = owner.get();
  checks.Check(dialog != nullptr, what + ": created from template " + std::to_string(expected.id));
  if (dialog == nullptr) return;

  checks.Check(WindowText(dialog) == expected.caption, what + ": caption \"" + WindowText(dialog) + "\"");
  checks.Check((IsWindowVisible(dialog) != 0) == expected.visibleOnCreate, what + ": visible when created");
  RECT client;
  GetClientRect(dialog, &client);
  RECT units = {0, 0, expected.units.cx, expected.units.cy};
  MapDialogRect(dialog, &units);
  checks.Check(SameRect(client, units), what + ": client area " + std::to_string(expected.units.cx) + " x " +
                                            std::to_string(expected.units.cy) + " dialog units");
  CheckFont(checks, dialog, expected, what);
  if (expected.centred) checks.Check(IsCentredOnWorkArea(dialog), what + ": centred on the screen");
  if (expected.defaultButton != 0) {
    const LRESULT defId = SendMessageA(dialog, DM_GETDEFID, 0, 0);
    checks.Check(HIWORD(defId) == DC_HASDEFID && LOWORD(defId) == expected.defaultButton,
                 what + ": default button " + std::to_string(expected.defaultButton));
  }

  std::vector<HWND> children;
  for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    children.push_back(child);
  }
  checks.Check(children.size() == expected.controls.size(),
               what + ": " + std::to_string(children.size()) + " controls");
  for (size_t i = 0; i < children.size() && i < expected.controls.size(); ++i) {
    CheckControl(checks, dialog, children[i], expected.controls[i], what + " control " + std::to_string(i));
  }

  ShowWindow(dialog, SW_SHOW);
  SetForegroundWindow(dialog);
  PumpMessages();
  const std::string path = std::string(kScreenshotFolder) + "\\" + expected.name + ".bmp";
  checks.Check(SaveWindowScreenshot(dialog, path), what + ": screenshot " + path);
}

// The manifest as the loader read it: the process asks to run as administrator.
void CheckRunLevel(CheckList& checks) {
  ACTIVATION_CONTEXT_RUN_LEVEL_INFORMATION runLevel{};
  SIZE_T size = 0;
  // No flags and no handle: the process's default context, the one built from the program's manifest.
  const bool read =
      QueryActCtxW(0, nullptr, nullptr, RunlevelInformationInActivationContext, &runLevel, sizeof runLevel, &size) != 0;
  checks.Check(read && runLevel.RunLevel == ACTCTX_RUN_LEVEL_REQUIRE_ADMIN,
               "manifest: run level requireAdministrator (" + std::to_string(runLevel.RunLevel) + ")");
}

bool IsRed(COLORREF colour) { return GetRValue(colour) > 0xC0 && GetGValue(colour) < 0x40 && GetBValue(colour) < 0x40; }

// The header of the image Windows picks from an icon group for a size.
BITMAPINFOHEADER PickedIconImage(HINSTANCE module, int group, int size) {
  BITMAPINFOHEADER header{};
  HRSRC groupInfo = FindResourceA(module, MAKEINTRESOURCEA(group), RT_GROUP_ICON);
  auto* groupBits = groupInfo ? static_cast<BYTE*>(LockResource(LoadResource(module, groupInfo))) : nullptr;
  const int image = groupBits ? LookupIconIdFromDirectoryEx(groupBits, TRUE, size, size, LR_DEFAULTCOLOR) : 0;
  HRSRC imageInfo = image ? FindResourceA(module, MAKEINTRESOURCEA(image), RT_ICON) : nullptr;
  if (imageInfo != nullptr && SizeofResource(module, imageInfo) >= sizeof header) {
    CopyMemory(&header, LockResource(LoadResource(module, imageInfo)), sizeof header);
  }
  return header;
}

// Draws an icon over white and reads back two pixels: a corner (outside the
// monitor, so the mask must let the white through) and the cross's centre.
void CheckIconPicture(CheckList& checks, HICON icon, bool crossed, const std::string& what) {
  ScreenDc screen(GetDC(nullptr));
  MemoryDc memory(CreateCompatibleDC(screen.get()));
  OwnedBitmap canvas(CreateCompatibleBitmap(screen.get(), 32, 32));
  SelectedObject selected(memory.get(), canvas.get());
  RECT all = {0, 0, 32, 32};
  FillRect(memory.get(), &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  DrawIconEx(memory.get(), 0, 0, icon, 32, 32, 0, nullptr, DI_NORMAL);
  checks.Check(GetPixel(memory.get(), 0, 0) == RGB(255, 255, 255), what + ": transparent around the monitor");
  checks.Check(IsRed(GetPixel(memory.get(), 23, 22)) == crossed, what + (crossed ? ": red cross" : ": no red cross"));
}

void CheckIcon(CheckList& checks, int id, bool crossed, bool withSmall) {
  HINSTANCE module = GetModuleHandleA(nullptr);
  const std::string what = "icon " + std::to_string(id);
  // Icons loaded with LoadIcon are shared and never destroyed.
  HICON icon = LoadIconA(module, MAKEINTRESOURCEA(id));
  checks.Check(icon != nullptr, what + ": loaded");
  if (icon != nullptr) CheckIconPicture(checks, icon, crossed, what);
  for (int size : {32, 16}) {
    const BITMAPINFOHEADER picked = PickedIconImage(module, id, size);
    const bool own = picked.biWidth == size && picked.biHeight == 2 * size;
    checks.Check(own == (size == 32 || withSmall), what + ": " + (own ? "has" : "lacks") + " its own " +
                                                       std::to_string(size) + " x " + std::to_string(size) + " image");
    checks.Check(picked.biBitCount == 4, what + ": 16 colours at " + std::to_string(size));
  }
}

}  // namespace

int main() {
  DrawFramesOnWine();
  CheckList checks;
  CheckRunLevel(checks);
  CheckIcon(checks, IDR_MAINFRAME, false, true);
  CheckIcon(checks, IDI_TRAY_ACTIVE, false, false);
  CheckIcon(checks, IDI_TRAY_IDLE, true, false);
  char about[128] = {};
  LoadStringA(GetModuleHandleA(nullptr), IDS_ABOUTBOX, about, sizeof about);
  checks.Check(std::string(about) == "About Vexa Display", std::string("string 101: \"") + about + "\"");
  CreateDirectoryA(kScreenshotFolder, nullptr);
  for (const DialogCase& dialog : Dialogs()) CheckDialog(checks, dialog);
  return checks.Finish();
}
