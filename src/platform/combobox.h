// The combo box as a drop-down list: the messages, styles and notifications a
// dialog uses to fill it and hear of the user's choice. Numbered as the 16-bit
// system numbers them (WM_USER + n). Its rows are as high as a list box's.
#pragma once

#include "platform/listbox.h"
#include "platform/platform.h"

inline constexpr LRESULT CB_OKAY = 0;
inline constexpr LRESULT CB_ERR = -1;
inline constexpr LRESULT CB_ERRSPACE = -2;

inline constexpr UINT CB_ADDSTRING = WM_USER + 3;  // lParam const char* -> its index
inline constexpr UINT CB_GETCOUNT = WM_USER + 6;
inline constexpr UINT CB_GETCURSEL = WM_USER + 7;
inline constexpr UINT CB_GETLBTEXT = WM_USER + 8;     // wParam index, lParam char*
inline constexpr UINT CB_GETLBTEXTLEN = WM_USER + 9;  // wParam index
inline constexpr UINT CB_RESETCONTENT = WM_USER + 11;
inline constexpr UINT CB_SETCURSEL = WM_USER + 14;        // wParam index (-1: none)
inline constexpr UINT CB_SHOWDROPDOWN = WM_USER + 15;     // wParam TRUE opens the list, FALSE closes it
inline constexpr UINT CB_GETDROPPEDSTATE = WM_USER + 23;  // TRUE while the list is open

inline constexpr WORD CBN_SELCHANGE = 1;
inline constexpr WORD CBN_DROPDOWN = 7;
inline constexpr WORD CBN_CLOSEUP = 8;

inline constexpr DWORD CBS_DROPDOWNLIST = 0x0003;
inline constexpr DWORD CBS_SORT = 0x0100;

// An open combo box shows at most this many rows below itself.
inline constexpr int ComboDropRows = 8;
