// The designer's own edits: any sequence of moves, sizes, new controls,
// deletes, copies and pastes, property edits, alignments, keys and undos on the
// sample project keeps every form a form file that reads back with all its
// controls, and undoing every edit gives each form's bytes back exactly.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "common/text.h"
#include "designer/editing.h"
#include "designer/form_reader.h"
#include "designer/properties_view.h"
#include "fuzz/fuzz_support.h"
#include "hostapi/services.h"
#include "script/eval/property.h"

namespace {

// A failed check names itself before it stops the fuzzer.
void Require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "editing_fuzz: check failed: %s\n", what);
  std::abort();
}

// A cursor over the fuzzer's bytes. Past the end, Byte gives 0 and stays put, so a step begun on
// the last byte still finishes, on zeros; only the main loop asks Empty.
struct Input {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at = 0;
  bool Empty() const { return at >= size; }
  std::uint8_t Byte() { return at < size ? data[at++] : 0; }
  // The byte is taken as signed, so distances run from -4736 to 4699: 0x02 gives 74 and 0xFF gives
  // -37.
  double Twips() { return static_cast<double>(static_cast<std::int8_t>(Byte())) * 37.0; }
};

// Each walk starts from a form and passes the last handle back until it gets 0. The list is built
// anew for every pick, since an earlier step may have added or deleted controls.
std::vector<ControlRef> AllControls() {
  std::vector<ControlRef> out;
  for (ControlRef f : designer::Forms())
    for (ControlRef k = HostWalkControls(f, WalkNextControl); k != 0;
         k = HostWalkControls(k, WalkNextControl))
      out.push_back(k);
  return out;
}

ControlRef PickControl(Input& in) {
  const std::vector<ControlRef> all = AllControls();
  // Read before the emptiness test, so a pick uses up one byte whether or not a control is left.
  // With 7 controls, byte 10 picks index 3; with none the result is 0.
  const std::uint8_t b = in.Byte();
  return all.empty() ? 0 : all[b % all.size()];
}

// A form or a control: where a new or pasted control goes.
ControlRef PickContainer(Input& in) {
  // The low bit chooses between form and control, and the other bits are the index: 5 asks for
  // form 2, 6 for control 3, each wrapped to the list's size. A form must be open, as it is also
  // the fallback when no control is left.
  const std::uint8_t b = in.Byte();
  const std::vector<ControlRef> forms = designer::Forms();
  if (b & 1) return forms[(b >> 1) % forms.size()];
  const std::vector<ControlRef> all = AllControls();
  return all.empty() ? forms[0] : all[(b >> 1) % all.size()];
}

// One to three picks, each independent, so the same control can appear twice. The list is empty
// only when no control exists, because PickControl then gives 0.
std::vector<ControlRef> PickSome(Input& in) {
  std::vector<ControlRef> out;
  const int n = 1 + in.Byte() % 3;
  for (int i = 0; i < n; ++i)
    if (ControlRef r = PickControl(in)) out.push_back(r);
  return out;
}

// A byte modulo the table's size picks the row, so byte 23 takes row 3 of these 20. Adding or
// moving a row changes what an existing input replays.
constexpr std::pair<const char*, const char*> kEdits[] = {{"Caption", "x"},
                                                          {"Name", "Renamed"},
                                                          {"Name", "Text1"},
                                                          {"Index", "0"},
                                                          {"Index", ""},
                                                          {"Index", "2"},
                                                          {"Value", "True"},
                                                          {"Value", "False"},
                                                          {"Left", "-120"},
                                                          {"Width", "99999"},
                                                          {"FontSize", "0"},
                                                          {"FontSize", "12"},
                                                          {"BackColor", "&H000000FF&"},
                                                          {"Enabled", "False"},
                                                          {"BorderStyle", "1"},
                                                          {"TabIndex", "3"},
                                                          {"Text", "t"},
                                                          {"MousePointer", "11 - Hourglass"},
                                                          {"Tag", "tag"},
                                                          {"Top", "1e5"}};

