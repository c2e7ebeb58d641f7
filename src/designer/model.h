// The designer's model: control classes and their property descriptions,
// property values, forms and controls, and the form file structure each form
// keeps for an exact round trip. Nothing here knows where forms are kept.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/file.h"
#include "hostapi/contract.h"

namespace designer {

// ---------------------------------------------------------------------------
// Values. Numeric types keep their 32-bit host value (a single's bit pattern for
// the single and measure types); text types keep their bytes.
struct PropValue {
  std::int32_t raw = 0;
  std::string text;
  bool operator==(const PropValue&) const = default;
};

struct PropDef {
  std::string name;  // as scripts and files name it
  PropertyType type = PropText;
  int stdCode = -1;         // standard code, or -1 for a custom description
  std::uint16_t flags = 0;  // custom only: bit 8 / bit 11 hide it from scripts
  PropValue def;            // the value of a control whose file does not list it
  bool opaque = false;      // kept as the file wrote it (blobs, unknown forms of value)
  bool inferred = false;    // learned from the value a file gave it, not from the class
};

struct ClassDef {
  std::string name;  // the model's class name ("form", "CommandButton", "SSPanel")
  bool known = false;
  bool isForm = false;
  std::vector<PropDef> props;
  std::unordered_map<std::string, int> byLowerName;  // first position of each name
  std::vector<std::uint8_t> model;                   // the byte record HostGetModel gives
  bool modelStale = true;

  int Find(std::string_view name) const;  // first position of the name, -1 if none
  int Add(PropDef def);                   // appends; keeps earlier positions
  const std::uint8_t* Model();            // builds the byte record when stale
};

// The class of a name as a form file writes it ("VB.TextBox", "Threed.SSPanel", "Form").
ClassDef* ClassForFileName(std::string_view fileClass);
ClassDef* FormClass(bool mdi);
void ResetClasses();  // drops classes built from files (custom controls, inferred properties)

// Number texts: the script's text form of a number (as FormatNumber writes it).
std::string NumberText(double x);
double MeasureRounded(float f);  // rounded to thousandths as a script reads a measure
std::string ValueAsScriptText(const PropDef& def, const PropValue& v);

// ---------------------------------------------------------------------------
// Form file structure. Every line of the file is kept as it was read; a save
// writes each line as it was unless what it says has changed.
enum class ItemKind : std::uint8_t {
  Raw,        // a line kept as it is (blank, comment, unknown, opaque property)
  Prop,       // "Name = value" of this control
  FontSub,    // a line inside BeginProperty Font ... EndProperty of this control
  FontOpen,   // the BeginProperty Font line
  FontClose,  // its EndProperty line
  Child,      // a Begin ... End block of a child control
  IndexLine   // the Index property line
};

// A line is a range of the form's source bytes, its line end included.
struct Item {
  ItemKind kind = ItemKind::Raw;
  int prop = -1;            // property position (Prop, FontSub, IndexLine)
  std::uint32_t child = 0;  // control position in the form (Child)
  std::uint32_t off = 0;
  std::uint32_t len = 0;
};

struct Form;

struct Control {
  ControlRef ref = 0;
  Form* form = nullptr;
  ClassDef* cls = nullptr;
  std::string fileClass;  // the class as the Begin line writes it
  std::string name;
  std::int16_t index = -1;
  int container = -1;     // position of the containing control in the form, -1 = the form
  std::uint32_t pos = 0;  // position in the form's control list (the form itself: 0, unused)
  int depth = 0;          // nesting depth of its Begin block (the form 0)
  bool selected = false;
  // Values the file lists or a script set; the rest read as the class default.
  struct Slot {
    int prop;
    PropValue value;
    bool dirty;
  };
  std::vector<Slot> slots;
  // The values dirty slots had when the form was loaded or last saved.
  std::vector<std::pair<int, PropValue>> origs;
  // Properties set that the file gave no line: such a value is unchanged
  // while it reads as it would without a line, which can move after it was
  // set (a control's font follows its form's).
  std::vector<int> unlisted;
  // File structure.
  std::uint32_t beginOff = 0, beginLen = 0, endOff = 0, endLen = 0;
  std::vector<Item> items;
  std::string loadedName;  // the name in the Begin line as loaded / last saved
  std::int16_t loadedIndex = -1;
  bool fresh = false;  // made by the designer, not read from a file

