/*
 * Passes the command line to QuilmarkMain and returns its status.
 */
#include "app/cli.h"

int main(int argc, char** argv) { return QuilmarkMain(argc, argv); }
