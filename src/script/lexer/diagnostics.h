// The one error routine of a run.
#pragma once

// Shows the first error of a run as "<message> in line <n>", places the caret
// at the error and sets the sticky ErrorFlag. Does nothing once ErrorFlag is set.
void ReportError(const char* message);
