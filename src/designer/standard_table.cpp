// The names and types of the host's standard properties, which models list only
// by code. Defined here, with the models that use the codes, so that the
// designer and the property lookup share one table.
#include "script/eval/property.h"

// The names and types of the host's standard properties, which models list only by code.
const std::array<StandardPropertyRow, 41> StandardPropertyTable = {{
    {0, "Name", PropText},          {26, "Name", PropText},          {38, "Align", PropEnum},
    {3, "BackColor", PropColor},    {23, "BorderStyle", PropEnum},   {28, "BorderStyle", PropEnum},
    {12, "Caption", PropText},      {29, "ClipControls", PropBoolean}, {42, "DataChanged", PropBoolean},
    {41, "DataField", PropText},    {40, "DataSource", PropText},    {22, "DragIcon", PropPicture},
    {21, "DragMode", PropEnum},     {9, "Enabled", PropBoolean},     {14, "FontBold", PropBoolean},
    {15, "FontItalic", PropBoolean}, {13, "FontName", PropText},     {18, "FontSize", PropSingle},
    {16, "FontStrikethru", PropBoolean}, {17, "FontUnderline", PropBoolean}, {4, "ForeColor", PropColor},
    {8, "Height", PropMeasure10},   {31, "HelpContextID", PropInteger}, {39, "ImeMode", PropEnum},
    {1, "Index", PropInteger},      {5, "Left", PropMeasure8},       {36, "Left", PropMeasure8},
    {33, "LinkItem", PropText},     {32, "LinkMode", PropEnum},      {35, "LinkTimeout", PropInteger},
    {34, "LinkTopic", PropText},    {11, "MousePointer", PropEnum},  {19, "TabIndex", PropInteger},
    {24, "TabStop", PropBoolean},   {25, "Tag", PropText},           {27, "Text", PropText},
    {6, "Top", PropMeasure10},      {37, "Top", PropMeasure10},      {10, "Visible", PropBoolean},
    {7, "Width", PropMeasure8},     {StandardTableEndCode, "", 0},
}};
static_assert(StandardPropertyTable.size() == 41, "40 rows and the end row");
