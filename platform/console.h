// The game's console lines, its other output besides the window: game events
// on standard output, problems on standard error.
#pragma once

#include <ostream>
#include <string>

// Writes text and a newline to the stream in one piece, so that lines from
// the save writer's thread and the main thread never mix. A line the stream
// cannot take (a closed pipe, a full disk) is dropped, and the stream is
// left ready for the next line, which may well get through.
void writeLine(std::ostream& stream, const std::string& text);