  const PropValue& Get(int prop) const;
  // The value of a property the file does not list: the class's default as the
  // form's version has it, or what the control takes from its form (the font of
  // VB4-6 forms).
  const PropValue& Default(int prop) const;
  Slot* FindSlot(int prop);
  void Put(int prop, PropValue v, bool dirty);
};

struct Picture {
  std::string frxPath;  // the side file it was read from ("" for the designer's own)
  std::uint32_t offset = 0;
  bool dataOk = false;  // the bytes were there
  std::string data;     // the whole blob: its length word and its bytes
  std::string refText;  // the reference as the file wrote it
};

// A line of the form that refers into its side file, by any property.
struct SideFileUse {
  std::uint32_t line = 0;  // 1-based line of the form file
  std::uint32_t offset = 0;
  const Control* control = nullptr;
  int prop = -1;        // its property position; the line is rewritten when that value changes
  std::string what;     // "Control.Property" as messages name it
  bool inside = false;  // the range starts inside the side file as loaded
};

// A side file as a form knows it, without holding it whole (one can be a
// gigabyte, most of it a hole, for a form of a few hundred bytes): its bytes
// are those of the file on disk as it was read, then what saves of this
// process added behind them (`bytes`); of the file's own bytes only the
// records the form's lines refer to are held, read when the form was opened.
struct SideFile {
  common::FileContent bytes;
  std::map<std::uint64_t, std::string> held;  // records read from the file, by their offset
  // While the form is being read: the file open, so that each record is one read.
  std::shared_ptr<const common::FileReader> open;

  std::uint64_t size() const { return bytes.size(); }
  // Opens the file at `path` as the side file's bytes; false with `why` when it cannot be read.
  bool Open(const std::string& path, std::string& why);
  // The `n` bytes at `offset`: from those added behind the file's, the records
  // held or the file open, else read from the file if it is still what was read.
  bool Read(std::uint64_t offset, std::size_t n, std::string& out) const;
  // Reads them as Read does and holds them, for the form that refers to them.
  bool Take(std::uint64_t offset, std::size_t n, std::string& out);
  // Whether the bytes at `offset` are `expected`.
  bool Holds(std::uint64_t offset, std::string_view expected) const;
  // The bytes held in memory: the records read and the bytes added.
  std::size_t HeldBytes() const;
};

struct Form {
  Control self;
  std::vector<std::unique_ptr<Control>> controls;
  std::string path;     // the form file
  std::string frxPath;  // its side file (may not exist yet)
  std::string frxName;  // the side file's name as the form refers to it
  bool frxQuoted = false;
  int version = 2;  // 2 (VERSION 2.00), 4, 5, 6
  std::string eol = "\r\n";
  std::string source;            // the bytes as loaded or last saved
  std::uint32_t headerLen = 0;   // the lines before the form's Begin line
  std::uint32_t trailerOff = 0;  // everything after the form's End line
  // The code section (everything after the form's End line) when a rename was
  // carried into it; a save writes it in place of the one loaded.
  std::optional<std::string> code;
  SideFile frxFile;  // the side file as loaded (empty when missing)
  bool frxLoaded = false;
  bool frxMissing = false;           // a line refers to the side file, which could not be read
  std::vector<SideFileUse> frxUses;  // every line that refers into the side file
  // Other side files that lines refer to and that were read, inside the form's
  // folder: each as the lines name it, where it was read, its bytes. A save never
  // writes them; a copy of the form elsewhere takes them along.
  struct OtherSideFile {
    std::string name, path;
    common::FileContent bytes;
  };
  std::vector<OtherSideFile> otherSideFiles;
  std::vector<std::string> notes;  // what loading found wrong without refusing the form
  std::uint32_t hwnd = 0;
  bool renamedOrChanged = false;
  // Some TabIndex line said another number than its control was read with (the
  // file held a number twice, or gaps): which lines a save rewrites is then
  // worked out from the lines themselves.
  bool tabLinesApart = false;
};

// Reads a value as a form file writes it (the text after "=", comments allowed
// after it). False when the text is not a value of that type.
bool ParseValueText(PropertyType type, std::string_view text, PropValue& out);
// The value as the designer writes it into a form file (without picture refs).
std::string FileValueText(const PropDef& def, const PropValue& v);
float RawToFloat(std::int32_t raw);
std::int32_t FloatToRaw(float f);

// The values of an enumerated property as "2 - Center", for the control's class
// and its form's version; none for a property of another type or unknown values.
std::vector<std::string> EnumChoices(const Control& c, const PropDef& d);
// The name of one value ("Center"), or "" when the property's values have none.
std::string EnumValueName(const Control& c, const PropDef& d, std::uint32_t value);

// The value of a property as the designer holds it (Name and Index live apart
// from the other values).
PropValue ValueOf(const Control& c, int prop);
// What the property reads when the file gives no line for it: derived from
// other lines (a later form's scale from its client area), else its default
// (a later form's control takes its form's font).
PropValue ReadWithoutLine(const Control& c, int prop);
// Whether a set value differs from what the form's file gives it.
bool DiffersFromFile(const Control& c, const Control::Slot& s);

// The name in lower case, as classes key their properties.
std::string Lower(std::string_view s);

}  // namespace designer
