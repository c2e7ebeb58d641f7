// The undo journal: the old values of the last run's property changes, newest first.
//
// The journal is one movable block of global memory holding records back to back
// from offset 0, with no header and no count, oldest first: a new record goes at
// the end, and the replay takes them from the end back. The bytes held, the
// steps the block grows by and the record that finds it full are those of a
// journal that puts each new record in front. A record names its control by form
// name, control name and array index (never by ControlRef), so a replay finds the
// control again even after the designer has moved things around:
//
//   FormName\0  ControlName\0  ArrayIndex:i16  ValueType:i16  PropertyIndex:i16  Value
//
// Numbers are little-endian; Value is a zero-terminated text for PropText and
// PropCountedText and otherwise the 4 bytes the host delivered. Bytes are written
// one by one, so nothing depends on the machine's alignment or byte order.
//
// A block that cannot be had or grown is treated like a full journal: the
// operation records nothing and says so, and the caller reports it once.
#include "undo/journal.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "host/host_services.h"
#include "platform/platform.h"
#include "script/eval/property.h"
#include "script/lexer/tokenizer.h"
#include "script/state.h"

namespace {

// What the run's full journal turned away, for a caller that reports it beyond
// the one message box.
JournalMisses gMisses;
constexpr const char* UndoScriptText = "&Undo Script";
constexpr const char* RedoScriptText = "&Redo Script";

// How a record names its control.
struct ControlIdentity {
  std::string formName;
  std::string controlName;
  std::int16_t arrayIndex = 0;
};

// The Name of a form or control: the host's own name when it has one, or else
// read through a string handle released at once.
std::string ReadHostName(ControlRef ref) {
  if (const char* name = HostControlName(ref); name != nullptr) return name;
  const std::int16_t nameProp = FindProperty(ref, "name");
  if (nameProp < 0) return {};
  std::uint8_t buffer[4] = {0, 0, 0, 0};
  HostGetProperty(ref, static_cast<std::uint16_t>(nameProp), buffer);
  HostStringHandle handle = 0;
  std::memcpy(&handle, buffer, sizeof handle);
  const char* text = HostDerefString(handle);
  std::string name = text != nullptr ? text : "";
  HostFreeString(handle);
  return name;
}

// Identifying a control: a form by its own name, a control by its form's name, its name and Index.
ControlIdentity IdentifyControl(ControlRef control) {
  ControlIdentity id;
  std::string name = ReadHostName(control);
  if (IsFormControl(control)) {
    id.formName = std::move(name);
    id.arrayIndex = 0;
  } else {
    id.formName = ReadHostName(HostWalkControls(control, WalkForm));
    id.controlName = std::move(name);
    id.arrayIndex = HostControlIndex(control);
  }
  return id;
}

void PutInt16(std::uint8_t*& out, std::int16_t v) {
  const auto u = static_cast<std::uint16_t>(v);
  *out++ = static_cast<std::uint8_t>(u & 0xFFu);
  *out++ = static_cast<std::uint8_t>((u >> 8) & 0xFFu);
}

void PutText(std::uint8_t*& out, std::string_view text) {
  if (!text.empty()) std::memcpy(out, text.data(), text.size());
  out += text.size();
  *out++ = 0;
}

// One record: its control, its value's type and property, and the value (a
// text for the text types, else the 4 bytes the host delivered).
struct RecordParts {
  const ControlIdentity& id;
  std::int16_t valueType;
  std::int16_t propertyIndex;
  const std::string* textValue;
  const std::uint8_t* value4;

