#pragma once
// The desktop shell's "open": a program with parameters or a URL, without waiting for it.
// Behind an interface so that window tests can see what would have been opened.

#include <QString>
#include <QStringList>
#include <vector>

namespace corvane {

class Desktop {
public:
    virtual ~Desktop() = default;
    virtual void openUrl(const QString& url) = 0;
    // False when the program could not be started.
    virtual bool startProgram(const QString& program, const QStringList& arguments) = 0;
};

class QtDesktop final : public Desktop {
public:
    void openUrl(const QString& url) override;
    bool startProgram(const QString& program, const QStringList& arguments) override;
};

// For tests: records what was asked for.
class RecordingDesktop final : public Desktop {
public:
    std::vector<QString> urls;
    std::vector<QStringList> programs; // program first, then its arguments
    bool programsStart = true;

    void openUrl(const QString& url) override { urls.push_back(url); }
    bool startProgram(const QString& program, const QStringList& arguments) override {
        programs.push_back(QStringList{program} + arguments);
        return programsStart;
    }
};

} // namespace corvane
