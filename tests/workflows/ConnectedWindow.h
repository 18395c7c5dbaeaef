#pragma once
// A main window in a temporary work folder whose Corvane.ini points at a receiver simulator,
// with scripted dialogs and the general error box captured.

#include "Desktop.h"
#include "Dialogs.h"
#include "ReceiverSim.h"
#include "Unit1.h"

#include <QByteArray>
#include <QEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <ostream>

// Failures show texts as text.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

class ConnectedWindow : public ::testing::Test {
public:
    static QByteArray read(const QString& path);
    static void write(const QString& path, const QByteArray& bytes);

protected:
    explicit ConnectedWindow(corvane::test::ReceiverSimOptions options = {});
    ~ConnectedWindow() override;

    // Starts the window with the simulator's values in Corvane.ini.
    void start(const QString& address = {}, const QString& password = {}, int ftpPort = 0);
    // Starts and presses "Connect"; the test fails unless the check succeeded.
    void startConnected();

    template <typename T = QWidget>
    T* widget(const QString& name) {
        auto* w = form->findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }
    void click(const QString& name);
    // The Media panel on a local folder "films" holding these files, with the SATA disk chosen.
    void openMediaWithDisk(const std::map<QString, QByteArray>& localFiles);
    QStringList items(const QString& listName);
    // Exactly the items of a list (or a file list) with these texts are selected.
    void select(const QString& listName, const QStringList& names);
    QStringList information() { return items(QStringLiteral("ListBox1")); }
    bool navigationEnabled();
    // Stops the simulator's FTP server as the session's n-th data transfer (listings count)
    // begins, so that the run fails in the middle.
    void stopReceiverAtTransfer(FtpSession session, int n);
    // What the general error box showed, in order.
    QStringList errors() const;
    // The text of the last box shown, or "<none>".
    QString lastBox() const {
        return dialogs.shown().empty() ? QStringLiteral("<none>") : dialogs.shown().back().text;
    }

    QString local(const QString& relative) const { return work.filePath(relative); }
    QString remote(const QString& path) const { return sim->rootFolder() + path; }
    // The files of a receiver folder as their name bytes, which Qt's file names cannot all hold.
    QList<QByteArray> remoteFileNames(const QString& folder) const;
    // The same names as the window shows them: UTF-8, or byte for byte when not UTF-8.
    QStringList remoteNamesAsShown(const QString& folder) const;

    QTemporaryDir work;
    std::unique_ptr<corvane::test::ReceiverSim> sim;
    // For start(): the Telnet Port when not 0, and lines that go before the simulator's own.
    int telnetPort = 0;
    QString extraSettings;
    corvane::ScriptedDialogs dialogs;
    corvane::RecordingDesktop desktop;
    std::unique_ptr<TForm1> form;
};

// The texts a label showed each time it was painted (the window must be shown).
class PaintedTexts : public QObject {
public:
    explicit PaintedTexts(QLabel* label) : label_(label) { label->installEventFilter(this); }
    QStringList texts;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            texts << label_->text();
        return false;
    }

private:
    QLabel* label_;
};

// Every file below a folder, relative path to content.
std::map<QString, QByteArray> filesBelow(const QString& folder);
