// The stand-in user for runs with no front end attached.
//
// A message box is answered by the next scripted answer, or by its default
// button when none is left; dialogs are answered by the dialog responder
// (dialog.h). Answers are consumed in order. Every box shown is recorded as an
// event "msgbox" with caption, text, style and answer (events.h).
#pragma once

#include <string>

// Queues an answer (IDOK .. IDNO) for the next message box that has more than
// one button. A box with only OK is answered OK without consuming an answer.
// An answer that is not one of the box's buttons is used up and the box's
// default button is pressed instead.
void ResponderPushAnswer(int answer);
// Queues a text for the next dialog that asks for one (InputBox, Go To Line):
// typed into its edit field as keystrokes, then OK pressed.
void ResponderPushText(std::string text);
// Queues a path for the next Open or Save dialog; an empty optional cancels it.
void ResponderPushPath(std::string path);
void ResponderPushCancel();
void ResponderClear();
bool ResponderHasFrontEnd();
