// What the benchmark asks of the system it runs on, the same on Linux and on
// Windows (where it runs under Wine): memory and CPU time of its process, a
// clock that a Linux process and a Windows one under Wine read alike,
// scratch folders, the variable of the game's cache folder, and its own
// program and its children. (The environment itself is the game's own
// platform/process.h.)
// bench_system_posix.cpp and bench_system_windows.cpp implement it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

// Sets the process up for the benchmark's lines: on Windows standard output
// writes '\n' as it is, not as CR LF.
void prepareBenchOutput();

// The process's peak resident memory so far, KiB.
long peakMemoryKiB();

// CPU time the process has used so far, all its threads, user and system, s.
double processCpuSeconds();

// The wall clock, ns since the Unix epoch.
std::int64_t wallClockNs();

// A new, empty folder under base named stem plus something unique; empty
// when none can be made.
std::filesystem::path makeScratchFolder(const std::filesystem::path& base, const std::string& stem);

// The folder the benchmark's scratch homes go in: memory where the system
// has a folder of it (/dev/shm), else the temporary folder.
std::filesystem::path scratchBase();

// Where the game keeps what it remembers between starts (the drawing
// device): the variable that names that folder on this system.
const char* cacheFolderVariable();

// Makes the game's staged folder, where its assets are, the working folder.
bool enterGameFolder();

// This program's file.
std::filesystem::path thisProgram();

// A command line that starts program with the arguments (already quoted
// where they need it), for the system's shell.
std::string commandLine(const std::filesystem::path& program, const std::string& arguments);

// Starts a command line through the system's shell with its standard output
// to be read; nullptr when it cannot be started. closeCommand waits for it
// and gives its exit code.
std::FILE* startCommand(const std::string& command);
int closeCommand(std::FILE* output);
