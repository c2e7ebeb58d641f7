#include "app/designer_tools.h"

#include <cstdio>
#include <deque>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/designer_window.h"
#include "app/page_protocol.h"
#include "designer/designer.h"
#include "designer/editing.h"
#include "designer/form_window.h"
#include "designer/properties_view.h"
#include "editor/editor.h"
#include "host/host_services.h"
#include "platform/display.h"

namespace {

using Json = nlohmann::json;

// The page's commands wait for the window's own message, so a refusal's box
// runs in an ordinary dispatch and not while input is being taken.
constexpr UINT kRunCommands = WM_USER + 0x0410;

HWND gProperties = 0;
HWND gProject = 0;
HWND gToolbox = 0;
bool gRegistered = false;
std::deque<std::string> gPending;

const char* EditKindName(designer::EditKind k) {
  switch (k) {
    case designer::EditKind::Text: return "text";
    case designer::EditKind::Number: return "number";
    case designer::EditKind::Boolean: return "boolean";
    case designer::EditKind::Choice: return "choice";
    case designer::EditKind::Color: return "color";
    case designer::EditKind::Font: return "font";
    case designer::EditKind::Picture: return "picture";
  }
  return "text";
}

std::string ColorText(std::uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "&H%08X&", static_cast<unsigned>(v));
  return buf;
}

DecorationSnapshot Item(std::uint32_t id, std::string kind, std::string name, std::string caption) {
  DecorationSnapshot d;
  d.id = id;
  d.kind = std::move(kind);
  d.name = std::move(name);
  d.caption = std::move(caption);
  return d;
}

// The properties window's contents: the target, the pick list, then one row
// per property; a row's caption is its shown text, its value as the file
// writes it, then what its drop-down offers, one a line (a colour "name\tvalue").
void DecorateProperties(WindowSnapshot& s) {
  const designer::PropertiesView v = designer::ViewProperties();
  DecorationSnapshot target = Item(1, "target", v.name, v.className);
  target.depth = static_cast<int>(v.targets.size());
  s.decorations.push_back(std::move(target));
  for (const designer::PickEntry& p : v.pick) {
    DecorationSnapshot d = Item(p.ref, "pick", "", p.label);
    d.selected = v.targets.size() == 1 && v.targets.front() == p.ref;
    s.decorations.push_back(std::move(d));
  }
  std::uint32_t id = 0x10000000;
  for (const designer::PropertyRow& r : v.rows) {
    std::string caption = r.shown + "\n" + r.value;
    if (r.edit == designer::EditKind::Color) {
      for (const auto* list : {&designer::SystemColors(), &designer::PaletteColors()})
        for (const designer::NamedColor& c : *list) caption += "\n" + c.name + "\t" + ColorText(c.value);
    } else {
      for (const std::string& c : r.choices) caption += "\n" + c;
    }
    DecorationSnapshot d = Item(id++, std::string("row:") + EditKindName(r.edit), r.name, std::move(caption));
    d.selected = r.mixed;
    s.decorations.push_back(std::move(d));
  }
}

// The project window: the project file, then one entry per form (selected: the
// active one; visible false: changed since it was saved).
void DecorateProject(WindowSnapshot& s) {
  const designer::ProjectView v = designer::ViewProject();
  s.decorations.push_back(Item(1, "projectfile", v.projectFile, v.projectFile));
  for (const designer::ProjectEntry& f : v.forms) {
    DecorationSnapshot d = Item(f.form, "form", f.name, f.file);
    d.selected = f.active;
    d.visible = !f.changed;
    s.decorations.push_back(std::move(d));
  }
}

// The toolbox: the standard classes in its order.
void DecorateToolbox(WindowSnapshot& s) {
  std::uint32_t id = 1;
  for (const std::string& cls : designer::ToolboxClasses())
    s.decorations.push_back(Item(id++, "tool", cls, cls));
}

