// The counting and indexing services against the walk they stand in for: on
// random forms with control arrays, nested containers, menus and names in
// every letter case, after random renames, Index changes and activations,
// each service must give exactly what walking HostWalkControls gives.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "designer/designer.h"
#include "host/host_services.h"
#include "platform/events.h"
#include "platform/platform.h"
#include "script/eval/property.h"
#include "support/fixture.h"
#include "undo/journal.h"

namespace {

// The Name property's text, read as a script reads it.
std::string NameOf(ControlRef r) {
  const std::int16_t p = FindProperty(r, "name");
  if (p < 0) return {};
  std::uint8_t buf[4] = {0, 0, 0, 0};
  HostGetProperty(r, static_cast<std::uint16_t>(p), buf);
  std::uint32_t h = 0;
  std::memcpy(&h, buf, 4);
  std::string s = HostDerefString(h);
  HostFreeString(h);
  return s;
}

bool SameNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The walk, as the resolver walked before the services.
std::vector<ControlRef> WalkForms() {
  std::vector<ControlRef> out;
  const HWND w = FindWindow("ThunderForm", nullptr);
  if (w == 0) return out;
  const ControlRef any = HostControlFromWindow(w);
  for (ControlRef f = HostWalkControls(any, WalkFirstForm); f != 0; f = HostWalkControls(f, WalkNextForm))
    out.push_back(f);
  return out;
}

std::vector<ControlRef> WalkControls(ControlRef form) {
  std::vector<ControlRef> out;
  for (ControlRef k = HostWalkControls(HostWalkControls(form, WalkControlListHead), WalkNextControl); k != 0;
       k = HostWalkControls(k, WalkNextControl))
    out.push_back(k);
  return out;
}

std::vector<ControlRef> Named(const std::vector<ControlRef>& refs, const std::string& name) {
  std::vector<ControlRef> out;
  for (ControlRef r : refs)
    if (SameNoCase(NameOf(r), name)) out.push_back(r);
  return out;
}

std::vector<ControlRef> ServiceControlsNamed(ControlRef form, const std::string& name) {
  std::vector<ControlRef> out;
  for (ControlRef k = HostNextControlNamed(form, name.c_str(), 0); k != 0 && out.size() < 100000;
       k = HostNextControlNamed(form, name.c_str(), k))
    out.push_back(k);
  return out;
}

std::vector<ControlRef> ServiceFormsNamed(const std::string& name) {
  std::vector<ControlRef> out;
  for (ControlRef f = HostNextFormNamed(name.c_str(), 0); f != 0 && out.size() < 100000;
       f = HostNextFormNamed(name.c_str(), f))
    out.push_back(f);
  return out;
}

// A small pool of names, so that arrays form and renames collide.
const char* const kNames[] = {"Alpha", "Beta", "Gamma", "Delta", "Item", "Opt", "Box", "mnuFile", "x"};
const char* const kFormNames[] = {"Main", "Entry", "About", "Tools", "Form1"};

std::string RandomCase(std::mt19937& rng, std::string s) {
  for (char& c : s)
    if (rng() % 3 == 0)
      c = (c >= 'a' && c <= 'z')   ? static_cast<char>(c - 32)
          : (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32)
                                   : c;
  return s;
}

// A form file of up to `most` controls: containers (Frame, PictureBox) nested up
// to three deep, option and check box arrays, plain controls, and a menu tree
// at the end. Names repeat across arrays; the indexes of one name are distinct.
std::string RandomForm(std::mt19937& rng, const std::string& formName, int most) {
  std::string text = "VERSION 2.00\r\nBegin Form " + formName + "\r\n   Caption = \"F\"\r\n";
  int made = 0;
  int serial = 0;
  std::set<std::string> used;  // lower-case names taken by a control that is no array member
  std::map<std::string, std::set<int>> arrayIndexes;  // the indexes each array name has given out
  std::function<void(int, const std::string&)> body = [&](int depth, const std::string& pad) {
    const int count = static_cast<int>(rng() % 6);
    for (int i = 0; i < count && made < most; ++i) {
      const int kind = static_cast<int>(rng() % 6);
      if (kind <= 1 && depth < 3) {
        const char* cls = kind == 0 ? "Frame" : "PictureBox";
        text += pad + "Begin " + cls + " Cont" + std::to_string(serial++) + "\r\n";
        ++made;
        body(depth + 1, pad + "   ");
        text += pad + "End\r\n";
      } else if (kind == 2) {
        // An array: a pool name with the suffix of its class, members with distinct indexes.
        const char* cls = rng() % 2 ? "OptionButton" : "CheckBox";
        const std::string base = std::string(kNames[rng() % 7]) + (cls[0] == 'O' ? "O" : "C");
        const std::string name = RandomCase(rng, base);
        std::set<int>& taken = arrayIndexes[base];  // one name's members across the form
        const int members = 1 + static_cast<int>(rng() % 4);
        for (int m = 0; m < members && made < most; ++m) {
          int index = static_cast<int>(rng() % 8);
          if (!taken.insert(index).second) continue;
          text += pad + "Begin " + cls + " " + name + "\r\n" + pad + "   Index = " + std::to_string(index) +
                  "\r\n" + pad + "End\r\n";
          ++made;
        }
      } else {
        const char* cls = kind == 3 ? "CommandButton" : kind == 4 ? "TextBox" : "Label";
        std::string name = RandomCase(rng, std::string(kNames[rng() % 7]) + std::to_string(rng() % 5));
        std::string key = name;
        for (char& c : key) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
        if (!used.insert(key).second) name += "_" + std::to_string(serial++);
        text += pad + "Begin " + cls + " " + name + "\r\n" + pad + "End\r\n";
        ++made;
      }
    }
  };
  body(0, "   ");
  const int menus = static_cast<int>(rng() % 3);
  for (int m = 0; m < menus; ++m) {
    text += "   Begin Menu mnuTop" + std::to_string(m) + "\r\n      Caption = \"M\"\r\n";
    const int items = static_cast<int>(rng() % 4);
    for (int k = 0; k < items; ++k)
      text += "      Begin Menu mnuItem" + std::to_string(m) + "_" + std::to_string(k) +
              "\r\n         Caption = \"I\"\r\n      End\r\n";
    text += "   End\r\n";
  }
  text += "End\r\n";
  return text;
}

class IndexServices : public QuilmarkTest {
 protected:
  // Every service against the walk, on every form and every name of the pool
  // (in a case of its own), plus a name no control has.
  void ExpectServicesMatchTheWalk(std::mt19937& rng, const std::string& when) {
    SCOPED_TRACE(when);
    const std::vector<ControlRef> forms = WalkForms();
    ASSERT_EQ(HostFormCount(), forms.size());
    for (std::uint32_t i = 0; i < forms.size(); ++i) ASSERT_EQ(HostFormAt(i), forms[i]) << "form " << i;
    EXPECT_EQ(HostFormAt(static_cast<std::uint32_t>(forms.size())), 0u);
    std::vector<std::string> names;
    for (ControlRef f : forms) {
      names.push_back(NameOf(f));
      for (ControlRef k : WalkControls(f)) names.push_back(NameOf(k));
    }
    names.push_back("NoSuchName");
    for (const char* n : kFormNames) names.emplace_back(n);
    for (ControlRef f : forms) {
      const std::vector<ControlRef> controls = WalkControls(f);
      ASSERT_EQ(HostControlCount(f), controls.size()) << NameOf(f);
      for (std::uint32_t i = 0; i < controls.size(); ++i)
        ASSERT_EQ(HostControlAt(f, i), controls[i]) << NameOf(f) << " control " << i;
      EXPECT_EQ(HostControlAt(f, static_cast<std::uint32_t>(controls.size())), 0u);
      EXPECT_EQ(HostControlAt(f, 0xFFFFFFFFu), 0u);
      for (const std::string& n : names) {
        const std::string asked = RandomCase(rng, n);
        ASSERT_EQ(ServiceControlsNamed(f, asked), Named(controls, asked)) << NameOf(f) << " " << asked;
      }
      // A control's Name and Index as the host gives them to the journal, and
      // the journal's lookup by form name, name and Index: what the properties
      // read and what the walk finds first.
      const std::string formName = NameOf(f);
      std::vector<ControlRef> withForm = controls;
      withForm.insert(withForm.begin(), f);
      for (ControlRef k : withForm) {
        const char* name = HostControlName(k);
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(name, NameOf(k));
        EXPECT_EQ(HostControlIndex(k), ReadControlIndex(k)) << NameOf(k);
      }
      // (The first form of this name is the one the journal finds.)
      const std::vector<ControlRef> firstFormControls = WalkControls(Named(forms, formName).front());
      for (ControlRef k : controls) {
        const std::string asked = RandomCase(rng, NameOf(k));
        for (const std::int16_t index :
             {ReadControlIndex(k), static_cast<std::int16_t>(ReadControlIndex(k) + 1)}) {
          ControlRef walked = 0;
          for (ControlRef w : Named(firstFormControls, asked)) {
            if (ReadControlIndex(w) == index) {
              walked = w;
              break;
            }
          }
          EXPECT_EQ(FindControlByName(RandomCase(rng, formName).c_str(), asked.c_str(), index), walked)
              << formName << "!" << asked << "(" << index << ")";
        }
      }
      // A control has no list of its own, as the walk from it finds none.
      if (!controls.empty()) {
        EXPECT_EQ(HostControlCount(controls[0]), WalkControls(controls[0]).size());
        EXPECT_EQ(HostControlAt(controls[0], 0), 0u);
        EXPECT_EQ(HostNextControlNamed(controls[0], names[0].c_str(), 0), 0u);
      }
      EXPECT_EQ(HostControlFromWindow(0), 0u);
    }
    for (const std::string& n : names) {
      const std::string asked = RandomCase(rng, n);
      ASSERT_EQ(ServiceFormsNamed(asked), Named(forms, asked)) << asked;
    }
  }

