// The designer's properties window and project window as models: what they
// list (the properties of the selection, each with its value as the form file
// would write it; the project's forms), and the edits they make, each through
// the designer's own operations (designer/editing.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "designer/designer.h"

namespace designer {

// How the properties window edits a property in place.
enum class EditKind : std::uint8_t { Text, Number, Boolean, Choice, Color, Font, Picture };

struct PropertyRow {
  std::string name;
  PropertyType type = PropText;
  EditKind edit = EditKind::Text;
  std::string value;   // as the form file would write it ("" when the selected controls differ)
  std::string shown;   // as the window shows it: True, "1 - Fixed Single", (None), the bare text
  bool mixed = false;  // the selected controls hold different values
  std::vector<std::string> choices;  // Boolean and Choice: what the drop-down offers, by value
  double min = 0, max = 0;           // Number: the range a value must lie in
};

struct PickEntry {
  ControlRef ref = 0;
  std::string label;  // "Command1 CommandButton", "Option1(2) OptionButton", "Form1 Form"
};

struct PropertiesView {
  std::vector<ControlRef> targets;  // the selected controls, or the form
  std::string name;                 // the target's name ("" for several)
  std::string className;            // the target's class ("" for several of different classes)
  std::vector<PickEntry> pick;      // the form and its controls, in file order
  std::vector<PropertyRow> rows;    // sorted by name
};

// The properties window of the active form (Forms(0)): its selected controls, or the form itself.
PropertiesView ViewProperties();
// The properties window for these controls (several: only the properties they share).
PropertiesView ViewPropertiesOf(const std::vector<ControlRef>& targets);

// Sets a property of every target from the text typed or picked in the window
// ("True", "2 - Center", "&H000000FF&", "1440", a bare text). Nothing is set when
// the text is no value of the property or the designer refuses it.
Status EditProperty(const std::vector<ControlRef>& targets, std::string_view property, std::string_view text);

// The fonts dialog: the font properties together, as one edit.
struct FontChoice {
  std::string name = "MS Sans Serif";
  double size = 8.25;
  bool bold = true, italic = false, underline = false, strikethru = false;
};
Status EditFont(const std::vector<ControlRef>& targets, const FontChoice& font);

// A picture property from a bitmap or icon file (an Open dialog's answer), or none ("").
Status LoadPictureFile(const std::vector<ControlRef>& targets, std::string_view property,
                       const std::string& path);

// The same, the file picked in the designer's Open dialog (bitmaps and icons);
// a cancelled dialog changes nothing.
Status ChoosePictureFile(const std::vector<ControlRef>& targets, std::string_view property);

// The colour palette: the system colours by name, then plain colours.
struct NamedColor {
  std::string name;
  std::uint32_t value;
};
const std::vector<NamedColor>& SystemColors();
const std::vector<NamedColor>& PaletteColors();

// The project window.
struct ProjectEntry {
  ControlRef form = 0;
  std::string name;  // the form's name
  std::string file;  // its form file's name
  bool changed = false;
  bool active = false;  // Forms(0)
};
struct ProjectView {
  std::string projectFile;          // the .mak or .vbp file's name, "" when forms were opened alone
  std::vector<ProjectEntry> forms;  // in the order they were opened
};
ProjectView ViewProject();
// View Form: brings the form's window forward and makes it the active form.
Status ViewForm(ControlRef form);

}  // namespace designer
