#!/usr/bin/env bash
# Writes a VB6 form of 693 controls, shaped like a big real data-entry form:
# frames holding labels, text boxes, option and check box arrays and buttons; a
# label array; lines, shapes, images and timers; and a menu tree at the end.
# Controls lie in no particular TabIndex order.
# Usage: bench/vb6_form.sh OUT.frm
set -euo pipefail
out="${1:?usage: vb6_form.sh OUT.frm}"
awk 'BEGIN {
  srand(693)
  tab = 0
  printf "VERSION 5.00\r\nBegin VB.Form frmBig \r\n   Caption         =   \"Big entry form\"\r\n"
  printf "   ClientHeight    =   9000\r\n   ClientLeft      =   60\r\n   ClientTop       =   345\r\n"
  printf "   ClientWidth     =   12000\r\n   LinkTopic       =   \"Form1\"\r\n   ScaleHeight     =   9000\r\n"
  printf "   ScaleWidth      =   12000\r\n   StartUpPosition =   3  \047Windows Default\r\n"
  n = 0
  # 30 frames of 10 controls each (the frame included).
  for (f = 0; f < 30; f++) {
    fx = (f % 6) * 1950 + 60; fy = int(f / 6) * 1500 + 60
    printf "   Begin VB.Frame fra%d \r\n      Caption         =   \"Group %d\"\r\n      Height          =   1400\r\n", f, f
    printf "      Left            =   %d\r\n      TabIndex        =   %d\r\n      Top             =   %d\r\n      Width           =   1900\r\n", fx, int(rand() * 700), fy
    n++
    printf "      Begin VB.Label lblF%d \r\n         Caption         =   \"Name\"\r\n         Height          =   255\r\n", f
    printf "         Left            =   %d\r\n         TabIndex        =   %d\r\n         Top             =   %d\r\n         Width           =   600\r\n      End\r\n", 60, int(rand() * 700), 240
    n++
    printf "      Begin VB.TextBox txtF%d \r\n         BeginProperty Font \r\n            Name            =   \"MS Sans Serif\"\r\n", f
    printf "            Size            =   8.25\r\n            Charset         =   0\r\n            Weight          =   400\r\n"
    printf "            Underline       =   0   \047False\r\n            Italic          =   0   \047False\r\n"
    printf "            Strikethrough   =   0   \047False\r\n         EndProperty\r\n"
    printf "         Height          =   285\r\n         Left            =   700\r\n         TabIndex        =   %d\r\n", int(rand() * 700)
    printf "         Text            =   \"\"\r\n         Top             =   %d\r\n         Width           =   1100\r\n      End\r\n", 240
    n++
    for (k = 0; k < 3; k++) {
      printf "      Begin VB.OptionButton optF%d \r\n         Caption         =   \"Choice %d\"\r\n         Height          =   255\r\n", f, k
      printf "         Index           =   %d\r\n         Left            =   %d\r\n         TabIndex        =   %d\r\n", k, 60 + k * 600, int(rand() * 700)
      printf "         Top             =   600\r\n         Width           =   580\r\n      End\r\n"
      n++
    }
    for (k = 0; k < 2; k++) {
      printf "      Begin VB.CheckBox chkF%d \r\n         Caption         =   \"Flag %d\"\r\n         Height          =   255\r\n", f, k
      printf "         Index           =   %d\r\n         Left            =   %d\r\n         TabIndex        =   %d\r\n", k, 60 + k * 900, int(rand() * 700)
      printf "         Top             =   900\r\n         Width           =   850\r\n      End\r\n"
      n++
    }
    printf "      Begin VB.CommandButton cmdF%d \r\n         Caption         =   \"Go\"\r\n         Height          =   300\r\n", f
    printf "         Left            =   1200\r\n         TabIndex        =   %d\r\n         Top             =   1050\r\n         Width           =   600\r\n      End\r\n", int(rand() * 700)
    n++
    printf "      Begin VB.Image imgF%d \r\n         Height          =   240\r\n         Left            =   1500\r\n", f
    printf "         Top             =   240\r\n         Width           =   240\r\n      End\r\n"
    n++
    printf "   End\r\n"
  }
  # 250 loose controls in a grid, of five kinds.
  split("TextBox Label CommandButton ComboBox ListBox", kinds, " ")
  for (i = 0; i < 250; i++) {
    kind = kinds[(i % 5) + 1]
    printf "   Begin VB.%s ctl%s%d \r\n", kind, kind, i
    if (kind == "Label" || kind == "CommandButton") printf "      Caption         =   \"Item %d\"\r\n", i
    printf "      Height          =   285\r\n      Left            =   %d\r\n      TabIndex        =   %d\r\n", (i % 10) * 1150 + 60, int(rand() * 700)
    printf "      Top             =   %d\r\n      Width           =   1100\r\n   End\r\n", 7600 + int(i / 10) * 60 + int(rand() * 40)
    n++
  }
  # A label array.
  for (i = 0; i < 40; i++) {
    printf "   Begin VB.Label lblRow \r\n      Caption         =   \"Row %d\"\r\n      Height          =   255\r\n", i
    printf "      Index           =   %d\r\n      Left            =   %d\r\n      TabIndex        =   %d\r\n", i, int(rand() * 11000), int(rand() * 700)
    printf "      Top             =   %d\r\n      Width           =   900\r\n   End\r\n", int(rand() * 9000)
    n++
  }
  # Lines, shapes, timers: no TabIndex.
  for (i = 0; i < 30; i++) {
    printf "   Begin VB.Line linSep%d \r\n      X1              =   60\r\n      X2              =   11900\r\n", i
    printf "      Y1              =   %d\r\n      Y2              =   %d\r\n   End\r\n", i * 300, i * 300
    n++
  }
  for (i = 0; i < 30; i++) {
    printf "   Begin VB.Shape shpBox%d \r\n      Height          =   500\r\n      Left            =   %d\r\n", i, i * 390
    printf "      Top             =   %d\r\n      Width           =   380\r\n   End\r\n", 8400
    n++
  }
  for (i = 0; i < 10; i++) {
    printf "   Begin VB.Timer tmrPoll%d \r\n      Interval        =   %d\r\n      Left            =   %d\r\n      Top             =   8800\r\n   End\r\n", i, 100 * (i + 1), i * 500
    n++
  }
  # The menu tree: 3 menus of 10 items each.
  for (m = 0; m < 3; m++) {
    printf "   Begin VB.Menu mnuTop%d \r\n      Caption         =   \"Menu %d\"\r\n", m, m
    n++
    for (i = 0; i < 10; i++) {
      printf "      Begin VB.Menu mnuItem%d_%d \r\n         Caption         =   \"Item %d\"\r\n      End\r\n", m, i, i
      n++
    }
    printf "   End\r\n"
  }
  printf "End\r\n"
  printf "Attribute VB_Name = \"frmBig\"\r\n"
  if (n != 693) { print "vb6_form.sh: made " n " controls, not 693" > "/dev/stderr"; exit 1 }
}' > "$out"