void Decorate(HWND hwnd, WindowSnapshot& s) {
  if (hwnd == 0) return;
  if (hwnd == gProperties)
    DecorateProperties(s);
  else if (hwnd == gProject)
    DecorateProject(s);
  else if (hwnd == gToolbox)
    DecorateToolbox(s);
  else if (hwnd == DesignerWindow()) {
    s.decorations.push_back(Item(1, "desktop", "", DesktopColor()));  // the page's desktop is drawn in it
    // Whether closing the page would lose work: a form changed since it was
    // saved, or the script since it was last saved or opened.
    bool unsaved = ScriptModified != 0;
    for (const designer::ProjectEntry& f : designer::ViewProject().forms) unsaved = unsaved || f.changed;
    DecorationSnapshot d = Item(2, "unsaved", "", "");
    d.visible = unsaved;
    s.decorations.push_back(std::move(d));
  }
}

void Queue(const std::string& command) {
  gPending.push_back(command);
  if (gProperties != 0) PostMessage(gProperties, kRunCommands, 0, 0);
}

LRESULT ToolProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kRunCommands) {
    while (!gPending.empty()) {
      const std::string command = std::move(gPending.front());
      gPending.pop_front();
      RunToolCommand(command);
    }
    return 0;
  }
  // The tool windows are hidden by their close box, as the designer's are.
  if (message == WM_CLOSE) return ShowWindow(hwnd, SW_HIDE), 0;
  return DefWindowProc(hwnd, message, wParam, lParam);
}

ControlRef ActiveForm() {
  const std::vector<ControlRef> forms = designer::Forms();
  return forms.empty() ? 0 : forms.front();
}

std::string Text(const Json& j, const char* key) {
  auto it = j.find(key);
  return it != j.end() && it->is_string() ? Utf8ToWindows1252(it->get_ref<const std::string&>())
                                          : std::string();
}

double Number(const Json& j, const char* key) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_number()) return 0;
  const double d = it->get<double>();
  return d > -1e7 && d < 1e7 ? d : 0;  // twips of a form, far beyond any
}

bool Flag(const Json& j, const char* key) {
  auto it = j.find(key);
  return it != j.end() && it->is_boolean() && it->get<bool>();
}

ControlRef Ref(const Json& j, const char* key) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_number_unsigned()) return 0;
  const auto v = it->get<std::uint64_t>();
  return v <= 0xFFFFFFFFu ? static_cast<ControlRef>(v) : 0;
}

void Show(const designer::Status& st) {
  if (!st.ok)
    MessageBox(gProperties, st.message.c_str(), designer::DesignerTitle, MB_OK | MB_ICONEXCLAMATION);
}

}  // namespace

