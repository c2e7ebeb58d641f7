// While, Do, For, Exit and Option Compare.
#pragma once

void RunWhile();
void RunDo();
void RunFor();
void RunExit();
void RunOptionCompare();
