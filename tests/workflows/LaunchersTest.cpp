#include "ConnectedWindow.h"

#include <QDir>
#include <QLineEdit>

namespace {

using Launchers = ConnectedWindow;

TEST_F(Launchers, FtpClientBesideTheWorkFolderGetsTheLogin) {
    startConnected();
    write(local("FileZilla/filezilla"), "#!/bin/sh\n");
    QFile::setPermissions(local("FileZilla/filezilla"), QFile::ReadOwner | QFile::ExeOwner);
    click("Button2");
    ASSERT_EQ(desktop.programs.size(), 1u);
    EXPECT_EQ(desktop.programs[0],
              (QStringList{local("FileZilla/filezilla"),
                           QStringLiteral("ftp://%1:%2@%3:%4")
                               .arg(sim->username(), sim->password(), sim->address())
                               .arg(sim->ftpPort())}));
    EXPECT_EQ(form->keepAliveMode(), KeepAliveMode::AllIdle);
    EXPECT_FALSE(widget("NetworkPanel")->isHidden());
}

TEST_F(Launchers, MissingFtpClientIsSaidInTheInformationList) {
    startConnected();
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", work.path().toUtf8()); // no filezilla anywhere
    click("Button2");
    qputenv("PATH", path);
    EXPECT_TRUE(information().back().startsWith("FileZilla not found"));
}

TEST_F(Launchers, WebControlChecksItsOwnFieldsAndOpensTheSavedPort) {
    startConnected();
    click("Button15");
    EXPECT_EQ(desktop.urls.back(),
              QStringLiteral("http://%1:%2").arg(sim->address()).arg(sim->httpPort()));

    struct Case {
        QString address, port, message;
    } cases[] = {
        {"", "80", "IP Address field is empty"},
        {"10.0.0.1", "80", "IP Address is incorrect"},
        {"192.168.1.10", "", "WebControl Port Number is empty"},
        {"192.168.1.10", "8", "WebControl Port Number has to be at least 2 digits"},
    };
    for (const auto& c : cases) {
        widget<QLineEdit>("Edit1")->setText(c.address);
        widget<QLineEdit>("Edit4")->setText(c.port);
        click("Button15");
        EXPECT_EQ(information().back(), c.message);
    }
    EXPECT_EQ(desktop.urls.size(), 1u);
}

} // namespace
