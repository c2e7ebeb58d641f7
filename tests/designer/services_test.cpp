// The designer behind the host control services: forms, walks, models, property
// values, handles and the designer's refusals.
#include <gtest/gtest.h>

#include <limits>

#include <cstring>
#include <string>
#include <vector>

#include "designer/designer.h"
#include "host/host_services.h"
#include "platform/events.h"
#include "platform/platform.h"
#include "script/eval/property.h"
#include "script/state.h"
#include "support/fixture.h"

namespace {

// Runs the host control services against a sample project opened anew for each test, and checks
// what scripts and the host would see. Tests turn a path into a ref, find a property's index by
// name, then read or write that property through the host calls. Much of the outcome comes back
// through shared state: EngineState, CurrentValue, the recorded events and the handle counters.
// FindProperty also leaves the property's type in EngineState, so a lookup has to come before the
// ReadProperty that depends on it. Tests that count events clear the record just before the step
// they measure.
class DesignerServices : public QuilmarkTest {
 protected:
  void SetUp() override {
    QuilmarkTest::SetUp();
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs on a project that
    // failed to open.
    ASSERT_TRUE(designer::OpenSampleProject().ok);
  }
  // The check is not fatal: an unknown path is reported and the test goes on with ref 0.
  ControlRef Ref(const char* path) {
    ControlRef r = designer::FindByPath(path);
    EXPECT_NE(r, 0u) << path;
    return r;
  }
  // The name arrives as a four-byte string handle, not as characters. The text is copied into a
  // std::string before the handle is freed, and the caller of HostGetProperty owns that handle, so
  // leaving out the free would leave it live.
  std::string Name(ControlRef r) {
    std::uint8_t buf[4];
    std::int16_t p = FindProperty(r, "name");
    HostGetProperty(r, static_cast<std::uint16_t>(p), buf);
    std::uint32_t h;
    std::memcpy(&h, buf, 4);
    std::string s = HostDerefString(h);
    HostFreeString(h);
    return s;
  }
  // Reads a property as a script does, returning its kind.
  ValueKind Read(ControlRef r, const char* prop) {
    EngineState.CurrentControl = r;
    // ReadProperty takes no arguments: it works from the control and index stored here and from
    // the type that FindProperty sets as a side effect. A missing property gives -1, which is
    // reported without stopping the test.
    EngineState.CurrentProperty = FindProperty(r, prop);
    EXPECT_GE(EngineState.CurrentProperty, 0) << prop;
    return ReadProperty();
  }
  // The value is one machine word whose meaning depends on the property: the bits of a single, a
  // pointer to text, a handle or a plain integer. The ASSERT returns from this helper only, so
  // after an unknown property nothing is set but the calling test continues.
  void Set(ControlRef r, const char* prop, std::uintptr_t v) {
    std::int16_t p = FindProperty(r, prop);
    ASSERT_GE(p, 0) << prop;
    HostSetProperty(r, static_cast<std::uint16_t>(p), v);
  }
  // Passes the bit pattern, not the converted number: 1560.0f travels as 0x44C30000, where a plain
  // cast would give the integer 1560.
  static std::uintptr_t Single(float f) {
    std::uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
  }
};

TEST_F(DesignerServices, SampleFormsHaveWindowsAndTheFirstFileIsTheFirstForm) {
  EXPECT_EQ(designer::FormCount(), 3u);
  HWND w = FindWindow("ThunderForm", nullptr);
  ASSERT_NE(w, 0u);
  ControlRef any = HostControlFromWindow(w);
  ASSERT_NE(any, 0u);
  // The search by class alone may return the window of whichever form, so the walk to the first
  // form gives the file order a fixed starting point.
  ControlRef first = HostWalkControls(any, WalkFirstForm);
  EXPECT_EQ(Name(first), "Form1");
  EXPECT_EQ(Name(HostWalkControls(first, WalkNextForm)), "Form2");
  EXPECT_EQ(Name(HostWalkControls(HostWalkControls(first, WalkNextForm), WalkNextForm)), "frmAbout");
  // The walk ends at the last form with 0 and does not wrap round to the first.
  EXPECT_EQ(HostWalkControls(designer::FindByPath("frmAbout"), WalkNextForm), 0u);
  EXPECT_STREQ(ModelClassName(first), "form");
  // Every form's window is of the form class, placed at twips / 15.
  for (ControlRef f : designer::Forms()) {
    bool found = false;
    // The walk over sibling windows also meets windows of other classes, so the class is checked
    // before the window is matched to the form.
    for (HWND h = FindWindow("ThunderForm", nullptr); h; h = GetWindow(h, GW_HWNDNEXT))
      if (GetClassNameString(h) == "ThunderForm" && HostControlFromWindow(h) == f) found = true;
    EXPECT_TRUE(found) << designer::PathOf(f);
  }
  EXPECT_EQ(HostControlFromWindow(0), 0u);
}

TEST_F(DesignerServices, ControlListHoldsContainedControlsAndMenusInFileOrder) {
  ControlRef form = Ref("Form1");
  ControlRef head = HostWalkControls(form, WalkControlListHead);
  std::vector<std::string> names;
  // The head is only a starting point: the loop steps past it before taking a name, and a ref of 0
  // ends the list.
  for (ControlRef c = HostWalkControls(head, WalkNextControl); c; c = HostWalkControls(c, WalkNextControl))
    names.push_back(designer::PathOf(c));
  std::vector<std::string> want = {
      "Form1!Text1",      "Form1!Command1",   "Form1!Command2", "Form1!Frame1",   "Form1!Option1(0)",
      "Form1!Option1(1)", "Form1!Option1(2)", "Form1!Picture1", "Form1!Check1",   "Form1!Image1",
      "Form1!Label2",     "Form1!List1",      "Form1!Combo1",   "Form1!HScroll1", "Form1!Timer1",
      "Form1!Shape1",     "Form1!Line1",      "Form1!Label1",   "Form1!mnuFile",  "Form1!mnuFileNew",
      "Form1!mnuFileExit"};
  EXPECT_EQ(names, want);
  EXPECT_EQ(HostWalkControls(Ref("Form1!Option1(2)"), WalkContainer), Ref("Form1!Frame1"));
  EXPECT_EQ(HostWalkControls(Ref("Form1!Check1"), WalkContainer), Ref("Form1!Picture1"));
  EXPECT_EQ(HostWalkControls(Ref("Form1!Text1"), WalkContainer), form);
  EXPECT_EQ(HostWalkControls(Ref("Form1!mnuFileNew"), WalkContainer), Ref("Form1!mnuFile"));
  // Check1 sits in Picture1, so its container and its form differ; WalkForm goes past the
  // containers to the form itself.
  EXPECT_EQ(HostWalkControls(Ref("Form1!Check1"), WalkForm), form);
  EXPECT_STREQ(ModelClassName(Ref("Form1!Option1(1)")), "OptionButton");
  EXPECT_STREQ(ModelClassName(Ref("Form1!mnuFile")), "Menu");
}

TEST_F(DesignerServices, SelectionWalksSelectedControlsOfOneForm) {
  ControlRef form = Ref("Form1");
  // With nothing selected the walk gives 0, not the form.
  EXPECT_EQ(HostWalkControls(form, WalkFirstSelected), 0u);
  designer::SetSelected(Ref("Form1!Command2"), true);
  designer::SetSelected(Ref("Form1!Label1"), true);
  ControlRef s = HostWalkControls(form, WalkFirstSelected);
  EXPECT_EQ(s, Ref("Form1!Command2"));
  EXPECT_EQ(HostWalkControls(s, WalkNextSelected), Ref("Form1!Label1"));
  EXPECT_EQ(HostWalkControls(Ref("Form1!Label1"), WalkNextSelected), 0u);
  // Selecting on another form clears the first form's selection.
  designer::SetSelected(Ref("Form2!Dir1"), true);
  EXPECT_EQ(HostWalkControls(form, WalkFirstSelected), 0u);
}

TEST_F(DesignerServices, RunModeAndDeadRefsAreSafe) {
  EXPECT_NE(HostGetMode(), HostModeRunning);
  designer::SetRunMode(true);
  EXPECT_EQ(HostGetMode(), HostModeRunning);
  ControlRef text1 = Ref("Form1!Text1");
  // Closing and reopening the project leaves text1 as a dead ref while a new control answers to
  // the same path. The rest of the test needs that pair, to show that the old ref reaches nothing.
  designer::ResetDesigner();
  ASSERT_TRUE(designer::OpenSampleProject().ok);
  EXPECT_NE(designer::FindByPath("Form1!Text1"), text1);  // refs are not reused
  EXPECT_EQ(HostGetModel(text1), nullptr);
  EXPECT_STREQ(ModelClassName(text1), "");
  EXPECT_EQ(FindProperty(text1, "Left"), -1);
  for (std::uint16_t code : {WalkFirstForm, WalkNextForm, WalkContainer, WalkForm, WalkControlListHead,
                             WalkNextControl, WalkFirstSelected, WalkNextSelected})
    EXPECT_EQ(HostWalkControls(text1, code), 0u);
  // Filled with non-zero bytes so that the zeros below prove that a read through a dead ref clears
  // all four bytes instead of leaving the buffer as it was.
  std::uint8_t buf[4] = {1, 2, 3, 4};
  HostGetProperty(text1, 0, buf);
  EXPECT_EQ(buf[0] | buf[1] | buf[2] | buf[3], 0);
  ClearRecordedEvents();
  HostSetProperty(text1, 0, reinterpret_cast<std::uintptr_t>("X"));
  EXPECT_EQ(RecordedEventsNamed("refused").size(), 1u);
  // The live control with the same path keeps its name, so the refused set did not land on it.
  EXPECT_EQ(designer::PropertyAsText(designer::FindByPath("Form1!Text1"), "Name"), "Text1");
  // Out-of-range property index on a live control.
  HostGetProperty(designer::FindByPath("Form1!Text1"), 999, buf);
  EXPECT_EQ(buf[0] | buf[1] | buf[2] | buf[3], 0);
}

TEST_F(DesignerServices, ReadingByTypeGivesWhatAScriptSees) {
  ControlRef text1 = Ref("Form1!Text1");
  ASSERT_EQ(Read(text1, "Left"), KindNumber);
  EXPECT_EQ(CurrentValue.Text(), "1440");
  struct Case {
    float stored;
    const char* text;
  } cases[] = {{123.4567f, "123.457"}, {-12.3456f, "-12.346"}, {1234.56f, "1234.56"},
               {0.0004f, "0"},         {-100.0f, "-100"},      {-100.7f, "-100.7"}};
  // Measures are rounded to three decimals and lose trailing zeros: 123.4567 reads as 123.457, and
  // 0.0004 rounds to plain 0 with no decimals.
  for (const auto& c : cases) {
    Set(text1, "Left", Single(c.stored));
    ASSERT_EQ(Read(text1, "Left"), KindNumber);
    EXPECT_EQ(CurrentValue.Text(), c.text) << c.stored;
  }
  // A font size is not rounded as a measure is. The nearest single to 8.4 is 8.39999961853027...,
  // and the script sees it at 15 significant digits.
  Set(text1, "FontSize", Single(8.4f));
  ASSERT_EQ(Read(text1, "FontSize"), KindNumber);
  EXPECT_EQ(CurrentValue.Text(), "8.39999961853027");
  // The colour has its top bit set, so as a signed 32-bit number it is -2147483643; scripts see
  // the negative value.
  Set(text1, "BackColor", 0x80000005u);
  ASSERT_EQ(Read(text1, "BackColor"), KindNumber);
  EXPECT_LT(CurrentValue.number, 0);
  ASSERT_EQ(Read(text1, "PasswordChar"), KindNumber);  // counted text without text
  EXPECT_EQ(CurrentValue.Text(), "");
  EXPECT_EQ(Read(text1, "DragIcon"), KindPicture);
  EXPECT_EQ(Read(Ref("Form1!Image1"), "Picture"), KindPicture);
  EXPECT_NE(CurrentValue.number, 0);
  // The kind follows the content, not the property: the same Text reads as a number when it holds
  // "12" and as text when it holds "abc".
  Set(text1, "Text", reinterpret_cast<std::uintptr_t>("12"));
  EXPECT_EQ(Read(text1, "Text"), KindNumber);
  Set(text1, "Text", reinterpret_cast<std::uintptr_t>("abc"));
  EXPECT_EQ(Read(text1, "Text"), KindText);
  EXPECT_EQ(Read(Ref("Form2!File1"), "Pattern"), KindText);
  EXPECT_EQ(CurrentValue.Text(), "*.ord");
  // Covers all the reads above: a handle left unreleased would show in the first count, one
  // released twice in the second.
  EXPECT_EQ(designer::LiveHandleCount(), 0u);
  EXPECT_EQ(designer::HandleMisuseCount(), 0u);
}

TEST_F(DesignerServices, FormsUseTheSecondCodesAndHiddenPropertiesAreNotFound) {
  ControlRef form = Ref("Form1");
  ControlRef text1 = Ref("Form1!Text1");
  // Both codes of Left resolve the name; each model lists only its own.
  auto entry = [](ControlRef r, std::int16_t pos) {
    const std::uint8_t* m = HostGetModel(r);
    const std::uint8_t* list = m + (m[26] | (m[27] << 8));
    return static_cast<std::uint16_t>(list[2 * pos] | (list[2 * pos + 1] << 8));
  };
  std::int16_t fl = FindProperty(form, "left");
  std::int16_t cl = FindProperty(text1, "LEFT");
  ASSERT_GE(fl, 0);
  ASSERT_GE(cl, 0);
  // These entries hold the complement of the code: 36 is stored as 0xFFDB. The operator ~ works on
  // int and sets the upper bits, so the cast back to 16 bits is needed for the comparison.
  EXPECT_EQ(static_cast<std::uint16_t>(~entry(form, fl)), 36);
  EXPECT_EQ(static_cast<std::uint16_t>(~entry(text1, cl)), 5);
  // The type belongs to the latest successful lookup, here the one on text1; another FindProperty
  // placed in between could change it.
  EXPECT_EQ(EngineState.CurrentPropertyType, PropMeasure8);
  EXPECT_EQ(FindProperty(form, "Name"), FindProperty(form, "name"));
  EXPECT_EQ(FindProperty(Ref("Form1!Line1"), "Left"), -1);  // a line has X1..Y2, no Left
  // A marker value, used to show that a failed lookup leaves the previous type untouched.
  EngineState.CurrentPropertyType = 77;
  EXPECT_EQ(FindProperty(text1, "hWnd"), -1);  // flagged: scripts cannot use it
  EXPECT_EQ(FindProperty(text1, "NoSuchThing"), -1);
  EXPECT_EQ(EngineState.CurrentPropertyType, 77);
  EXPECT_GE(FindProperty(Ref("Form1!Line1"), "Y2"), 0);
  EXPECT_EQ(EngineState.CurrentPropertyType, PropMeasure10);
}

TEST_F(DesignerServices, ReadingAnIllegalTypeIsReported) {
  // The fields are filled by hand, because a FindProperty call would replace the type with the
  // property's own.
  EngineState.CurrentControl = Ref("Form1!Text1");
  EngineState.CurrentProperty = 0;
  EngineState.CurrentPropertyType = 14;
  EXPECT_EQ(ReadProperty(), KindFailed);
  EXPECT_EQ(EngineState.ErrorFlag, 1);
}

// A listener that takes only what is shown gets no set events (they are not
// built), but still the refusals; one that takes everything gets each set,
// named as before it; the record keeps nothing while keeping is off.
TEST_F(DesignerServices, SetEventsAreBuiltOnlyForWhoeverTracesThem) {
  struct Seen {
    std::vector<std::string> names;
    std::vector<std::string> controls;
  };
  // The lambda captures nothing, so it can serve as a plain function pointer; the results reach it
  // through ctx.
  const auto listen = [](const Event& e, void* ctx) {
    static_cast<Seen*>(ctx)->names.push_back(e.name);
    static_cast<Seen*>(ctx)->controls.push_back(e.Text("control"));
  };
  ClearRecordedEvents();
  // With keeping off, the listener alone decides whether events are traced, which is what
  // EventsTraced is checked for in the loop.
  SetEventKeeping(false);
  for (const ListenerTakes takes : {ListenerTakes::WhatIsShown, ListenerTakes::Everything}) {
    const bool everything = takes == ListenerTakes::Everything;
    SCOPED_TRACE(everything ? "everything" : "what is shown");
    Seen seen;
    SetEventListener(listen, &seen, takes);
    EXPECT_EQ(EventsTraced(), everything);
    // Each pass uses its own control, since the first pass renames Text1 and its old path no
    // longer leads to it.
    const ControlRef command = Ref(everything ? "Form1!Command1" : "Form1!Text1");
    Set(command, "Left", Single(everything ? 600 : 1560));
    Set(command, "Name", reinterpret_cast<std::uintptr_t>(everything ? "OK1" : "Text9"));
    Set(command, "Width", Single(-5));  // refused: a negative size
    // The set takes effect even in the pass where no event is built for it.
    EXPECT_EQ(designer::PropertyAsText(command, "Left"), everything ? "600" : "1560");
    const std::vector<std::string> names =
        everything ? std::vector<std::string>{"set", "set", "refused"} : std::vector<std::string>{"refused"};
    EXPECT_EQ(seen.names, names);
    if (everything) {
      ASSERT_EQ(seen.controls.size(), 3u);
      EXPECT_EQ(seen.controls[1], "Form1!Command1");  // the name before the rename
      // The refusal follows the rename, so it already carries the new name.
      EXPECT_EQ(seen.controls[2], "Form1!OK1");
    }
  }
  // The listener holds a pointer to a Seen that ended with the loop body, so it must be removed
  // before anything can send another event.
  SetEventListener(nullptr, nullptr);
  EXPECT_TRUE(RecordedEvents().empty());
  EXPECT_FALSE(EventsTraced());
  SetEventKeeping(true);
  EXPECT_TRUE(EventsTraced());
}

TEST_F(DesignerServices, SetsAreRecordedWithTheNameBeforeTheSet) {
  ClearRecordedEvents();
  ControlRef opt = Ref("Form1!Option1(2)");
  Set(Ref("Form1!Text1"), "Left", Single(1560));
  Set(opt, "Caption", reinterpret_cast<std::uintptr_t>("Freight"));
  Set(Ref("Form1!Command1"), "Name", reinterpret_cast<std::uintptr_t>("OK1"));
  Set(Ref("Form1"), "Caption", reinterpret_cast<std::uintptr_t>("Orders"));
  // 258 is 0x0102, so the low byte 2 is what the event reports as its value.
  Set(Ref("Form1!Combo1"), "Style", 258);  // an enum keeps its low byte
  auto sets = RecordedEventsNamed("set");
  ASSERT_EQ(sets.size(), 5u);
  EXPECT_EQ(sets[0].Text("control"), "Form1!Text1");
  EXPECT_EQ(sets[0].Text("property"), "Left");
  EXPECT_EQ(sets[0].Text("value"), "1560");
  EXPECT_EQ(sets[1].Text("control"), "Form1!Option1(2)");
  EXPECT_EQ(sets[2].Text("control"), "Form1!Command1");
  EXPECT_EQ(sets[2].Text("value"), "OK1");
  EXPECT_EQ(sets[3].Text("control"), "Form1");
  EXPECT_EQ(sets[4].Text("value"), "2");
  EXPECT_EQ(designer::FindByPath("Form1!OK1"), designer::FindByPath("Form1!ok1"));
  // Two failed lookups would both give 0 and pass the comparison above, so the ref is also checked
  // to be real.
  EXPECT_NE(designer::FindByPath("Form1!OK1"), 0u);
  // The form's window follows its caption.
  EXPECT_EQ(GetWindowTextString(FindWindow("ThunderForm", "Orders")), "Orders");
}

TEST_F(DesignerServices, WhatAFormCannotHoldIsRefusedAndNothingChanges) {
  struct Case {
    const char* path;
    const char* prop;
    std::uintptr_t value;
    bool text;
  };
  // The cases carry these texts as integers made from pointers, so the strings must outlive the
  // loop; string literals do.
  static const char* const kBadNames[] = {
      "1abc", "", "has space", "Text1", "Form2", "A234567890123456789012345678901234567890XY", "Option1"};
  // Index values travel as 16 bits: -2 becomes 0xFFFE and 0xFFFF stands for -1. The 42-character
  // name is over the limit, while the 40-character one at the end of the test is accepted.
  std::vector<Case> cases = {
      {"Form1!Command1", "Name", reinterpret_cast<std::uintptr_t>(kBadNames[0]), true},
      {"Form1!Command1", "Name", reinterpret_cast<std::uintptr_t>(kBadNames[1]), true},
      {"Form1!Command1", "Name", reinterpret_cast<std::uintptr_t>(kBadNames[2]), true},
      {"Form1!Command1", "Name", reinterpret_cast<std::uintptr_t>(kBadNames[3]), true},  // duplicate
      {"Form1", "Name", reinterpret_cast<std::uintptr_t>(kBadNames[4]), true},           // another form
      {"Form1!Command1", "Name", reinterpret_cast<std::uintptr_t>(kBadNames[5]), true},  // 42 characters
      {"Form1!Command1", "Name", reinterpret_cast<std::uintptr_t>(kBadNames[6]), true},  // an array's name
      {"Form1!Text1", "Index", static_cast<std::uint16_t>(-2), false},
      {"Form1!Option1(1)", "Index", 2, false},       // taken in the array
      {"Form1!Option1(1)", "Index", 0xFFFF, false},  // -1 while others share the name
      {"Form1!Text1", "Width", Single(-1), false},
      {"Form1!Text1", "Height", Single(-0.5f), false},
      {"Form1!Image1", "Picture", 999, false},
  };
  for (const auto& c : cases) {
    ControlRef r = designer::FindByPath(c.path);
    ASSERT_NE(r, 0u) << c.path;
    // Comparing the whole serialized form catches a change to any property it writes, not just the
    // one being set.
    std::string before = designer::SerializeForm(designer::FindByPath("Form1"));
    ClearRecordedEvents();
    Set(r, c.prop, c.value);
    EXPECT_EQ(RecordedEventsNamed("refused").size(), 1u) << c.path << "." << c.prop;
    EXPECT_TRUE(RecordedEventsNamed("set").empty());
    EXPECT_EQ(designer::SerializeForm(designer::FindByPath("Form1")), before);
    // The old path must still lead to the same ref, so a refused Name or Index has not moved the
    // control.
    EXPECT_EQ(designer::FindByPath(c.path), r);
  }
  EXPECT_TRUE(designer::ChangedForms().empty());
  // The record is cleared on each turn of the loop, so this is the refusal of the last case, the
  // picture.
  auto refused = RecordedEventsNamed("refused");
  EXPECT_FALSE(refused.back().Text("reason").empty());
  // A 40-character name and an index move are accepted.
  Set(Ref("Form1!Command1"), "Name",
      reinterpret_cast<std::uintptr_t>("A234567890123456789012345678901234567890"));
  // Giving an index to a control that had none makes it an array element, and its path changes
  // from Text1 to Text1(3).
  Set(Ref("Form1!Text1"), "Index", 3);
  EXPECT_NE(designer::FindByPath("Form1!Text1(3)"), 0u);
}

TEST_F(DesignerServices, AMeasureBeyondSinglePrecisionIsRefusedAsTooLarge) {
  // A script's 10 ^ 40 becomes an infinite single: refused, and shown as what it is.
  const ControlRef text1 = Ref("Form1!Text1");
  for (const float x : {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()}) {
    ClearRecordedEvents();
    Set(text1, "Left", Single(x));
    const auto refused = RecordedEventsNamed("refused");
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].Text("reason"), "too large");
    EXPECT_EQ(refused[0].Text("value"), x > 0 ? "inf" : "-inf");
  }
  ClearRecordedEvents();
  // NaN compares false with every limit, so a range comparison cannot describe it; it has a reason
  // of its own.
  Set(text1, "Left", Single(std::numeric_limits<float>::quiet_NaN()));
  ASSERT_EQ(RecordedEventsNamed("refused").size(), 1u);
  EXPECT_EQ(RecordedEventsNamed("refused")[0].Text("reason"), "not a number");
}

