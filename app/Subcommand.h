#pragma once
// A task the program runs from the command line without its window, such as a backup from cron.
// Each one is an entry of programSubcommands(); the command line lists it in the help, parses
// its options and arguments and calls it under a QCoreApplication, so it needs no display.

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QStringList>
#include <QTextStream>
#include <functional>
#include <span>

namespace corvane {

// The exit code of a command line that cannot be understood; a subcommand that finds its
// arguments wrong returns it too.
inline constexpr int kUsageErrorExitCode = 2;

struct SubcommandCall {
    const QCommandLineParser& parser; // its own options, already checked
    QStringList arguments;            // the words after its name, one per declared argument
    QString workFolder;               // resolved as for the window, with a final separator
    QTextStream& out;
    QTextStream& err;
};

struct Subcommand {
    QStringList words;                 // the name as typed: {"snapshot", "restore"}
    QString description;               // one line for the help
    QStringList arguments;             // their names in the help; "[NAME]" marks an optional one
    QList<QCommandLineOption> options; // besides --help and --work-folder, which every one has
    std::function<int(const SubcommandCall&)> run; // returns the exit code
};

// Every subcommand of the program, in the order the help lists them.
std::span<const Subcommand> programSubcommands();

} // namespace corvane