// Every form writes as a form file that reads back with all its controls.
void CheckForms() {
  for (ControlRef f : designer::Forms()) {
    const std::string text = designer::SerializeForm(f);
    const designer::FormText read = designer::ReadFormText(text);
    Require(read.ok, "a form writes as a readable form file");
    std::size_t begins = 0, controls = 0;
    // Depth 0 is the form's own block; leaving it out makes the count comparable with the walk
    // below.
    for (const auto& it : read.items) begins += it.kind == designer::TextItemKind::Begin && it.depth >= 1;
    for (ControlRef k = HostWalkControls(f, WalkNextControl); k != 0;
         k = HostWalkControls(k, WalkNextControl))
      ++controls;
    Require(begins == controls, "the file holds a block for every control");
    // No two controls share a name unless they are members of one array with indexes of their own.
    std::vector<std::pair<std::string, int>> names;
    // Each control is compared with those before it, so every pair is met once. Two controls named
    // Option1 pass with indexes 0 and 1, but fail with 0 and 0, or when one has -1, the value used
    // for a missing Index.
    for (ControlRef k = HostWalkControls(f, WalkNextControl); k != 0;
         k = HostWalkControls(k, WalkNextControl)) {
      const std::string name = designer::PropertyAsText(k, "Name").value_or("");
      const int index = std::atoi(designer::PropertyAsText(k, "Index").value_or("-1").c_str());
      for (const auto& [n, i] : names)
        Require(!common::EqualsCodePageNoCase(n, name, designer::CodePage()) ||
                    (i >= 0 && index >= 0 && i != index),
                "names are unique but in arrays");
      names.emplace_back(name, index);
      // The host finds it by its name.
      bool found = false;
      // Members of an array share a name, so the first match may be another control. The search
      // goes on from each match until it meets k itself.
      for (ControlRef n = HostNextControlNamed(f, name.c_str(), 0); n != 0 && !found;
           n = HostNextControlNamed(f, name.c_str(), n))
        found = n == k;
      Require(found, "every control is found by its name");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ResetWorld();
  if (!designer::OpenSampleProject().ok) return 0;
  std::vector<std::pair<ControlRef, std::string>> before;
  // Taken before the first edit and kept by handle, for the byte comparison at the end.
  for (ControlRef f : designer::Forms()) before.emplace_back(f, designer::SerializeForm(f));

  Input in{data, size};
  bool outside = false;  // a change the designer's undo does not cover (a script's)
  // The cap bounds the time a long input takes, since all the forms are checked again after every
  // step.
  for (int steps = 0; !in.Empty() && steps < 60; ++steps) {
    // One byte carries the operation and two flags. The remainder is taken of the whole byte,
    // flags included: 0x41 is 65, so it runs case 9 with yes set and grid snapping. Each flag
    // pairing covers 64 values, enough to reach all 14 cases.
    const std::uint8_t op = in.Byte();
    const auto snap = (op & 0x80) ? designer::Snap::Free : designer::Snap::Grid;
    const bool yes = (op & 0x40) != 0;
    const designer::AskYesNo ask = [yes](const std::string&) { return yes; };
    switch (op % 14) {
      // Results are dropped here and in the cases below because an edit may be refused; what
      // counts is that the forms still pass CheckForms afterwards.
      case 0: (void)designer::MoveControls(PickSome(in), in.Twips(), in.Twips(), snap); break;
      case 1: (void)designer::SizeControls(PickSome(in), in.Twips(), in.Twips(), snap); break;
      case 2: {
        const ControlRef r = PickControl(in);
        (void)designer::PlaceControl(r, in.Twips(), in.Twips(), in.Twips(), in.Twips(), snap);
        break;
      }
      case 3: {
        const auto& tools = designer::ToolboxClasses();
        const ControlRef box = PickContainer(in);
        const std::string& cls = tools[in.Byte() % tools.size()];
        (void)designer::AddControl(box, cls, in.Twips(), in.Twips(), in.Twips(), in.Twips(), snap);
        break;
      }
      case 4: (void)designer::DeleteControls(PickSome(in)); break;
      case 5: (void)designer::CopyControls(PickSome(in)); break;
      case 6: (void)designer::PasteControls(PickContainer(in), ask); break;
      case 7: {
        const auto& [prop, text] = kEdits[in.Byte() % std::size(kEdits)];
        std::vector<ControlRef> targets = PickSome(in);
        // PickSome yields only controls, so an odd byte swaps in the first form to have a form's
        // properties edited too.
        if (in.Byte() & 1) targets = {designer::Forms()[0]};
        (void)designer::EditProperty(targets, prop, text);
        break;
      }
      // May come when there is nothing to undo, so a failure is accepted here, unlike in the final
      // loop.
      case 8: (void)designer::UndoDesignerEdit(); break;
      case 9: {
        const std::vector<ControlRef> some = PickSome(in);
        (void)designer::AlignControls(some, static_cast<designer::AlignTo>(in.Byte() % 7));
        break;
      }
      case 10: {
        const ControlRef box = PickContainer(in);
        // The factors widen the reach to about 18900 twips for the first pair and 37900 for the
        // second, negative values included.
        designer::SelectInRectangle(box, in.Twips() * 4, in.Twips() * 4, in.Twips() * 8, in.Twips() * 8, yes);
        break;
      }
      case 11: {
        const std::vector<ControlRef> forms = designer::Forms();
        const ControlRef f = forms[in.Byte() % forms.size()];
        (void)designer::DesignerKeyCommand(f, static_cast<designer::DesignerKey>(in.Byte() % 9), yes, ask);
        break;
      }
      case 12: {
        const std::vector<ControlRef> forms = designer::Forms();
        (void)designer::ViewForm(forms[in.Byte() % forms.size()]);
        (void)designer::ViewProperties();
        break;
      }
      case 13: {  // a script renames a control, through the host's service
        static const char* const kNames[] = {"Text1", "Command1", "Label1", "Option1", "Frame1", "Picture1"};
        const ControlRef r = PickControl(in);
        // A negative p covers both no control to pick and no Name property; the step then changes
        // nothing and outside stays as it was.
        const std::int16_t p = r ? FindProperty(r, "Name") : -1;
        if (p < 0) break;
        HostSetProperty(r, static_cast<std::uint16_t>(p),
                        reinterpret_cast<std::uintptr_t>(kNames[in.Byte() % 6]));
        // Set whether or not the host took the name, as its answer is not looked at. This gives up
        // only the final byte comparison; the name checks still apply after the rename.
        outside = true;
        break;
      }
    }
    // Run after every step, refused ones included, so a failure points at the step that caused it.
    CheckForms();
  }

  // This ends only if undoing does not itself count as a new edit to undo.
  while (designer::CanUndoDesignerEdit())
    Require(designer::UndoDesignerEdit().ok, "every edit can be undone");
  // Checked even after a script's rename: undoing around it must still leave readable forms with
  // unique names.
  CheckForms();
  if (outside) return 0;
  for (const auto& [f, text] : before)
    Require(designer::SerializeForm(f) == text, "undoing every edit gives the form back");
  return 0;
}
