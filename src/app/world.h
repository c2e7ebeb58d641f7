// Everything a fresh run starts from: no forms, no windows, no add-in loaded,
// no scripted answers, a clean interpreter. The batch runner resets before each
// run, the tests before each test, the fuzzers before each input.
#pragma once

void ResetWorld();
