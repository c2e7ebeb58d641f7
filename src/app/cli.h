// The quilmark command line: `quilmark run ...` and the interactive front end.
#pragma once

int QuilmarkMain(int argc, char** argv);
