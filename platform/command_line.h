// What every MUV program answers on its command line before anything else: -h or --help, and -v or
// --version. Plain C++, so that muv-rig-keeper, which runs without Qt, answers as the others do.
#pragma once

namespace muv {

enum class CommandLineQuestion { kNone, kHelp, kVersion };

// What one argument asks.
CommandLineQuestion AskedBy(const char* argument);

// The answer to --version on standard output: the program's file name, as it was started, and MUV's
// version ("muv-install 5.8.4 Beta"). Gives the exit status.
int AnswerVersion(const char* program);

}  // namespace muv
