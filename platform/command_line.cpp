/*
 * Maps one argument to the question it asks and prints the version answer; only the exact
 * spellings -h, --help, -v and --version are recognised.
 */
#include "platform/command_line.h"

#include <cstdio>
#include <cstring>

#include "common/version.h"

namespace muv {

CommandLineQuestion AskedBy(const char* argument) {
    if (std::strcmp(argument, "-h") == 0 || std::strcmp(argument, "--help") == 0)
        return CommandLineQuestion::kHelp;
    if (std::strcmp(argument, "-v") == 0 || std::strcmp(argument, "--version") == 0)
        return CommandLineQuestion::kVersion;
    return CommandLineQuestion::kNone;
}

int AnswerVersion(const char* program) {
    // Only the part after the last slash is printed, so "/usr/bin/muv-install" gives
    // "muv-install"; a name without a slash prints whole.
    const char* slash = std::strrchr(program, '/');
    std::printf("%s %s\n", slash ? slash + 1 : program, kVersionNumber);
    return 0;
}

}  // namespace muv
