// The designer's side of carrying renames into code: the open forms' code
// sections, their controls by name, and the project they came from.
#include "designer/code_names.h"
#include "designer/model.h"
#include "designer/registry.h"

namespace designer {

FormCode FormCodeOf(ControlRef ref) {
  FormCode out;
  Form* f = FormOf(ref);
  if (f == nullptr) return out;
  out.path = f->path;
  out.version = f->version;
  out.text = !(f->source.size() >= 2 && static_cast<unsigned char>(f->source[1]) == 0xCC);
  const std::size_t start = std::min<std::size_t>(f->trailerOff, f->source.size());
  out.start = start;
  out.bytes = f->source.substr(0, start);
  if (f->code)
    out.bytes += *f->code;
  else
    out.bytes.append(f->source, start, std::string::npos);
  return out;
}

void SetFormCode(ControlRef ref, std::string code) {
  Form* f = FormOf(ref);
  if (f == nullptr) return;
  f->code = std::move(code);
}

std::vector<NamedControl> ControlsOf(ControlRef ref) {
  std::vector<NamedControl> out;
  Form* f = FormOf(ref);
  if (f == nullptr) return out;
  for (const auto& c : f->controls) out.push_back({c->ref, c->name, c->index, c->fileClass});
  return out;
}

std::string ProjectPath() { return State().projectPath; }

}  // namespace designer
