// What a test may put in place of the one system call of the files on
// Windows whose effect no other program (nor Wine) can see: the move of a
// file (MoveFileExW), whose write-through flag makes it reach the disk
// before the call returns. A test's own call sees every move with the
// flags the files ask for, and may pass it on to the system's. Built for
// Windows only, with files_windows.cpp.
#pragma once

// MoveFileExW's shape, without <windows.h>: BOOL (int) from two paths and
// the MOVEFILE_* flags (a DWORD, unsigned long on Windows).
using MoveFileCall = int (*)(const wchar_t* from, const wchar_t* to, unsigned long flags);

// The system's MoveFileExW.
int systemMoveFile(const wchar_t* from, const wchar_t* to, unsigned long flags);

// Makes every move of the files go through call from now on; returns the
// call used before, for the test to put back.
MoveFileCall useMoveFileCall(MoveFileCall call);
