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
    EXPECT_TRUE(errors().isEmpty());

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

TEST_F(ConnectCheck, KeepAliveTickSendsNoopOnTheIdleSessionsOnly) {
    startConnected();
    const FtpSession sessions[] = {FtpSession::FTP, FtpSession::FTP2, FtpSession::FTP3,
                                   FtpSession::FTP4};
    struct Case {
        KeepAliveMode mode;
        int busy; // index into sessions, -1 for none
    } cases[] = {{KeepAliveMode::AllIdle, -1}, {KeepAliveMode::FtpBusy, 0},
                 {KeepAliveMode::Ftp2Busy, 1}, {KeepAliveMode::Ftp3Busy, 2},
                 {KeepAliveMode::Ftp4Busy, 3}, {KeepAliveMode::Off, 4}};
    for (const auto& c : cases) {
        for (FtpSession s : sessions)
            form->session(s).ChangeDir("/"); // 250 until a NOOP answers 200
        form->setKeepAliveMode(c.mode);
        form->TimerTimer();
        for (int i = 0; i < 4; ++i) {
            const bool skipped = i == c.busy || c.mode == KeepAliveMode::Off;
            EXPECT_EQ(form->session(sessions[i]).LastReply().NumericCode(), skipped ? 250 : 200)
                << "mode " << static_cast<int>(c.mode) << " session " << i;
        }
    }
    EXPECT_EQ(form->session(FtpSession::FTP5).Connected(), false); // never kept alive
    EXPECT_TRUE(errors().isEmpty());
    form->setKeepAliveMode(KeepAliveMode::AllIdle);

    // A receiver gone for good: the tick cannot open the sessions again, says so once and
    // leaves the window ready for "Connect".
    sim->stopFtp();
    form->keepAliveTimer().start(1);
    EXPECT_TRUE(QTest::qWaitFor([this] { return !errors().isEmpty(); }, 10000));
    QTest::qWait(50);
    form->keepAliveTimer().stop();
    EXPECT_EQ(errors(), QStringList{"The receiver cannot be reached: check that it is switched on "
                                    "and on the network, then press Connect"});
    EXPECT_EQ(form->keepAliveMode(), KeepAliveMode::Off);
    EXPECT_TRUE(widget("Button12")->isEnabled());
    EXPECT_FALSE(navigationEnabled());
}

} // namespace
