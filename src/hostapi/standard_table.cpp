// The names and types of the host's standard properties, which models list only
// by code: one table for the designer, which builds the models, and for the
// add-in's property lookup, which reads them.
#include "hostapi/contract.h"

constexpr std::array<StandardPropertyRow, 41> StandardPropertyTable = {{
    {StdName, "Name", PropText},
    {StdFormName, "Name", PropText},
    {StdAlign, "Align", PropEnum},
    {StdBackColor, "BackColor", PropColor},
    {StdBorderStyle, "BorderStyle", PropEnum},
    {StdFormBorderStyle, "BorderStyle", PropEnum},
    {StdCaption, "Caption", PropText},
    {StdClipControls, "ClipControls", PropBoolean},
    {StdDataChanged, "DataChanged", PropBoolean},
    {StdDataField, "DataField", PropText},
    {StdDataSource, "DataSource", PropText},
    {StdDragIcon, "DragIcon", PropPicture},
    {StdDragMode, "DragMode", PropEnum},
    {StdEnabled, "Enabled", PropBoolean},
    {StdFontBold, "FontBold", PropBoolean},
    {StdFontItalic, "FontItalic", PropBoolean},
    {StdFontName, "FontName", PropText},
    {StdFontSize, "FontSize", PropSingle},
    {StdFontStrikethru, "FontStrikethru", PropBoolean},
    {StdFontUnderline, "FontUnderline", PropBoolean},
    {StdForeColor, "ForeColor", PropColor},
    {StdHeight, "Height", PropMeasure10},
    {StdHelpContextID, "HelpContextID", PropInteger},
    {StdImeMode, "ImeMode", PropEnum},
    {StdIndex, "Index", PropInteger},
    {StdLeft, "Left", PropMeasure8},
    {StdFormLeft, "Left", PropMeasure8},
    {StdLinkItem, "LinkItem", PropText},
    {StdLinkMode, "LinkMode", PropEnum},
    {StdLinkTimeout, "LinkTimeout", PropInteger},
    {StdLinkTopic, "LinkTopic", PropText},
    {StdMousePointer, "MousePointer", PropEnum},
    {StdTabIndex, "TabIndex", PropInteger},
    {StdTabStop, "TabStop", PropBoolean},
    {StdTag, "Tag", PropText},
    {StdText, "Text", PropText},
    {StdTop, "Top", PropMeasure10},
    {StdFormTop, "Top", PropMeasure10},
    {StdVisible, "Visible", PropBoolean},
    {StdWidth, "Width", PropMeasure8},
    {StandardTableEndCode, "", 0},
}};
static_assert(StandardPropertyTable.size() == 41, "40 rows and the end row");

namespace {

// The position in the table of each code, so that a model's entry (a code)
// finds its row at once; 0xFF where no row has the code.
constexpr std::size_t CodeSlots = 64;
constexpr std::array<std::uint8_t, CodeSlots> RowOfCode = [] {
  std::array<std::uint8_t, CodeSlots> rows{};
  for (auto& r : rows) r = 0xFF;
  for (std::size_t i = 0; i + 1 < StandardPropertyTable.size(); ++i) {
    rows[StandardPropertyTable[i].code] = static_cast<std::uint8_t>(i);
  }
  return rows;
}();
static_assert(
    [] {
      for (std::size_t i = 0; i + 1 < StandardPropertyTable.size(); ++i) {
        if (StandardPropertyTable[i].code >= CodeSlots) return false;
      }
      return true;
    }(),
    "every standard code has a slot");

}  // namespace

const StandardPropertyRow* StandardRowOfCode(std::uint16_t code) {
  if (code >= CodeSlots || RowOfCode[code] == 0xFF) return nullptr;
  return &StandardPropertyTable[RowOfCode[code]];
}