  // One random change: a rename (to a pool name, often one another control
  // has), an Index change, an activation, or another form opened. The designer may refuse a change;
  // the services must agree with the walk either way.
  std::string RandomChange(std::mt19937& rng) {
    const std::vector<ControlRef> forms = WalkForms();
    const ControlRef form = forms[rng() % forms.size()];
    const std::vector<ControlRef> controls = WalkControls(form);
    const int what = static_cast<int>(rng() % 6);
    if (what == 5) {
      const std::string name = RandomCase(rng, kFormNames[rng() % 5]);
      EXPECT_TRUE(designer::OpenFormText(RandomForm(rng, name, 20), "more.frm").ok);
      return "open " + name;
    }
    if (what == 0) {
      designer::ActivateForm(form);
      return "activate " + NameOf(form);
    }
    if (what == 1 || controls.empty()) {
      const std::string name = RandomCase(rng, kFormNames[rng() % 5]);
      Set(form, "Name", name);
      return "rename form to " + name;
    }
    const ControlRef control = controls[rng() % controls.size()];
    if (what == 2) {
      const std::int16_t p = FindProperty(control, "Index");
      if (p < 0) return "no Index";
      const int index = static_cast<int>(rng() % 9) - 1;
      HostSetProperty(control, static_cast<std::uint16_t>(p),
                      static_cast<std::uintptr_t>(static_cast<std::uint16_t>(index)));
      return "index " + std::to_string(index);
    }
    // Rename to another control's name, to a pool name, or back and forth.
    std::string name = what == 3
                           ? NameOf(controls[rng() % controls.size()])
                           : std::string(kNames[rng() % 9]) + (rng() % 2 ? "" : std::to_string(rng() % 5));
    name = RandomCase(rng, name);
    Set(control, "Name", name);
    return "rename control to " + name;
  }

