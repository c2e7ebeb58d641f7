// A unified diff of two texts, line by line, as `diff -u` prints it.
#pragma once

#include <string>
#include <string_view>

// Returns "" when the texts are equal. Lines keep their own line ends; a last
// line without one is marked "\ No newline at end of file". `show`, when given,
// is how a line's text is printed (the labels and marks are printed as they are);
// the lines are compared as they are.
using ShowLine = std::string (*)(std::string_view line);
std::string UnifiedDiff(std::string_view oldText, std::string_view newText, std::string_view oldLabel,
                        std::string_view newLabel, int context = 3, ShowLine show = nullptr);
