// The run's trace: every recorded event as one JSON object per line.
#pragma once

#include <string>
#include <string_view>

#include "platform/events.h"

// Texts are single-byte Windows-1252; JSON is UTF-8, so texts are mapped to
// their Unicode characters on the way out (and only there).
std::string JsonQuote(std::string_view bytes);
// {"event":"<name>", <fields in order>}
std::string EventToJson(const Event& event);
