// The control connection against a scripted server: greetings, login variants, features,
// single-reply commands and the refusal of commands with line breaks.

#include "FtpTestSupport.h"

#include <QBuffer>
#include <gtest/gtest.h>

using namespace corvane::ftp;
using corvane::test::outcomeOf;
using corvane::test::pointAt;
using S = corvane::test::ScriptedFtpServer;

namespace {

// The login after a greeting the case has sent itself.
std::vector<S::Step> afterGreeting() {
    auto steps = S::login();
    steps.erase(steps.begin());
    return steps;
}

struct GreetingCase {
    const char* name;
    QByteArray greeting;
    std::vector<S::Step> rest;
    std::string outcome;
    QString code;
    QStringList text;
    QStringList formatted;
};

TEST(FtpControl, Greetings) {
    const GreetingCase cases[] = {
        {"three lines",
         "220-Welcome\r\n220-to the box\r\n220 ready\r\n",
         afterGreeting(),
         "",
         "220",
         {"Welcome", "to the box", "ready"},
         {"220-Welcome", "220-to the box", "220 ready"}},
        {"a 120 first",
         "120 service ready in 1 minute\r\n220 now ready\r\n",
         afterGreeting(),
         "",
         "220",
         {"now ready"},
         {"220 now ready"}},
        {"empty lines and bare LF",
         "\r\n\n220-a\r\n   \r\n220 b\n",
         afterGreeting(),
         "",
         "220",
         {"a", "b"},
         {"220-a", "220 b"}},
        {"bare code", "220\r\n", afterGreeting(), "", "220", {""}, {"220 "}},
        // The inner line "150 files" ends the greeting; "220 ready" becomes the reply to USER.
        {"inner line ends early",
         "220-Welcome\r\n   150 files\r\n220 ready\r\n",
         {S::expect("USER user")},
         "EIdReplyRFCError 220",
         "220",
         {"Welcome", "150 files"},
         {"220-Welcome", "220 150 files"}},
        {"not 220", "421 too many users\r\n", {}, "EIdReplyRFCError 421", "", {}, {}},
        {"invalid code",
         "hello\r\n220 ok\r\n",
         {},
         "Exception Reply Code is not valid: hell",
         "",
         {},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        S server;
        server.run(std::vector<S::Step>{S::send(c.greeting)} + c.rest);
        TIdFTP client;
        pointAt(client, server);
        EXPECT_EQ(outcomeOf([&] { client.Connect(); }), c.outcome);
        EXPECT_EQ(client.Greeting().Code(), c.code);
        EXPECT_EQ(client.Greeting().Text(), c.text);
        EXPECT_EQ(client.Greeting().FormattedText(), c.formatted);
        client.Disconnect();
        EXPECT_FALSE(client.Connected());
        server.join();
        EXPECT_EQ(server.failures(), QStringList());
    }
}

struct LoginCase {
    const char* name;
    QString account;
    std::vector<S::Step> script;
    std::string outcome;
    int loginReplyCode;
    QStringList transcript;
};

TEST(FtpControl, LoginVariants) {
    const std::vector<S::Step> restOfLogin = {
        S::expect("FEAT"), S::reply("500 unknown"), S::expect("TYPE A"), S::reply("200 ok"),
        S::expect("SYST"), S::reply("215 UNIX"),    S::expect("TYPE A"), S::reply("200 ok")};
    const LoginCase cases[] = {
        {"230 to USER",
         "",
         std::vector<S::Step>{S::reply("220 hi"), S::expect("USER user"), S::reply("230 welcome")} +
             restOfLogin,
         "",
         230,
         {"USER user", "FEAT", "TYPE A", "SYST", "TYPE A", "QUIT"}},
        {"332 with an account",
         "acct",
         std::vector<S::Step>{S::reply("220 hi"), S::expect("USER user"), S::reply("331 pass"),
                              S::expect("PASS secret"), S::reply("332 account please"),
                              S::expect("ACCT acct"), S::reply("230 in")} +
             restOfLogin,
         "",
         230,
         {"USER user", "PASS secret", "ACCT acct", "FEAT", "TYPE A", "SYST", "TYPE A", "QUIT"}},
        {"332 without an account",
         "",
         {S::reply("220 hi"), S::expect("USER user"), S::reply("331 pass"),
          S::expect("PASS secret"), S::reply("332 account please")},
         "EIdReplyRFCError 332",
         0,
         {"USER user", "PASS secret", "QUIT"}},
        {"ACCOUNT in the 230 text",
         "acct",
         std::vector<S::Step>{S::reply("220 hi"), S::expect("USER user"), S::reply("331 pass"),
                              S::expect("PASS secret"), S::reply("230 ACCOUNT optional"),
                              S::expect("ACCT acct"), S::reply("202 superfluous")} +
             restOfLogin,
         "",
         202,
         {"USER user", "PASS secret", "ACCT acct", "FEAT", "TYPE A", "SYST", "TYPE A", "QUIT"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        S server;
        server.run(c.script);
        TIdFTP client;
        pointAt(client, server);
        client.Account = c.account;
        EXPECT_EQ(outcomeOf([&] { client.Connect(); }), c.outcome);
        if (c.loginReplyCode) {
            EXPECT_EQ(client.LoginReply().NumericCode(), c.loginReplyCode);
        }
        client.Disconnect();
        server.join();
        EXPECT_EQ(server.failures(), QStringList());
        EXPECT_EQ(server.transcript(), c.transcript);
    }
}

TEST(FtpControl, WrongPasswordThenSecondConnectWorks) {
    S server;
    server.run(std::vector<S::Step>{S::reply("220 hi"), S::expect("USER user"),
                                    S::reply("331 pass"), S::expect("PASS wrong"),
                                    S::reply("530 Login incorrect."), S::expect("QUIT"),
                                    S::reply("221 bye"), S::closeControl(), S::acceptAgain()} +
               S::login() + std::vector<S::Step>{S::expect("NOOP"), S::reply("200 ok")});
    TIdFTP client;
    pointAt(client, server);
    client.Password = QStringLiteral("wrong");
    EXPECT_EQ(outcomeOf([&] { client.Connect(); }), "EIdReplyRFCError 530");
    EXPECT_FALSE(client.Connected());
    client.Password = QStringLiteral("secret");
    client.Connect();
    EXPECT_EQ(client.LoginReply().NumericCode(), 230);
    EXPECT_EQ(client.SystemDescription(), "UNIX Type: L8");
    client.Noop();
    client.Disconnect();
    server.join();
    EXPECT_EQ(server.failures(), QStringList());
}

// A reply that broke off (a line too long, the peer gone mid-line) must not leave the
// component believing it is still connected: the next Connect works.
TEST(FtpControl, BrokenReplyThenSecondConnectWorks) {
    S server;
    server.run(std::vector<S::Step>{S::reply("220 hi"), S::expect("USER user"),
                                    S::send(QByteArray(20000, 'x')), S::pause(200),
                                    S::closeControl(), S::acceptAgain()} +
               S::login() + std::vector<S::Step>{S::expect("NOOP"), S::reply("200 ok")});
    TIdFTP client;
    pointAt(client, server);
    EXPECT_EQ(outcomeOf([&] { client.Connect(); }), "Exception Max line length exceeded.");
    client.Disconnect(false);
    EXPECT_FALSE(client.Connected());
    client.Connect();
    client.Noop();
    client.Disconnect();
    server.join();
    EXPECT_EQ(server.failures(), QStringList());
}

// A reply that never ends is refused instead of being waited for without end.
TEST(FtpControl, EndlessReplyIsRefused) {
    S server;
    QByteArray endless;
    for (int i = 0; i < 10050; ++i)
        endless += "220-more\r\n";
    server.run(std::vector<S::Step>{S::send(endless), S::pause(500), S::closeControl()});
    TIdFTP client;
    pointAt(client, server);
    client.ReadTimeout = 5000;
    EXPECT_EQ(outcomeOf([&] { client.Connect(); }), "Exception The server's reply does not end.");
    client.Disconnect(false);
    server.join();
}

struct FeatureCase {
    const char* name;
    std::vector<S::Step> script;
    TIdTextEncoding encoding;
    bool mlsd;
    QStringList capabilities;
    QString clientName = {};
};

TEST(FtpControl, FeaturesAndUtf8) {
    const QByteArray feat = "211-Features:\r\n UTF8\r\n MLST type*;size*;\r\n SIZE\r\n211 End\r\n";
    const std::vector<S::Step> tail = {S::expect("TYPE A"), S::reply("200 ok"),
                                       S::expect("SYST"),   S::reply("215 UNIX"),
                                       S::expect("TYPE A"), S::reply("200 ok")};
    const std::vector<S::Step> head = {S::reply("220 hi"),   S::expect("USER user"),
                                       S::reply("331 pass"), S::expect("PASS secret"),
                                       S::reply("230 in"),   S::expect("FEAT")};
    const FeatureCase cases[] = {
        {"UTF8 accepted",
         head + std::vector<S::Step>{S::send(feat), S::expect("OPTS UTF8 ON"), S::reply("200 ok")} +
             tail,
         TIdTextEncoding::Utf8,
         true,
         {"UTF8", "MLST type*;size*;", "SIZE"}},
        {"second form accepted",
         head +
             std::vector<S::Step>{S::send(feat), S::expect("OPTS UTF8 ON"), S::reply("501 no"),
                                  S::expect("OPTS UTF-8 NLST"), S::reply("200 ok")} +
             tail,
         TIdTextEncoding::Utf8,
         true,
         {"UTF8", "MLST type*;size*;", "SIZE"}},
        {"both refused",
         head +
             std::vector<S::Step>{S::send(feat), S::expect("OPTS UTF8 ON"), S::reply("501 no"),
                                  S::expect("OPTS UTF-8 NLST"), S::reply("502 no")} +
             tail,
         TIdTextEncoding::EightBit,
         true,
         {"UTF8", "MLST type*;size*;", "SIZE"}},
        {"without UTF8",
         head + std::vector<S::Step>{S::send("211-Features:\r\n PASV\r\n211 End\r\n")} + tail,
         TIdTextEncoding::EightBit,
         false,
         {"PASV"}},
        {"client identification",
         head +
             std::vector<S::Step>{S::send("211-Features:\r\n CLNT\r\n211 End\r\n"),
                                  S::expect("CLNT Corvane 1.0"), S::reply("200 Noted.")} +
             tail,
         TIdTextEncoding::EightBit,
         false,
         {"CLNT"},
         "Corvane"},
        {"client identification without a name",
         head + std::vector<S::Step>{S::send("211-Features:\r\n CLNT\r\n211 End\r\n")} + tail,
         TIdTextEncoding::EightBit,
         false,
         {"CLNT"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        S server;
        server.run(c.script);
        TIdFTP client;
        pointAt(client, server);
        client.ClientInfo.ClientName = c.clientName;
        client.ClientInfo.ClientVersion = QStringLiteral("1.0");
        client.Connect();
        EXPECT_EQ(client.IOHandler()->DefaultEncoding, c.encoding);
        EXPECT_EQ(client.ListWithMLSD(), c.mlsd);
        EXPECT_EQ(client.Capabilities(), c.capabilities);
        client.Disconnect();
        server.join();
        EXPECT_EQ(server.failures(), QStringList());
    }
}

struct CommandCase {
    const char* name;
    std::function<QString(TIdFTP&)> call;
    QString command;
    QByteArray reply;
    std::string outcome;
    QString result;
};

TEST(FtpControl, SingleReplyCommands) {
    const auto text = [](std::int64_t n) {
        return QString::number(n);
    };
    const CommandCase cases[] = {
        {"size above 4 GiB", [&](TIdFTP& f) { return text(f.Size("big.ts")); }, "SIZE big.ts",
         "213 4294967296", "", "4294967296"},
        {"size of a missing file", [&](TIdFTP& f) { return text(f.Size("none")); }, "SIZE none",
         "550 No such file", "", "-1"},
        {"size not a number", [&](TIdFTP& f) { return text(f.Size("x")); }, "SIZE x", "213 many",
         "", "-1"},
        {"current folder with a remark", [](TIdFTP& f) { return f.CurrentDir(); }, "PWD",
         "257 \"/media/hdd\" is the current directory", "", "/media/hdd"},
        {"change folder",
         [](TIdFTP& f) {
             f.ChangeDir("/etc/");
             return QString();
         },
         "CWD /etc/", "250 ok", "", ""},
        {"change folder refused",
         [](TIdFTP& f) {
             f.ChangeDir("/no");
             return QString();
         },
         "CWD /no", "550 No such directory", "EIdReplyRFCError 550", ""},
        {"characters outside ASCII substituted",
         [](TIdFTP& f) {
             f.ChangeDir(QStringLiteral("/F\u00e4hre"));
             return QString();
         },
         "CWD /F?hre", "550 No such directory", "EIdReplyRFCError 550", ""},
        {"make folder",
         [](TIdFTP& f) {
             f.MakeDir("new");
             return QString();
         },
         "MKD new", "257 \"new\" created", "", ""},
        {"delete",
         [](TIdFTP& f) {
             f.Delete("old");
             return QString();
         },
         "DELE old", "250 gone", "", ""},
        {"bare 200",
         [](TIdFTP& f) {
             f.Noop();
             return f.LastReply().FormattedText().join(u'|') + u'/' +
                    f.LastReply().Text().join(u'|');
         },
         "NOOP", "200", "", "200 /"},
        {"noop refused",
         [](TIdFTP& f) {
             f.Noop();
             return QString();
         },
         "NOOP", "421 closing", "EIdReplyRFCError 421", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        S server;
        server.run(S::login() + std::vector<S::Step>{S::expect(c.command), S::reply(c.reply),
                                                     S::expect("NOOP"), S::reply("200 ok")});
        TIdFTP client;
        pointAt(client, server);
        client.Connect();
        QString result;
        EXPECT_EQ(outcomeOf([&] { result = c.call(client); }), c.outcome);
        EXPECT_EQ(result, c.result);
        client.Noop(); // the connection stays usable after a refusal
        client.Disconnect();
        server.join();
        EXPECT_EQ(server.failures(), QStringList());
    }
}

TEST(FtpControl, CommandWithLineBreakIsNeverSent) {
    S server;
    server.run(S::login() + std::vector<S::Step>{S::expect("NOOP"), S::reply("200 ok")});
    TIdFTP client;
    pointAt(client, server);
    client.Connect();
    for (const QString& path :
         {QStringLiteral("a\r\nDELE b"), QStringLiteral("a\nb"), QStringLiteral("a\rb")}) {
        EXPECT_EQ(outcomeOf([&] { client.ChangeDir(path); }), "EIdCommandHasLineBreak");
        EXPECT_EQ(outcomeOf([&] { client.Delete(path); }), "EIdCommandHasLineBreak");
        QBuffer target;
        target.open(QIODevice::WriteOnly);
        EXPECT_EQ(outcomeOf([&] { client.Get(path, &target); }), "EIdCommandHasLineBreak");
    }
    client.Noop();
    client.Disconnect();
    server.join();
    EXPECT_EQ(server.failures(), QStringList());
    EXPECT_EQ(server.transcript().mid(6), (QStringList{"NOOP", "QUIT"}));
}

TEST(FtpControl, TransferTypeIsSentAtOnceWhileConnected) {
    S server;
    server.run(S::login() + std::vector<S::Step>{S::expect("TYPE I"), S::reply("200 ok")});
    TIdFTP client;
    pointAt(client, server);
    client.Connect();
    client.SetTransferType(ftBinary);
    client.SetTransferType(ftBinary); // unchanged: nothing sent
    client.Disconnect();
    server.join();
    EXPECT_EQ(server.failures(), QStringList());
    EXPECT_EQ(server.transcript().mid(6), (QStringList{"TYPE I", "QUIT"}));
}

TEST(FtpControl, ConnectRulesAndEvents) {
    TIdFTP client;
    EXPECT_THROW(client.Connect(), EIdHostRequired);
    EXPECT_THROW(client.Noop(), EIdNotConnected);
    S server;
    server.run(S::login());
    pointAt(client, server);
    int connectedBeforeGreeting = 0;
    client.OnConnected = [&](corvane::ftp::TIdComponent* sender) {
        EXPECT_EQ(sender, &client);
        EXPECT_TRUE(client.Greeting().Code().isEmpty());
        ++connectedBeforeGreeting;
    };
    client.Connect();
    EXPECT_EQ(connectedBeforeGreeting, 1);
    EXPECT_THROW(client.Connect(), EIdAlreadyConnected);
    client.Disconnect();
    server.join();
    client.Port = 0;
    EXPECT_THROW(client.Connect(), EIdPortRequired);
}

TEST(FtpControl, DisconnectAfterTheServerDroppedIsQuiet) {
    S server;
    server.run(S::login() + std::vector<S::Step>{S::closeControl()});
    TIdFTP client;
    pointAt(client, server);
    client.Connect();
    server.join();
    EXPECT_NO_THROW(client.Disconnect());
    EXPECT_FALSE(client.Connected());
    EXPECT_EQ(outcomeOf([&] { client.Noop(); }), "EIdConnClosedGracefully");
}

} // namespace

namespace {

// Lines as a caller may hand them over, untrimmed: indented inner lines and a missing code.
TEST(ReplyFTP, ParsesAndRebuildsLines) {
    struct Case {
        const char* name;
        QStringList lines;
        QString code;
        TIdReplyRFCFormat format;
        QStringList text;
        QStringList formatted;
    };
    const Case cases[] = {
        {"indented inner lines",
         {"211-Features:", " UTF8", "  SIZE", "211 End"},
         "211",
         rfIndentMidLines,
         {"Features:", "UTF8", "SIZE", "End"},
         {"211-Features:", " UTF8", " SIZE", "211 End"}},
        {"prefixed inner lines",
         {"250-a", "250-b", "250 c"},
         "250",
         rfNormal,
         {"a", "b", "c"},
         {"250-a", "250-b", "250 c"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TIdReplyFTP reply;
        reply.SetFormattedReply(c.lines);
        EXPECT_EQ(reply.Code(), c.code);
        EXPECT_EQ(reply.ReplyFormat(), c.format);
        EXPECT_EQ(reply.Text(), c.text);
        EXPECT_EQ(reply.FormattedText(), c.formatted);
        TIdReplyFTP copy;
        copy.Assign(reply);
        EXPECT_EQ(copy.FormattedText(), c.formatted);
    }
    TIdReplyFTP reply;
    EXPECT_THROW(reply.SetCode(QStringLiteral("1000")), EIdException);
    EXPECT_THROW(reply.SetCode(QStringLiteral("99")), EIdException);
}

} // namespace