TEST_F(DesignerServices, HandlesAreTrackedAndADoubleReleaseIsCaught) {
  // The length counts, not the terminator: three of the six characters are taken.
  HostTextHandle t = HostMakeText("abcdef", 3);
  EXPECT_STREQ(HostDerefText(t), "abc");
  EXPECT_EQ(designer::LiveHandleCount(), 1u);
  // The property takes its own copy of the text: it still reads "abc" at the end, after the handle
  // has been freed.
  Set(Ref("Form1!Text1"), "PasswordChar", t);
  HostFreeText(t);
  // Freed twice on purpose: the second call is counted as misuse and the live count stays at 0.
  HostFreeText(t);
  EXPECT_EQ(designer::LiveHandleCount(), 0u);
  EXPECT_EQ(designer::HandleMisuseCount(), 1u);
  EXPECT_STREQ(HostDerefText(t), "");
  HostFreeString(12345);
  // Only the bad free adds to the count; reading the freed handle just above gave empty text
  // without being counted.
  EXPECT_EQ(designer::HandleMisuseCount(), 2u);
  EXPECT_EQ(designer::PropertyAsText(Ref("Form1!Text1"), "PasswordChar"), "abc");
}

TEST_F(DesignerServices, PictureHandlesCopyBetweenControls) {
  ControlRef img = Ref("Form1!Image1");
  ASSERT_EQ(Read(img, "Picture"), KindPicture);
  // The number goes through int first because converting a negative floating value straight to an
  // unsigned type is undefined; by way of int, -1 becomes 0xFFFF.
  auto handle = static_cast<std::uint16_t>(static_cast<int>(CurrentValue.number));
  Set(Ref("Form1!Picture1"), "Picture", handle);
  EXPECT_EQ(designer::PropertyAsText(Ref("Form1!Picture1"), "Picture"),
            designer::PropertyAsText(img, "Picture"));
}

}  // namespace
