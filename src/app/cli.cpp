// STUB: replaced by the batch runner work.
#include "app/cli.h"

#include <cstdio>
#include <cstring>

int QuilmarkMain(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
    std::puts("quilmark 0.1.0");
    return 0;
  }
  std::puts("quilmark: the batch runner is not built yet");
  return 0;
}
