// The benchmark's rows about saving: what the busy frame costs with its
// point saves going to a disk folder and to memory, and how often the disk
// is synced in the 100-kid endgame.
#pragma once

#include "app/app.h"

// Prints its own table. Uses the started app and leaves its game in the
// 100-kid endgame; HOME is restored afterwards. quick: shorter runs.
void printSaveRows(App& app, bool quick);
