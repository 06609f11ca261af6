#pragma once

// For the memory and processor benchmark of the running quiz: with
// PARLENTA_BENCH_CHARACTER set to a character file, the program accepts the
// terms, answers the character dialog with that file and picks Section A, as
// a user would, and then runs as usual. Without the variable this does
// nothing.
void driveForBenchmarkIfAsked();
