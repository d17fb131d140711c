// The message box of a copy of the game that does not start ("already
// running"), shown so that it goes when its copy goes. SDL shows a box on
// X11 from a process it forks, which would outlive a copy ended by a
// signal, with the copy's console: on POSIX systems the copy starts its own
// program anew to show the box, in a process group of its own that it ends
// as a whole, box and all, when an end signal asks the copy to end. On
// Windows and in the browser the box belongs to the copy itself and ends
// with it. box_process_posix.cpp, box_process_windows.cpp and
// box_process_web.cpp implement it.
#pragma once

#include <functional>

// Set in the environment of the box's process only, to the copy's process id.
inline constexpr const char* kBoxModeVariable = "PELTERWICK_MESSAGE_BOX";

// How often a copy waiting on its box looks for the box's end and for an
// end signal, ms.
inline constexpr int kBoxLookMs = 50;

// In a process started to show the box: puts it on its footing (the mark
// taken out of its environment; ended, with whatever it forks, by an end
// signal or by its copy's end) and returns true. False in every other
// process, and in a box process whose copy has already ended.
bool takeBoxRole();

// Shows a box by calling show, which returns once the box is closed, and
// waits for that; an end signal meanwhile (see takeEndRequest) ends the box
// and returns at once. On POSIX systems show runs in a process started for
// it, which calls it after takeBoxRole; where that process cannot be
// started, here, ended with the copy by the signal's default action.
// Returns at once when an end signal has come already.
void showBoxUntilClosed(const std::function<void()>& show);
