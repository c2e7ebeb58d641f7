// The list box and the drop-down list combo box: the messages, styles and
// notifications a dialog uses to fill them and hear of the user's choice.
// Numbered as the 16-bit system numbers them (WM_USER + n); each class reads
// its own, so the numbers may repeat another class's.
#pragma once

#include "platform/platform.h"

inline constexpr LRESULT LB_OKAY = 0;
inline constexpr LRESULT LB_ERR = -1;
inline constexpr LRESULT LB_ERRSPACE = -2;

inline constexpr UINT LB_ADDSTRING = WM_USER + 1;     // lParam const char* -> its index
inline constexpr UINT LB_INSERTSTRING = WM_USER + 2;  // wParam index (-1: at the end), lParam const char*
inline constexpr UINT LB_DELETESTRING = WM_USER + 3;  // wParam index -> the count left
inline constexpr UINT LB_RESETCONTENT = WM_USER + 5;
inline constexpr UINT LB_SETCURSEL = WM_USER + 7;  // wParam index (-1: none)
inline constexpr UINT LB_GETCURSEL = WM_USER + 9;
inline constexpr UINT LB_GETTEXT = WM_USER + 10;     // wParam index, lParam char* of LB_GETTEXTLEN + 1 bytes
inline constexpr UINT LB_GETTEXTLEN = WM_USER + 11;  // wParam index
inline constexpr UINT LB_GETCOUNT = WM_USER + 12;
inline constexpr UINT LB_GETTOPINDEX = WM_USER + 15;
inline constexpr UINT LB_FINDSTRING = WM_USER + 16;  // wParam index to start after (-1: all), lParam prefix
inline constexpr UINT LB_SETTOPINDEX = WM_USER + 24;

inline constexpr WORD LBN_SELCHANGE = 1;
inline constexpr WORD LBN_DBLCLK = 2;

inline constexpr DWORD LBS_NOTIFY = 0x0001;  // tell the parent of clicks and selection changes
inline constexpr DWORD LBS_SORT = 0x0002;    // keep the items in order, ignoring case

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

// Both classes draw their rows this many pixels high; a click finds its row by it.
inline constexpr int ListItemHeight = 16;
// An open combo box shows at most this many rows below itself.
inline constexpr int ComboDropRows = 8;
