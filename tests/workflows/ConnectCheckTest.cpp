#include "ConnectedWindow.h"

#include <QLineEdit>
#include <QTest>

namespace {

using ConnectCheck = ConnectedWindow;

TEST_F(ConnectCheck, FieldCheckRefusalsContactNothing) {
    start(QStringLiteral("10.0.0.1"));
    click("Button12");
    EXPECT_EQ(information(), QStringList{"IP Address is incorrect"});
    EXPECT_TRUE(widget("Button12")->isEnabled());
    EXPECT_FALSE(navigationEnabled());
}

TEST_F(ConnectCheck, NothingListeningOrAWrongPasswordKeepsConnectEnabled) {
    start(QString(), QString(), 1); // the simulator's address, a port where nothing listens
    click("Button12");
    EXPECT_EQ(information(), QStringList{"Unable to connect to IP"});
    EXPECT_TRUE(widget("Button12")->isEnabled());
    EXPECT_FALSE(navigationEnabled());
    form.reset();

    start(QString(), QStringLiteral("wrong"));
    click("Button12");
    EXPECT_EQ(information(), QStringList{"Unable to connect to IP"});
    EXPECT_TRUE(widget("Button12")->isEnabled());
    EXPECT_TRUE(errors.isEmpty());

    // The user corrects the password and tries again.
    widget<QLineEdit>("Edit3")->setText(sim->password());
    click("Button12");
    ASSERT_EQ(information().size(), 1);
    EXPECT_TRUE(information()[0].startsWith('2'));
}

TEST_F(ConnectCheck, GoodLoginLocksFieldsUnlocksNavigationAndFindsTheModuleFolder) {
    startConnected();
    EXPECT_TRUE(information()[0].endsWith("\r\n"));
    EXPECT_TRUE(navigationEnabled());
    EXPECT_FALSE(widget("Button12")->isEnabled());
    for (const char* edit : {"Edit1", "Edit2", "Edit3", "Edit4", "Edit5", "Edit6"})
        EXPECT_FALSE(widget(QLatin1String(edit))->isEnabled()) << edit;
    EXPECT_EQ(form->connection().moduleFolder, "/lib/modules/3.1.1/extra/");
    EXPECT_EQ(form->keepAliveMode(), KeepAliveMode::AllIdle);
    EXPECT_FALSE(widget("NetworkPanel")->isHidden());
}

class ReceiverWithoutModules : public ConnectedWindow {
protected:
    ReceiverWithoutModules() : ConnectedWindow({QStringLiteral("pyftpdlib"), QString()}) {}
};

TEST_F(ReceiverWithoutModules, GetsAnEmptyModuleFolderSilently) {
    startConnected();
    EXPECT_EQ(form->connection().moduleFolder, "");
    EXPECT_EQ(information().size(), 1);
}

TEST_F(ConnectCheck, KeepAliveTickSendsNoopOnTheIdleSessions) {
    startConnected();
    form->TimerTimer();
    EXPECT_TRUE(errors.isEmpty());
    for (FtpSession s : {FtpSession::FTP, FtpSession::FTP2, FtpSession::FTP3, FtpSession::FTP4})
        EXPECT_EQ(form->session(s).LastReply().NumericCode(), 200);

    // A dropped receiver: each tick's error reaches the error box, and the next tick tries again.
    sim->stopFtp();
    form->keepAliveTimer().start(1);
    EXPECT_TRUE(QTest::qWaitFor([this] { return errors.size() >= 2; }, 10000));
    form->keepAliveTimer().stop();
}

} // namespace
