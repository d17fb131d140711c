// The game's console lines, its other output besides the window: game events
// on standard output, problems on standard error.
//
// A console line never makes the game wait. Lines for the process's own
// standard output and error go to a thread of each stream's own, which
// writes them while the game goes on; when a stream takes nothing for a
// while (a pipe nobody reads, a terminal paused with Ctrl+S) and
// kConsoleQueueBytes of lines wait for it, later lines are dropped and
// counted, and once the stream takes lines again the count comes first, in
// one line of its own (kDroppedLinesPrefix and the count). At the process's
// exit what waits is written for at most kConsoleDrainMs.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

// The most text that waits for a stream that takes none: the size of a
// pipe's buffer, some 1500 lines of points.
inline constexpr std::size_t kConsoleQueueBytes = 64 * 1024;
// How long the process's exit waits for its console lines to be written, ms.
inline constexpr int kConsoleDrainMs = 1000;
// The line that counts the lines a stream did not take.
inline constexpr std::string_view kDroppedLinesPrefix = "Console lines dropped while the output took none: ";

// Writes text and a newline as one line that never mixes with another. On
// std::cout and std::cerr (while they write to the process's standard
// streams) the line is queued for the stream's thread, as above. Any other
// stream (a test's capture; every stream in the browser, whose console
// never waits, and in a process forked from the game) takes it at once;
// a line it cannot take (a closed pipe, a full disk) is dropped, and the
// stream is left ready for the next line, which may well get through.
void writeLine(std::ostream& stream, const std::string& text);

// Waits until the lines queued for the standard streams are written, for at
// most kConsoleDrainMs in all. The process's exit does it by itself.
void drainStandardStreams();

// Lines on their way to one descriptor, written by a thread of their own.
struct ConsoleQueueState;
struct ConsoleQueue {
    std::shared_ptr<ConsoleQueueState> state;  // shared with the thread, which may outlive the queue
};

// A queue for the descriptor fd (which stays the caller's), its thread
// started; nothing in state when no thread could be started.
ConsoleQueue startConsoleQueue(int fd);

// Queues one line (text and a newline), or drops and counts it, as above.
// Never waits for the descriptor. False when it was dropped.
bool queueLine(ConsoleQueue& queue, std::string_view text);

// Waits until every queued line is written (true), or for at most patience.
bool drainConsoleQueue(ConsoleQueue& queue, std::chrono::milliseconds patience);

// Lines dropped and not yet said.
std::uint64_t droppedLines(ConsoleQueue& queue);

// Lets the thread end once it has written what is queued, or whenever its
// write returns, without waiting for it.
void stopConsoleQueue(ConsoleQueue& queue);

// Where SDL's own messages go: through writeLine to std::cerr, with the
// prefixes SDL gives them, where SDL writes them to standard error itself
// (so that they never make the game wait either); as SDL has it elsewhere.
void sendSdlMessagesToConsole();
