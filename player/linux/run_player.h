#pragma once
// The whole life of the Linux player, from the command line to the exit status.

#include <string>

// Parses the options, starts SDL and the graphics layer, shows the loading screen while the demo
// loads, plays the demo until it ends or the user quits, and shuts everything down. Option errors
// are reported at once. With a capture option the demo is captured instead (run_capture.h), which
// reports on standard error itself and does not start on option errors. Returns 0 after a normal end, a quit, an aborted load or the help text;
// 1 after a failure, whose message is placed in errorText for the caller to report.
int runPlayer(int argc, char** argv, std::string& errorText);