  static void Set(ControlRef r, const char* prop, const std::string& text) {
    const std::int16_t p = FindProperty(r, prop);
    ASSERT_GE(p, 0);
    HostSetProperty(r, static_cast<std::uint16_t>(p), reinterpret_cast<std::uintptr_t>(text.c_str()));
  }
};

TEST_F(IndexServices, AnswerWhatTheWalkAnswersOnRandomFormsAfterRandomChanges) {
  std::mt19937 rng(20261221u);
  for (int project = 0; project < 60; ++project) {
    ResetEverything();
    const int formCount = 1 + static_cast<int>(rng() % 5);
    for (int f = 0; f < formCount; ++f) {
      // Form names repeat now and then, in any case, as separate files may have them.
      const std::string name = RandomCase(rng, std::string(kFormNames[rng() % 5]));
      const std::string text = RandomForm(rng, name, 40);
      ASSERT_TRUE(designer::OpenFormText(text, "f" + std::to_string(f) + ".frm").ok) << text;
    }
    ExpectServicesMatchTheWalk(rng, "project " + std::to_string(project) + " as loaded");
    for (int step = 0; step < 25; ++step) {
      const std::string change = RandomChange(rng);
      ExpectServicesMatchTheWalk(
          rng, "project " + std::to_string(project) + " step " + std::to_string(step) + ": " + change);
      if (HasFatalFailure()) return;
    }
  }
}

// Refs the designer does not know, and forms closed by a reset, give nothing.
TEST_F(IndexServices, DeadRefsAndAnEmptyDesignerGiveNothing) {
  EXPECT_EQ(HostFormCount(), 0u);
  EXPECT_EQ(HostFormAt(0), 0u);
  EXPECT_EQ(HostNextFormNamed("Form1", 0), 0u);
  ASSERT_TRUE(designer::OpenSampleProject().ok);
  const ControlRef form1 = designer::FindByPath("Form1");
  ASSERT_NE(form1, 0u);
  const ControlRef first = HostControlAt(form1, 0);
  ASSERT_NE(first, 0u);
  const std::string firstName = NameOf(first);
  designer::ResetDesigner();
  for (ControlRef dead : {form1, first, 0xFFFFFFF0u}) {
    EXPECT_EQ(HostControlCount(dead), 0u);
    EXPECT_EQ(HostControlAt(dead, 0), 0u);
    EXPECT_EQ(HostNextControlNamed(dead, firstName.c_str(), 0), 0u);
    EXPECT_EQ(HostNextFormNamed("Form1", dead), 0u);
    EXPECT_EQ(HostControlName(dead), nullptr);
    EXPECT_EQ(HostControlIndex(dead), -1);
    EXPECT_EQ(HostControlNamedIndexed(dead, firstName.c_str(), -1), 0u);
  }
  EXPECT_EQ(HostNextControlNamed(form1, nullptr, 0), 0u);
  EXPECT_EQ(HostNextFormNamed(nullptr, 0), 0u);
}

// The journal's lookup finds a control array's members by their Index, and
// follows an Index change and a rename at once: the old name and Index find
// nothing any more, the new ones find the control.
TEST_F(IndexServices, ArrayMembersAreFoundByIndexThroughTheirChanges) {
  const std::string text =
      "VERSION 2.00\r\nBegin Form Arr\r\n"
      "   Begin CommandButton Cmd\r\n      Index           =   1\r\n   End\r\n"
      "   Begin CommandButton Cmd\r\n      Index           =   2\r\n   End\r\n"
      "   Begin CommandButton Cmd\r\n      Index           =   4\r\n   End\r\n"
      "End\r\n";
  ASSERT_TRUE(designer::OpenFormText(text, "arr.frm").ok);
  const ControlRef form = designer::FindByPath("Arr");
  ASSERT_EQ(HostControlCount(form), 3u);
  const ControlRef first = HostControlAt(form, 0);
  const ControlRef third = HostControlAt(form, 2);
  EXPECT_EQ(FindControlByName("arr", "CMD", 1), first);
  EXPECT_EQ(FindControlByName("Arr", "Cmd", 4), third);
  EXPECT_EQ(FindControlByName("Arr", "Cmd", 3), 0u);
  EXPECT_EQ(FindControlByName("Arr", "Cmd", -1), 0u);
  const std::int16_t indexProp = FindProperty(first, "Index");
  ASSERT_GE(indexProp, 0);
  HostSetProperty(first, static_cast<std::uint16_t>(indexProp), 3);
  ASSERT_EQ(ReadControlIndex(first), 3);
  EXPECT_EQ(FindControlByName("Arr", "Cmd", 1), 0u);
  EXPECT_EQ(FindControlByName("Arr", "Cmd", 3), first);
  const std::int16_t nameProp = FindProperty(third, "Name");
  HostSetProperty(third, static_cast<std::uint16_t>(nameProp), reinterpret_cast<std::uintptr_t>("Other"));
  EXPECT_EQ(FindControlByName("Arr", "Cmd", 4), 0u);
  EXPECT_EQ(FindControlByName("Arr", "other", 4), third);
}

// Each change the index follows, on its own, with what it must show right after.
TEST_F(IndexServices, FollowEachRenameIndexChangeAndActivationAtOnce) {
  ASSERT_TRUE(designer::OpenSampleProject().ok);
  const ControlRef form1 = designer::FindByPath("Form1");
  const ControlRef form2 = designer::FindByPath("Form2");
  ASSERT_NE(form1, 0u);
  ASSERT_NE(form2, 0u);
  ASSERT_EQ(HostFormAt(0), form1);
  const ControlRef first = HostControlAt(form1, 0);
  const std::string oldName = NameOf(first);

  // A rename: found under the new name at once, no longer under the old one.
  const std::string renamed = "Renamed";
  HostSetProperty(first, static_cast<std::uint16_t>(FindProperty(first, "Name")),
                  reinterpret_cast<std::uintptr_t>(renamed.c_str()));
  EXPECT_EQ(HostNextControlNamed(form1, "RENAMED", 0), first);
  EXPECT_EQ(Named(WalkControls(form1), oldName), ServiceControlsNamed(form1, oldName));
  EXPECT_EQ(HostControlAt(form1, 0), first);  // a rename moves nothing

  // A form's rename.
  const std::string mainName = "MainForm";
  HostSetProperty(form2, static_cast<std::uint16_t>(FindProperty(form2, "Name")),
                  reinterpret_cast<std::uintptr_t>(mainName.c_str()));
  EXPECT_EQ(HostNextFormNamed("mainform", 0), form2);
  EXPECT_EQ(HostNextFormNamed("Form2", 0), 0u);

  // An activation: the form comes first, the others keep their order behind it.
  const std::vector<ControlRef> before = WalkForms();
  designer::ActivateForm(form2);
  ASSERT_EQ(HostFormAt(0), form2);
  const std::vector<ControlRef> after = WalkForms();
  for (std::uint32_t i = 0; i < after.size(); ++i) EXPECT_EQ(HostFormAt(i), after[i]);
  EXPECT_EQ(HostWalkControls(form2, WalkNextForm), form1);

  // An Index change makes a control an array member; the name still finds it.
  const std::int16_t indexProp = FindProperty(first, "Index");
  ASSERT_GE(indexProp, 0);
  HostSetProperty(first, static_cast<std::uint16_t>(indexProp), 3);
  EXPECT_EQ(ReadControlIndex(first), 3);
  EXPECT_EQ(HostNextControlNamed(form1, "Renamed", 0), first);
}

}  // namespace
