// Exit status of every quarvexctl command.
#pragma once

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1; // the command could not do its work (file, device)
constexpr int kExitUsage = 2;   // the command line was wrong; nothing was done