void RunToolCommand(const std::string& command) {
  const Json j = Json::parse(command, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return;
  const std::string op = Text(j, "op");
  const ControlRef form = ActiveForm();
  if (op == "edit") {
    Show(designer::EditProperty(designer::ViewProperties().targets, Text(j, "property"), Text(j, "text")));
  } else if (op == "font") {
    designer::FontChoice f;
    f.name = Text(j, "name");
    f.size = Number(j, "size");
    f.bold = Flag(j, "bold");
    f.italic = Flag(j, "italic");
    f.underline = Flag(j, "underline");
    f.strikethru = Flag(j, "strikethru");
    Show(designer::EditFont(designer::ViewProperties().targets, f));
  } else if (op == "picture") {
    Show(designer::ChoosePictureFile(designer::ViewProperties().targets, Text(j, "property")));
  } else if (op == "pick") {
    // The form itself, or one of its controls: it alone is selected.
    const ControlRef ref = Ref(j, "control");
    if (form == 0) return;
    std::vector<ControlRef> only;
    for (const designer::PickEntry& p : designer::ViewProperties().pick)
      if (p.ref == ref && ref != form) only.push_back(ref);
    designer::SelectOnly(only);
  } else if ((op == "move" || op == "size" || op == "add" || op == "addCentered" || op == "band") &&
             HostGetMode() == HostModeRunning) {
    // A drag or a drawing on a running form changes nothing, as on the running program.
  } else if (op == "move" || op == "size") {
    const std::vector<ControlRef> sel = designer::SelectedControls(form);
    const designer::Snap snap =
        Flag(j, "free") || !AlignToGrid() ? designer::Snap::Free : designer::Snap::Grid;
    // A drag that ends over another container (or the form) moves the controls into it.
    if (op == "move" && j.contains("x") && j.contains("y"))
      Show(designer::MoveControlsInto(sel, Number(j, "dx"), Number(j, "dy"), snap,
                                      designer::ContainerAt(form, Number(j, "x"), Number(j, "y"), sel)));
    else if (op == "move")
      Show(designer::MoveControls(sel, Number(j, "dx"), Number(j, "dy"), snap));
    else
      Show(designer::SizeControls(sel, Number(j, "dw"), Number(j, "dh"), snap));
  } else if (op == "add") {
    // Drawn over a frame or picture box, it goes into it.
    Show(designer::AddControlOnForm(
        form, Text(j, "class"), Number(j, "left"), Number(j, "top"), Number(j, "width"), Number(j, "height"),
        Flag(j, "free") || !AlignToGrid() ? designer::Snap::Free : designer::Snap::Grid));
  } else if (op == "addCentered") {
    // A double-click on the toolbox: one of the class's own size in the middle of the current form.
    if (form != 0) Show(designer::AddControlCentered(form, Text(j, "class")));
  } else if (op == "band") {
    // Drawn inside a frame or picture box (with Ctrl), the band selects among its
    // controls, in its coordinates; the container must be one of this form's.
    ControlRef in = form;
    if (const ControlRef c = Ref(j, "container"); c != 0 && form != 0) {
      in = 0;
      for (const designer::PickEntry& p : designer::ViewProperties().pick)
        if (p.ref == c && c != form) in = c;
    }
    if (in != 0)
      designer::SelectInRectangle(in, Number(j, "left"), Number(j, "top"), Number(j, "width"),
                                  Number(j, "height"), Flag(j, "add"));
  } else if (op == "viewForm") {
    Show(designer::ViewForm(Ref(j, "form")));
  } else if (op == "saveForm") {
    Show(designer::SaveForm(Ref(j, "form")));
  }
}

void CreateDesignerTools() {
  if (!gRegistered) {
    for (const char* name : {PropertiesClassName, ProjectClassName, ToolboxClassName}) {
      WNDCLASS wc;
      wc.lpfnWndProc = &ToolProc;
      wc.lpszClassName = name;
      (void)RegisterClass(&wc);
    }
    gRegistered = true;
  }
  const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_VISIBLE;
  if (gProject == 0)
    gProject = CreateWindow(ProjectClassName, "Project", style, 764, 44, 256, 180, 0, 0, 0, nullptr);
  if (gToolbox == 0)
    gToolbox = CreateWindow(ToolboxClassName, "Toolbox", style, 4, 560, 300, 110, 0, 0, 0, nullptr);
  if (gProperties == 0)
    gProperties =
        CreateWindow(PropertiesClassName, "Properties", style, 764, 228, 256, 420, 0, 0, 0, nullptr);
  designer::SetToolWindowDecorator(&Decorate);
  SetToolCommandHandler(&Queue);
}

void DestroyDesignerTools() {
  SetToolCommandHandler(nullptr);
  designer::SetToolWindowDecorator(nullptr);
  if (gProperties != 0) DestroyWindow(gProperties);
  if (gProject != 0) DestroyWindow(gProject);
  if (gToolbox != 0) DestroyWindow(gToolbox);
  gProperties = gProject = gToolbox = 0;
  gPending.clear();
  for (const char* name : {PropertiesClassName, ProjectClassName, ToolboxClassName}) UnregisterClass(name, 0);
  gRegistered = false;
}

HWND PropertiesWindow() { return gProperties; }
HWND ProjectWindow() { return gProject; }
HWND ToolboxWindow() { return gToolbox; }
