#include "ConnectedWindow.h"

#include "GuardedApplication.h"
#include "IdFTPList.h"
#include "LocalBrowsing.h"

#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QListWidget>
#include <QTest>
#include <dirent.h>

ConnectedWindow::ConnectedWindow(corvane::test::ReceiverSimOptions options)
    : sim(std::make_unique<corvane::test::ReceiverSim>(options)) {
    // Every handler stops its errors where it is entered: one that reaches the application
    // object has crossed Qt's frames.
    auto* app = dynamic_cast<corvane::GuardedApplication*>(QCoreApplication::instance());
    app->setErrorReporter([](const QString& text) {
        ADD_FAILURE() << "an error escaped its handler: " << text.toStdString();
    });
}

ConnectedWindow::~ConnectedWindow() {
    form.reset();
}

QStringList ConnectedWindow::errors() const {
    QStringList texts;
    for (const auto& shown : dialogs.shown())
        if (shown.kind == corvane::ScriptedDialogs::Shown::Error)
            texts << shown.text;
    return texts;
}

void ConnectedWindow::start(const QString& address, const QString& password, int ftpPort) {
    // The first line of a name counts, so the extra lines override the simulator's values.
    write(local("Corvane.ini"),
          extraSettings.toUtf8() +
              QStringLiteral("hostname=%1\r\nusername=%2\r\npassword=%3\r\nhttpport=%4\r\n"
                             "ftpport=%5\r\ntelnetport=%6\r\ndriverarchive=%7:%4\r\n"
                             "drivermirror=%7:%4\r\n")
                  .arg(address.isEmpty() ? sim->address() : address, sim->username(),
                       password.isEmpty() ? sim->password() : password)
                  .arg(sim->httpPort())
                  .arg(ftpPort ? ftpPort : sim->ftpPort())
                  .arg(telnetPort ? telnetPort : sim->telnetPort())
                  .arg(sim->address())
                  .toUtf8());
    form = std::make_unique<TForm1>(work.path() + "/", dialogs, desktop);
    form->setSessionTimeouts(5000, 10000);
}

void ConnectedWindow::startConnected() {
    start();
    click("Button12");
    ASSERT_TRUE(errors().isEmpty()) << errors().join("\n").toStdString();
    ASSERT_EQ(information().size(), 1);
    ASSERT_TRUE(information()[0].startsWith('2')) << information()[0].toStdString();
}

void ConnectedWindow::click(const QString& name) {
    QTest::mouseClick(widget<QPushButton>(name), Qt::LeftButton);
}

void ConnectedWindow::openMediaWithDisk(const std::map<QString, QByteArray>& localFiles) {
    for (const auto& [name, bytes] : localFiles)
        write(local("films/" + name), bytes);
    QDir().mkpath(local("films"));
    click("Button4");
    auto* folders = widget<corvane::DirectoryListBox>("DirectoryListBox1");
    folders->setDirectory(local("films"));
    emit folders->changed();
    auto* devices = widget<QComboBox>("ComboBox1");
    devices->setCurrentIndex(1);
    emit devices->activated(1);
}

void ConnectedWindow::select(const QString& listName, const QStringList& names) {
    auto* list = widget<QListWidget>(listName);
    list->clearSelection();
    for (int i = 0; i < list->count(); ++i)
        if (names.contains(list->item(i)->text())) {
            list->item(i)->setSelected(true);
            list->setCurrentItem(list->item(i), QItemSelectionModel::Select);
        }
}

QStringList ConnectedWindow::items(const QString& listName) {
    QStringList result;
    auto* list = widget<QListWidget>(listName);
    for (int i = 0; i < list->count(); ++i)
        result << list->item(i)->text();
    return result;
}

bool ConnectedWindow::navigationEnabled() {
    bool all = true, none = true;
    for (const char* name : {"Button1", "Button2", "Button3", "Button4", "Button5", "Button7",
                             "Button15", "Button17", "Button19", "Button22"}) {
        const bool enabled = widget(QLatin1String(name))->isEnabled();
        all = all && enabled;
        none = none && !enabled;
    }
    EXPECT_TRUE(all || none) << "the navigation buttons move together";
    return all;
}

QByteArray ConnectedWindow::read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void ConnectedWindow::write(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

QList<QByteArray> ConnectedWindow::remoteFileNames(const QString& folder) const {
    QList<QByteArray> names;
    DIR* dir = ::opendir(QFile::encodeName(remote(folder)).constData());
    if (!dir)
        return names;
    while (const dirent* entry = ::readdir(dir))
        if (entry->d_type == DT_REG)
            names.append(QByteArray(entry->d_name));
    ::closedir(dir);
    return names;
}

QStringList ConnectedWindow::remoteNamesAsShown(const QString& folder) const {
    QStringList names;
    for (const QByteArray& name : remoteFileNames(folder))
        names.append(corvane::decodeRemoteName(name));
    return names;
}

std::map<QString, QByteArray> filesBelow(const QString& folder) {
    std::map<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files[QDir(folder).relativeFilePath(path)] = ConnectedWindow::read(path);
    }
    return files;
}

void ConnectedWindow::stopReceiverAtTransfer(FtpSession session, int n) {
    auto& ftp = form->session(session);
    auto transfers = std::make_shared<int>(0);
    ftp.OnWorkBegin = [this, n, transfers, previous = ftp.OnWorkBegin](auto* sender, auto mode,
                                                                       std::int64_t max) {
        if (++*transfers == n)
            sim->stopFtp();
        if (previous)
            previous(sender, mode, max);
    };
}
