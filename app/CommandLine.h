#pragma once
// The program's command line: --help, --version, --work-folder DIR and the subcommands. What it
// asks for is decided from the arguments alone, before any application object exists, so that
// everything but the window runs without a display.

#include "Subcommand.h"

#include <QCommandLineParser>
#include <QStringList>
#include <QTextStream>
#include <memory>
#include <span>

namespace corvane {

class CommandLine {
public:
    // The arguments as in argv, the program's name first.
    explicit CommandLine(const QStringList& arguments,
                         std::span<const Subcommand> subcommands = programSubcommands());
    CommandLine(int argc, char** argv);
    ~CommandLine();

    // Nothing but the window's own options (--work-folder, Qt's -platform, -style and the
    // like): the main window opens.
    bool opensWindow() const { return kind_ == Kind::Window; }

    // Prints the help, the version or the usage error, or runs the subcommand, and returns the
    // exit code. Needs an application object; the second form makes a QCoreApplication.
    int runWithoutWindow(QTextStream& out, QTextStream& err) const;
    int runWithoutWindow(int& argc, char** argv) const;

    // The help text: the program's, or the chosen subcommand's.
    QString helpText() const;

private:
    enum class Kind { Window, Help, Version, UsageError, Subcommand };

    void parse();
    bool parseSubcommand(const Subcommand& subcommand, const QStringList& rest);
    void fail(const QString& message);

    QStringList arguments_;
    Kind kind_ = Kind::Window;
    QString error_;
    std::unique_ptr<QCommandLineParser> program_;
    std::unique_ptr<QCommandLineParser> subcommandParser_;
    std::span<const Subcommand> subcommands_;
    const Subcommand* subcommand_ = nullptr;
};

} // namespace corvane
