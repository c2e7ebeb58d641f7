// Text comparison of the scripts: byte by byte under Option Compare Binary,
// letter case aside under Option Compare Text, with the letters of the code
// page the texts are written in.
#pragma once

#include <string_view>

// The code page of every script text in this process (Windows-1252 unless the
// front end was told another). It holds for the whole run of the program, not
// for one script run: Option Compare chooses the mode, never the code page.
int TextCodePage();
// Sets the code page that Option Compare Text folds the letters of.
void SetTextCodePage(int codePage);

// <0, 0 or >0 as `left` sorts before, with or after `right` under Option
// Compare Text: both are read with their letters in lower case (each letter of
// the code page with its upper-case partner, as the ASCII letters always have),
// so the ASCII signs between the two cases ([ \ ] ^ _ `) sort before the
// letters; the trail byte of a double-byte character is taken as it stands.
int CompareTextNoCase(std::string_view left, std::string_view right);
