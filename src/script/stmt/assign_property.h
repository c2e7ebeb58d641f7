// The property assignment statement.
#pragma once

void AssignProperty();
