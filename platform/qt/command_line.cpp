/*
 * Answers a help or version question on the command line before the program proper starts. It
 * scans the arguments, answers a version question through AnswerVersion, or prints usage text
 * built by Qt's parser from the given options and returns 0. With no such question it returns
 * nothing and the program goes on.
 */
#include "platform/qt/command_line.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>

#include "platform/command_line.h"

namespace muv {

std::optional<int> AnswerHelpOrVersion(int argc, char* argv[], const QString& description,
                                       const std::vector<CommandLineOption>& options) {
    CommandLineQuestion asked = CommandLineQuestion::kNone;
    // Help wins: the scan stops at the first help question, so "--version --help" prints the
    // usage.
    for (int i = 1; i < argc && asked != CommandLineQuestion::kHelp; ++i) {
        if (const CommandLineQuestion question = AskedBy(argv[i]); question != CommandLineQuestion::kNone)
            asked = question;
    }
    if (asked == CommandLineQuestion::kNone) return std::nullopt;
    if (asked == CommandLineQuestion::kVersion) return AnswerVersion(argv[0]);
    // The application object only for the program's name in the usage line; no window system is opened.
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(description);
    parser.addHelpOption();
    parser.addVersionOption();
    for (const CommandLineOption& o : options)
        parser.addOption(QCommandLineOption(o.names.split(','), o.description, o.valueName));
    std::fputs(parser.helpText().toLocal8Bit().constData(), stdout);
    return 0;
}

}  // namespace muv
