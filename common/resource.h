#pragma once

// Ids of the tray program's resources: one list for the resource script
// (vexadisplay.rc, read by windres's preprocessor, hence macros) and for the
// code that loads the templates, icons and string and addresses the controls.

// Dialog templates.
#define IDD_ABOUTBOX 100
#define IDD_TRAY_DIALOG 102
#define IDD_REBOOT 132

// String table.
#define IDS_ABOUTBOX 101

// Icons: the program's own, and the tray icon's two states.
#define IDR_MAINFRAME 128
#define IDI_TRAY_IDLE 129
#define IDI_TRAY_ACTIVE 130

// Controls of the tray dialog.
#define IDC_MIRROR_FULL_SCREEN 1002
#define IDC_EXIT 1006
#define IDC_BUTTON1 1007

// The reboot prompt's message line.
#define IDC_REBOOT_TEXT 1001
