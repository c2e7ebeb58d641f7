// STUB: replaced by the designer work.
#include "designer/designer.h"
namespace designer {
void ResetDesigner() {}
Status OpenFiles(const std::vector<std::string>&) { return Status::Error("not built"); }
Status OpenFormText(std::string_view, const std::string&) { return Status::Error("not built"); }
Status OpenSampleProject() { return Status::Error("not built"); }
std::size_t FormCount() { return 0; }
ControlRef FindByPath(std::string_view) { return 0; }
std::string PathOf(ControlRef) { return {}; }
std::optional<std::string> PropertyAsText(ControlRef, std::string_view) { return std::nullopt; }
void SetSelected(ControlRef, bool) {}
void SetRunMode(bool) {}
std::vector<ControlRef> ChangedForms() { return {}; }
std::string FormFilePath(ControlRef) { return {}; }
std::string SerializeForm(ControlRef) { return {}; }
Status SaveForm(ControlRef) { return Status::Error("not built"); }
Status SaveFormTo(ControlRef, const std::string&) { return Status::Error("not built"); }
}  // namespace designer