  std::size_t Size() const {
    return id.formName.size() + 1 + id.controlName.size() + 1 + 6 +
           (textValue != nullptr ? textValue->size() + 1 : 4);
  }
};

// Making room at the end and writing the record there: 0 when written, 1 when
// the journal is full (the record would take it beyond 65536 bytes, or the
// block cannot be had or grown). Appending costs a record its own bytes
// whatever the journal already holds.
int AppendRecord(UndoJournalRef journal, const RecordParts& record) {
  if (*journal.handle == 0) return 1;
  const std::size_t n = record.Size();
  const std::size_t used = *journal.used;
  std::size_t capacity = *journal.capacity;
  if (used > capacity) return 1;  // a journal whose counts disagree takes nothing more
  while (capacity - used < n) {
    capacity += JournalStep;
    if (capacity > JournalMaximum) return 1;
  }
  HGLOBAL handle = *journal.handle;
  if (capacity != *journal.capacity) {
    const HGLOBAL grown = GlobalReAlloc(handle, static_cast<DWORD>(capacity), GMEM_MOVEABLE);
    if (grown == 0) return 1;
    handle = grown;
    *journal.handle = handle;
    *journal.capacity = static_cast<std::uint32_t>(capacity);
  }
  auto* bytes = static_cast<std::uint8_t*>(GlobalLock(handle));
  if (bytes == nullptr) return 1;
  std::uint8_t* out = bytes + used;
  PutText(out, record.id.formName);
  PutText(out, record.id.controlName);
  PutInt16(out, record.id.arrayIndex);
  PutInt16(out, record.valueType);
  PutInt16(out, record.propertyIndex);
  if (record.textValue != nullptr) {
    PutText(out, *record.textValue);
  } else {
    std::memcpy(out, record.value4, 4);
  }
  GlobalUnlock(handle);
  *journal.used = static_cast<std::uint32_t>(used + n);
  return 0;
}

// Takes back the record of n bytes that AppendRecord has just written.
void DropNewestRecord(UndoJournalRef journal, std::size_t n) {
  const std::size_t used = *journal.used;
  if (n > used) return;
  *journal.used = static_cast<std::uint32_t>(used - n);
}

// A fresh, empty journal of one step: its handle is 0 when the block cannot be had.
void MakeFreshJournal(HGLOBAL& handle, std::uint32_t& capacity, std::uint32_t& used) {
  handle = GlobalAlloc(GMEM_MOVEABLE, JournalStep);
  capacity = handle != 0 ? JournalStep : 0;
  used = 0;
}

void ShowJournalFull() { MessageBox(0, JournalFullMessage, ApplicationTitle, MB_OK | MB_TASKMODAL); }

JournalMenuHook MenuHook = nullptr;
JournalRunHook RunHook = nullptr;

void SetUndoMenuText(const char* text) {
  if (MenuHook != nullptr) MenuHook(text);
}

// Reading records back: bounds-checked, so a damaged journal ends the replay instead of overrunning.
class RecordReader {
 public:
  RecordReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool Text(std::string& out) {
    const std::size_t start = pos_;
    while (pos_ < size_ && data_[pos_] != 0) ++pos_;
    if (pos_ >= size_) return false;
    out.assign(reinterpret_cast<const char*>(data_ + start), pos_ - start);
    ++pos_;
    return true;
  }
  bool Int16(std::int16_t& out) {
    if (size_ - pos_ < 2) return false;
    out = static_cast<std::int16_t>(static_cast<std::uint16_t>(data_[pos_] | (data_[pos_ + 1] << 8)));
    pos_ += 2;
    return true;
  }
  bool Bytes4(std::uint8_t* out) {
    if (size_ - pos_ < 4) return false;
    std::memcpy(out, data_ + pos_, 4);
    pos_ += 4;
    return true;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

bool IsTextType(std::int16_t type) { return type == PropText || type == PropCountedText; }

}  // namespace

void SetJournalMenuHook(JournalMenuHook hook) { MenuHook = hook; }
void SetJournalRunHook(JournalRunHook hook) { RunHook = hook; }

// The run's journal lives in EngineState.
UndoJournalRef RunJournal() {
  return {&EngineState.JournalHandle, &EngineState.JournalCapacity, &EngineState.JournalUsed};
}

// Records the present value of a property before the caller changes it; pictures are not recorded.
int JournalRecordProperty(UndoJournalRef journal, ControlRef control, std::int16_t propertyIndex,
                          std::int16_t type) {
  // 1. Picture values are never recorded.
  if (type == PropPicture) return 0;
  // 2. Identify the control.
  const ControlIdentity id = IdentifyControl(control);
  // 3. The present value by type.
  std::uint8_t buffer[4] = {0, 0, 0, 0};
  HostGetProperty(control, static_cast<std::uint16_t>(propertyIndex), buffer);
  std::string value;
  const bool text = IsTextType(type);
  if (type == PropText) {
    HostStringHandle handle = 0;
    std::memcpy(&handle, buffer, sizeof handle);
    const char* shown = HostDerefString(handle);
    if (shown != nullptr) value = shown;
    HostFreeString(handle);
  } else if (type == PropCountedText) {
    HostTextHandle handle = 0;
    std::memcpy(&handle, buffer, sizeof handle);
    if (handle != 0) {
      const char* shown = HostDerefText(handle);
      if (shown != nullptr) value = shown;
      HostFreeText(handle);
    }
  }
  // 4. Make room and write.
  const int full = AppendRecord(
      journal, RecordParts{id, type, propertyIndex, text ? &value : nullptr, text ? nullptr : buffer});
  gMisses.notRecorded += static_cast<std::uint32_t>(full);
  return full;
}

// Records a control's present Index under the index it will have once the caller has set it.
int JournalRecordIndex(UndoJournalRef journal, ControlRef control, std::int16_t newIndex) {
  // 1. Identify, then name the control by its coming index.
  ControlIdentity id = IdentifyControl(control);
  const std::int16_t present = HostControlIndex(control);
  id.arrayIndex = newIndex;
  // 2. The present Index in two bytes and two zero bytes.
  const std::int16_t indexProp = FindProperty(control, "index");
  const auto u = static_cast<std::uint16_t>(present);
  const std::uint8_t value[4] = {static_cast<std::uint8_t>(u & 0xFFu), static_cast<std::uint8_t>(u >> 8), 0,
                                 0};
  // 3. Make room and write.
  const int full = AppendRecord(journal, RecordParts{id, PropInteger, indexProp, nullptr, value});
  gMisses.notRecorded += static_cast<std::uint32_t>(full);
  return full;
}

// Records the old name and sets the new one; when the journal is full, the name stays.
int JournalRename(UndoJournalRef journal, ControlRef control, const char* newName) {
  const std::string wanted = newName != nullptr ? newName : "";
  // 1. The old name.
  const std::string oldName = ReadHostName(control);
  // 2. The record names the control as it will be found after the rename.
  ControlIdentity id;
  const bool form = IsFormControl(control);
  if (form) {
    id.formName = wanted;
  } else {
    id.formName = ReadHostName(HostWalkControls(control, WalkForm));
    id.controlName = wanted;
    id.arrayIndex = HostControlIndex(control);
  }
  // 3. The old name is the value.
  const std::int16_t nameProp = FindProperty(control, "name");
  if (nameProp < 0) return 0;  // nothing to rename, nothing to record
  const RecordParts record{id, PropText, nameProp, &oldName, nullptr};
  // 4. and 5. Make room and write, then set the name; a full journal leaves the name alone.
  if (AppendRecord(journal, record) != 0) {
    ++gMisses.renamesNotMade;
    return 1;
  }
  HostSetProperty(control, static_cast<std::uint16_t>(nameProp),
                  reinterpret_cast<std::uintptr_t>(wanted.c_str()));
  // A name the host refuses (empty, taken, not a name) leaves the control as it
  // was, and the record must go too: it names the control by the name asked
  // for, so a replay would act on whatever bears that name, or on the form.
  if (ReadHostName(control) != wanted) {
    DropNewestRecord(journal, record.Size());
    return 0;
  }
  // 6. The index the control has after the rename goes into the record just written.
  if (!form) {
    const std::int16_t after = HostControlIndex(control);
    if (auto* bytes = static_cast<std::uint8_t*>(GlobalLock(*journal.handle)); bytes != nullptr) {
      const std::size_t at =
          *journal.used - record.Size() + id.formName.size() + 1 + id.controlName.size() + 1;
      const auto u = static_cast<std::uint16_t>(after);
      bytes[at] = static_cast<std::uint8_t>(u & 0xFFu);
      bytes[at + 1] = static_cast<std::uint8_t>(u >> 8);
      GlobalUnlock(*journal.handle);
    }
  }
  return 0;
}

// Finds a form (empty control name) or a control of it by name and index; 0 when there is none.
// The host's named lookups answer what a walk of the forms and of the form's
// controls would, on any size of project: the first form of that name, then the
// first control of that name and index in the form's list.
ControlRef FindControlByName(const char* formName, const char* controlName, std::int16_t index) {
  // 1. The first form, through the first form window.
  const HWND window = FindWindow(FormWindowClass, nullptr);
  if (window == 0) return 0;
  if (HostControlFromWindow(window) == 0) return 0;
  // 2. The form by name.
  const ControlRef form = HostNextFormNamed(formName != nullptr ? formName : "", 0);
  if (form == 0) return 0;
  // 3. The form itself.
  if (controlName == nullptr || controlName[0] == '\0') return form;
  // 4. The control by name and index.
  return HostControlNamedIndexed(form, controlName, index);
}

namespace {

// The records of a journal's bytes, newest first: where each starts and how long
// it is. Bytes past the last whole record (a damaged journal) are left out.
struct RecordSpan {
  std::size_t at;
  std::size_t size;
};

std::vector<RecordSpan> SpansNewestFirst(const std::uint8_t* data, std::size_t size) {
  std::vector<RecordSpan> spans;
  std::size_t pos = 0;
  auto text = [&]() {
    while (pos < size && data[pos] != 0) ++pos;
    if (pos >= size) return false;
    ++pos;
    return true;
  };
  while (pos < size) {
    const std::size_t start = pos;
    if (!text() || !text() || size - pos < 6) break;
    const auto type =
        static_cast<std::int16_t>(static_cast<std::uint16_t>(data[pos + 2] | (data[pos + 3] << 8)));
    pos += 6;
    if (IsTextType(type)) {
      if (!text()) break;
    } else {
      if (size - pos < 4) break;
      pos += 4;
    }
    spans.push_back({start, pos - start});
  }
  std::reverse(spans.begin(), spans.end());
  return spans;
}

}  // namespace

// Undo Script and Redo Script: puts every recorded value back, newest first, and keeps the inverse.
void ReplayJournal() {
  EngineStateRecord& s = EngineState;
  // 1. A fresh journal.
  s.JournalFullReported = 0;
  HGLOBAL freshHandle = 0;
  std::uint32_t freshCapacity = 0;
  std::uint32_t freshUsed = 0;
  MakeFreshJournal(freshHandle, freshCapacity, freshUsed);
  const UndoJournalRef fresh{&freshHandle, &freshCapacity, &freshUsed};

  // The records are read from a copy, so nothing the replay does can move them underfoot.
  std::vector<std::uint8_t> records;
  if (s.JournalHandle != 0 && s.JournalUsed != 0) {
    const DWORD size = GlobalSize(s.JournalHandle);
    const std::size_t used = s.JournalUsed <= size ? s.JournalUsed : size;
    if (const auto* bytes = static_cast<const std::uint8_t*>(GlobalLock(s.JournalHandle)); bytes != nullptr) {
      records.assign(bytes, bytes + used);
      GlobalUnlock(s.JournalHandle);
    }
  }

  // 2. Each record in turn, newest first.
  for (const RecordSpan& span : SpansNewestFirst(records.data(), records.size())) {
    RecordReader reader(records.data() + span.at, span.size);
    std::string formName;
    std::string controlName;
    std::int16_t arrayIndex = 0;
    std::int16_t valueType = 0;
    std::int16_t propertyIndex = 0;
    if (!reader.Text(formName) || !reader.Text(controlName) || !reader.Int16(arrayIndex) ||
        !reader.Int16(valueType) || !reader.Int16(propertyIndex)) {
      break;
    }
    std::string textValue;
    std::uint8_t value[4] = {0, 0, 0, 0};
    const bool ok = IsTextType(valueType) ? reader.Text(textValue) : reader.Bytes4(value);
    if (!ok) break;

    // 2.1 Find the control again.
    const ControlRef control = FindControlByName(formName.c_str(), controlName.c_str(), arrayIndex);
    if (control == 0) continue;  // 2.4 skipped: nothing of it reaches the fresh journal

    // 2.2 Record the present value in the fresh journal (a rename also sets the recorded name).
    const std::int16_t nameProp = FindProperty(control, "name");
    const std::int16_t indexProp = FindProperty(control, "index");
    int status = 0;
    const bool rename = nameProp >= 0 && propertyIndex == nameProp;
    if (rename) {
      status = JournalRename(fresh, control, textValue.c_str());
    } else if (indexProp >= 0 && propertyIndex == indexProp) {
      const auto low = static_cast<std::uint16_t>(value[0] | (value[1] << 8));
      status = JournalRecordIndex(fresh, control, static_cast<std::int16_t>(low));
    } else {
      status = JournalRecordProperty(fresh, control, propertyIndex, valueType);
    }
    if (status != 0 && s.JournalFullReported == 0) {
      s.JournalFullReported = 1;
      ShowJournalFull();
    }
    if (rename) continue;

    // 2.3 Set the recorded value by its type.
    const auto prop = static_cast<std::uint16_t>(propertyIndex);
    const std::uint32_t raw =
        static_cast<std::uint32_t>(value[0]) | (static_cast<std::uint32_t>(value[1]) << 8) |
        (static_cast<std::uint32_t>(value[2]) << 16) | (static_cast<std::uint32_t>(value[3]) << 24);
    switch (valueType) {
      case PropText:
        HostSetProperty(control, prop, reinterpret_cast<std::uintptr_t>(textValue.c_str()));
        break;
      case PropCountedText: {
        // Texts in the journal are shorter than the journal itself, so the length fits 16 bits.
        const auto length =
            static_cast<std::uint16_t>(textValue.size() <= 0xFFFFu ? textValue.size() : 0xFFFFu);
        const HostTextHandle handle = HostMakeText(textValue.c_str(), length);
        HostSetProperty(control, prop, handle);
        HostFreeText(handle);
        break;
      }
      case PropInteger:
      case PropBoolean: {
        const auto low = static_cast<std::int16_t>(static_cast<std::uint16_t>(raw & 0xFFFFu));
        HostSetProperty(control, prop, static_cast<std::uint32_t>(static_cast<std::int32_t>(low)));
        break;
      }
      case PropEnum: HostSetProperty(control, prop, raw & 0xFFu); break;
      case PropLong:
      case PropColor:
      case PropSingle:
      case PropMeasure8:
      case PropMeasure9:
      case PropMeasure10:
      case PropMeasure11: HostSetProperty(control, prop, raw); break;
      default: break;
    }
  }

  // 3. The fresh journal takes the old one's place.
  if (s.JournalHandle != 0) GlobalFree(s.JournalHandle);
  s.JournalHandle = freshHandle;
  s.JournalCapacity = freshCapacity;
  s.JournalUsed = freshUsed;

  // 4. Undo and Redo alternate.
  s.UndoMenuState = static_cast<std::int16_t>(1 - s.UndoMenuState);
  SetUndoMenuText(s.UndoMenuState == 1 ? RedoScriptText : UndoScriptText);
  if (RunHook != nullptr) RunHook(s.UndoMenuState == 1 ? JournalMoment::Undone : JournalMoment::Redone);
}

// Every run starts with an empty journal of 2048 bytes and an enabled "&Undo Script".
void ResetJournalForRun() {
  EngineStateRecord& s = EngineState;
  // Step 4: allocate, or shrink the existing block back to one step.
  if (s.JournalHandle == 0) {
    s.JournalHandle = GlobalAlloc(GMEM_MOVEABLE, JournalStep);
  } else {
    const HGLOBAL resized = GlobalReAlloc(s.JournalHandle, JournalStep, GMEM_MOVEABLE);
    if (resized != 0) {
      s.JournalHandle = resized;
    } else {
      // The old records must not survive into this run; start over with a new block.
      GlobalFree(s.JournalHandle);
      s.JournalHandle = GlobalAlloc(GMEM_MOVEABLE, JournalStep);
    }
  }
  // Without a block the journal counts as full from the first record on.
  s.JournalCapacity = s.JournalHandle != 0 ? JournalStep : 0;
  s.JournalUsed = 0;
  s.UndoMenuState = 0;
  s.JournalFullReported = 0;
  gMisses = {};
  // Step 5: the menu item, enabled.
  SetUndoMenuText(UndoScriptText);
  if (RunHook != nullptr) RunHook(JournalMoment::RunStarted);
}

// At unload the block goes back to the system.
void ReleaseJournal() {
  EngineStateRecord& s = EngineState;
  if (s.JournalHandle != 0) GlobalFree(s.JournalHandle);
  s.JournalHandle = 0;
  s.JournalCapacity = 0;
  s.JournalUsed = 0;
}

JournalMisses JournalMissesOfRun() { return gMisses; }
