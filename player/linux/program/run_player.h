#pragma once
// The whole life of the Linux player, from the command line to the exit status.

#include <string>

// Parses the options, starts SDL and the graphics layer, shows the loading screen while the demo
// loads, plays the demo (or the part "--from" and "--to" name) until it ends or the user quits,
// and shuts everything down. Option errors are reported at once (a render's, with a capture option,
// "--part" or "--join", on standard error alone); with a capture option, "--from" or "--to" among
// the options they end the program with status 1. With a capture option the demo
// is captured instead (run_capture.h), which reports on standard error itself. Returns 0 after a
// normal end, a quit, an aborted load or the help text; 1 after a failure, whose message is placed
// in errorText for the caller to report.
int runPlayer(int argc, char** argv, std::string& errorText);
