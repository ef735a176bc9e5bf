// Exit status of every quarvexctl command.
#pragma once

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1; // the command could not do its work (file, device)
// The command line was wrong; nothing was done. Device commands also use it for a file they
// cannot read or write and for values the generator cannot hold.
constexpr int kExitUsage = 2;
constexpr int kExitCrcError = 3;  // data read back from the generator failed its CRC twice
constexpr int kExitDifferent = 4; // verify or diff found fields that differ
// Stopped by a signal: 128 + the signal, as shells report it (CInterruptGuard::ExitStatus).
