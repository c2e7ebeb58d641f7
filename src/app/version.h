// What `quilmark --version` prints: the version and, in a build from a git
// checkout, the commit it was built from (`git describe`).
#pragma once

const char* QuilmarkVersionLine();
