// The contract between the host and the add-in it loads: how forms and controls
// are named, the walk codes and service numbers, the property types, the byte
// layout of a model record, the standard properties, and the form window class.
// Both sides build on this header; it depends on nothing of either.
#pragma once

#include <array>
#include <cstdint>

using ControlRef = std::uint32_t;  // 0 = none; equal values mean the same object
using HostStringHandle = std::uint32_t;
using HostTextHandle = std::uint32_t;  // counted text; 0 = no text

// The class name of every form window the designer opens.
inline constexpr const char* FormWindowClass = "ThunderForm";

// Walk codes of HostWalkControls.
inline constexpr std::uint16_t WalkFirstForm = 0;
inline constexpr std::uint16_t WalkNextForm = 2;
inline constexpr std::uint16_t WalkContainer = 4096;
inline constexpr std::uint16_t WalkForm = 4097;
inline constexpr std::uint16_t WalkControlListHead = 4098;
inline constexpr std::uint16_t WalkNextControl = 4099;
inline constexpr std::uint16_t WalkFirstSelected = 4100;
inline constexpr std::uint16_t WalkNextSelected = 4101;

// Service numbers, for the record and the trace.
inline constexpr int ServiceGetMode = 72;
inline constexpr int ServiceControlFromWindow = 100;
inline constexpr int ServiceWalkControls = 236;
inline constexpr int ServiceGetModel = 52;
inline constexpr int ServiceGetProperty = 20;
inline constexpr int ServiceSetProperty = 16;
inline constexpr int ServiceDerefString = 32;
inline constexpr int ServiceFreeString = 28;
inline constexpr int ServiceMakeText = 80;
inline constexpr int ServiceDerefText = 312;
inline constexpr int ServiceFreeText = 88;
// The host's own services, numbered apart from the standard ones above: each
// answers in constant time what a walk of HostWalkControls answers.
inline constexpr int ServiceControlCount = 1001;
inline constexpr int ServiceControlAt = 1002;
inline constexpr int ServiceFormCount = 1003;
inline constexpr int ServiceFormAt = 1004;
inline constexpr int ServiceNextControlNamed = 1005;
inline constexpr int ServiceNextFormNamed = 1006;
inline constexpr int ServiceControlName = 1007;
inline constexpr int ServiceControlIndex = 1008;
inline constexpr int ServiceIsClassName = 1009;
inline constexpr int ServiceControlNamedIndexed = 1010;

inline constexpr std::uint16_t HostModeDesign = 1;
inline constexpr std::uint16_t HostModeRunning = 2;

using PropertyType = std::int16_t;
inline constexpr PropertyType PropText = 1;
inline constexpr PropertyType PropInteger = 2;
inline constexpr PropertyType PropLong = 3;
inline constexpr PropertyType PropBoolean = 4;
inline constexpr PropertyType PropColor = 5;
inline constexpr PropertyType PropEnum = 6;
inline constexpr PropertyType PropSingle = 7;
inline constexpr PropertyType PropMeasure8 = 8;
inline constexpr PropertyType PropMeasure9 = 9;
inline constexpr PropertyType PropMeasure10 = 10;
inline constexpr PropertyType PropMeasure11 = 11;
inline constexpr PropertyType PropPicture = 12;
inline constexpr PropertyType PropCountedText = 13;

// Byte layout of a model record and of a custom property description.
inline constexpr int ModelClassNameOffset = 22;
inline constexpr int ModelPropertyListOffset = 26;
inline constexpr std::uint16_t PropFlagTypeMask = 0x000F;
inline constexpr std::uint16_t PropFlagNoScript1 = 0x0100;
inline constexpr std::uint16_t PropFlagNoScript2 = 0x0800;
inline constexpr std::uint16_t StandardEntryMin = 0xF000;

// The codes of the standard properties, which a model lists by code alone (as
// the complement of the code). Forms have their own codes for a few of them.
enum StandardProperty : std::uint16_t {
  StdName = 0,
  StdIndex = 1,
  StdBackColor = 3,
  StdForeColor = 4,
  StdLeft = 5,
  StdTop = 6,
  StdWidth = 7,
  StdHeight = 8,
  StdEnabled = 9,
  StdVisible = 10,
  StdMousePointer = 11,
  StdCaption = 12,
  StdFontName = 13,
  StdFontBold = 14,
  StdFontItalic = 15,
  StdFontStrikethru = 16,
  StdFontUnderline = 17,
  StdFontSize = 18,
  StdTabIndex = 19,
  StdDragMode = 21,
  StdDragIcon = 22,
  StdBorderStyle = 23,
  StdTabStop = 24,
  StdTag = 25,
  StdFormName = 26,
  StdText = 27,
  StdFormBorderStyle = 28,
  StdClipControls = 29,
  StdHelpContextID = 31,
  StdLinkMode = 32,
  StdLinkItem = 33,
  StdLinkTopic = 34,
  StdLinkTimeout = 35,
  StdFormLeft = 36,
  StdFormTop = 37,
  StdAlign = 38,
  StdImeMode = 39,
  StdDataSource = 40,
  StdDataField = 41,
  StdDataChanged = 42,
};

struct StandardPropertyRow {
  std::uint16_t code;
  const char* name;
  PropertyType type;
};
inline constexpr std::uint16_t StandardTableEndCode = 0xFFF;
// 40 rows and the end row, in the table's order.
extern const std::array<StandardPropertyRow, 41> StandardPropertyTable;
// The row of a standard code in constant time; nullptr for a code no row has.
const StandardPropertyRow* StandardRowOfCode(std::uint16_t code);
