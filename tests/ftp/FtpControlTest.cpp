// The control connection against a scripted server: greetings, login variants, features,
// single-reply commands and the refusal of commands with line breaks.

#include "FtpTestSupport.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>

using namespace corvane::ftp;
using corvane::test::outcomeOf;
using corvane::test::pointAt;
using S = corvane::test::ScriptedFtpServer;

namespace {

// The login after a greeting the case has sent itself.
std::vector<S::Step> afterGreeting() {
    // The first step of S::login() is dropped so that the greeting each case sends itself takes
    // its place; keeping it would put a second greeting on the wire ahead of USER.
    auto steps = S::login();
    steps.erase(steps.begin());
    return steps;
}

// One greeting scenario. An empty outcome means Connect returned normally; code, text and
// formatted are what Greeting() must hold afterwards, and each stays empty when the greeting
// itself is refused. The rest field is the script that follows the greeting, and it is empty when
// Connect fails before sending USER.
struct GreetingCase {
    const char* name;
    QByteArray greeting;
    std::vector<S::Step> rest;
    std::string outcome;
    QString code;
    QStringList text;
    QStringList formatted;
};

// Preliminary 1xx lines are skipped, and so are blank or whitespace-only lines. A bare LF ends a
// line just as CRLF does. A reply of only "220" yields one empty text line and the formatted line
// "220 " with its trailing blank.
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
        // The inner line "150 files" ends the greeting; "220 ready" came unasked and is
        // dropped, so USER gets its own reply.
        {"inner line ends early",
         "220-Welcome\r\n   150 files\r\n220 ready\r\n",
         {S::pause(100), S::expect("USER user"), S::reply("530 Not you")},
         "EIdReplyRFCError 530",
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
    // Each case gets its own server and client, so a stray reply or a failed connection cannot
    // leak into the next case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        S server;
        // The case's raw greeting bytes go first, then its scripted remainder. The vector
        // concatenation comes from the test support header.
        server.run(std::vector<S::Step>{S::send(c.greeting)} + c.rest);
        TIdFTP client;
        pointAt(client, server);
        // outcomeOf yields an empty string when no exception escapes. Otherwise it yields the
        // exception class followed by either the reply code or the message, as in
        // "EIdReplyRFCError 530".
        EXPECT_EQ(outcomeOf([&] { client.Connect(); }), c.outcome);
        // Greeting is checked even after a failed Connect. A 421 greeting leaves it empty, while a
        // 220 greeting is kept although the later USER was refused.
        EXPECT_EQ(client.Greeting().Code(), c.code);
        EXPECT_EQ(client.Greeting().Text(), c.text);
        EXPECT_EQ(client.Greeting().FormattedText(), c.formatted);
        client.Disconnect();
        // Disconnect must leave the client unconnected whether Connect succeeded or threw.
        EXPECT_FALSE(client.Connected());
        // join waits for the scripted server thread to finish. failures() then lists any step
        // whose expected command did not match what arrived.
        server.join();
        EXPECT_EQ(server.failures(), QStringList());
    }
}

// loginReplyCode 0 means the login reply is not checked. transcript is every command line the
// server received, in order, including the QUIT sent by Disconnect.
struct LoginCase {
    const char* name;
    QString account;
    std::vector<S::Step> script;
    std::string outcome;
    int loginReplyCode;
    QStringList transcript;
};

TEST(FtpControl, LoginVariants) {
    // FEAT is refused with 500, so no OPTS command follows. The remaining steps are the TYPE A,
    // SYST and TYPE A exchange the client runs after logging in.
    const std::vector<S::Step> restOfLogin = {
        S::expect("FEAT"), S::reply("500 unknown"), S::expect("TYPE A"), S::reply("200 ok"),
        S::expect("SYST"), S::reply("215 UNIX"),    S::expect("TYPE A"), S::reply("200 ok")};
    // A 230 to USER skips PASS entirely. A 332 is answered with ACCT only when Account is set and
    // is otherwise an error. A 230 whose text holds ACCOUNT still triggers ACCT, and its 202
    // answer becomes LoginReply.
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
        // An empty Account stands for "none set", which the third case needs in order to fail on
        // 332.
        client.Account = c.account;
        EXPECT_EQ(outcomeOf([&] { client.Connect(); }), c.outcome);
        // Skipped when Connect is expected to fail before a login reply exists.
        if (c.loginReplyCode) {
            EXPECT_EQ(client.LoginReply().NumericCode(), c.loginReplyCode);
        }
        client.Disconnect();
        server.join();
        EXPECT_EQ(server.failures(), QStringList());
        // Even the failed 332 login ends with QUIT, so Disconnect still speaks to the server after
        // an RFC error.
        EXPECT_EQ(server.transcript(), c.transcript);
    }
}

// The server expects QUIT right after the 530, then closes and accepts a second connection running
// the full login. A failed login therefore must both send QUIT and leave the client able to
// connect again.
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
    // After the refused password the client must already count as unconnected, without calling
    // Disconnect.
    EXPECT_FALSE(client.Connected());
    client.Password = QStringLiteral("secret");
    client.Connect();
    EXPECT_EQ(client.LoginReply().NumericCode(), 230);
    // The system description comes from the second login's SYST reply, showing that the fresh
    // session's state was stored.
    EXPECT_EQ(client.SystemDescription(), "UNIX Type: L8");
    client.Noop();
    client.Disconnect();
    server.join();
    EXPECT_EQ(server.failures(), QStringList());
}

// A reply that broke off (a line too long, the peer gone mid-line) must not leave the
// component believing it is still connected: the next Connect works.
TEST(FtpControl, BrokenReplyThenSecondConnectWorks) {
    // 20000 bytes with no line end exceed the client's maximum line length. The pause keeps the
    // connection open while the client reads them.
    S server;
    server.run(std::vector<S::Step>{S::reply("220 hi"), S::expect("USER user"),
                                    S::send(QByteArray(20000, 'x')), S::pause(200),
                                    S::closeControl(), S::acceptAgain()} +
               S::login() + std::vector<S::Step>{S::expect("NOOP"), S::reply("200 ok")});
    TIdFTP client;
    pointAt(client, server);
    EXPECT_EQ(outcomeOf([&] { client.Connect(); }), "Exception Max line length exceeded.");
    // Called with false after the broken reply. The check that follows requires the client to
    // report itself unconnected so that Connect is allowed again.
    client.Disconnect(false);
    EXPECT_FALSE(client.Connected());
    client.Connect();
    client.Noop();
    client.Disconnect();
    server.join();
    EXPECT_EQ(server.failures(), QStringList());
}

// A reply that never ends is refused once it passes 1 MiB, however its bytes are laid out,
// instead of being collected without end.
TEST(FtpControl, EndlessReplyIsRefused) {
    // Three ways of filling the same bound: continuation lines, blank lines, and long lines ending
    // in a bare LF. All of them must trip the same 1 MiB limit.
    const QByteArray shapes[] = {
        "220-more\r\n",
        "   \r\n",                    // blank lines are skipped, but they are still bytes
        QByteArray(8000, 'x') + "\n", // long lines
    };
    for (const QByteArray& line : shapes) {
        SCOPED_TRACE(line.left(10).toStdString());
        S server;
        QByteArray endless = "220-first\r\n";
        // 1100 × 1024 = 1,126,400 bytes, past 1 MiB (1,048,576), with no final "220 " line ever
        // sent.
        while (endless.size() < 1100 * 1024)
            endless += line;
        // The pause holds the connection open, so the refusal comes from the size bound rather
        // than from the peer closing.
        server.run(std::vector<S::Step>{S::send(endless), S::pause(500), S::closeControl()});
        TIdFTP client;
        pointAt(client, server);
        EXPECT_EQ(outcomeOf([&] { client.Connect(); }),
                  "Exception The server's reply does not end: it is longer than 1 MiB and was "
                  "refused.");
        client.Disconnect(false);
        server.join();
    }
    // Just under the bound is still a reply.
    S server;
    QByteArray big = "220-first\r\n";
    // The loop stops at no more than 1,024,009 bytes. Adding "220 ready\r\n" gives about 1,024,020
    // bytes, which is still below 1,048,576.
    while (big.size() < 1000 * 1024)
        big += "220-more\r\n";
    server.run(std::vector<S::Step>{S::send(big + "220 ready\r\n"), S::expect("USER user"),
                                    S::reply("530 Not you")});
    TIdFTP client;
    pointAt(client, server);
    EXPECT_EQ(outcomeOf([&] { client.Connect(); }), "EIdReplyRFCError 530");
    // The final line being "ready" shows the whole oversized greeting was collected rather than
    // cut short.
    EXPECT_EQ(client.Greeting().Text().last(), "ready");
    server.join();
}

// A reply nobody asked for (a server's second answer) is dropped before the next command, so
// every later command still gets its own reply.
TEST(FtpControl, StrayReplyDoesNotShiftLaterReplies) {
    S server;
    // CWD receives its own reply plus an unasked "226 stray". Later, after the PWD reply, "200
    // again" arrives with no command pending. The pauses let each one reach the client separately.
    server.run(S::login() + std::vector<S::Step>{S::expect("CWD /a"),
                                                 S::send("250 ok\r\n226 stray\r\n"), S::pause(100),
                                                 S::expect("PWD"), S::reply("257 \"/a\""),
                                                 S::send("200 again\r\n"), S::pause(100),
                                                 S::expect("NOOP"), S::reply("200 ok")});
    TIdFTP client;
    pointAt(client, server);
    client.Connect();
    client.ChangeDir("/a");
    EXPECT_EQ(client.CurrentDir(), "/a");
    // Without the wait, "200 again" might still be in flight when NOOP is sent and could be read
    // as NOOP's answer.
    QThread::msleep(200); // the second stray reply arrives after its command's reply was read
    EXPECT_EQ(outcomeOf([&] { client.Noop(); }), "");
    // NOOP's reply must be the scripted "200 ok", not the stray "200 again".
    EXPECT_EQ(client.LastReply().Text(), QStringList{"ok"});
    client.Disconnect();
    server.join();
    EXPECT_EQ(server.failures(), QStringList());
}

// clientName defaults to empty, so only the CLNT case needs to name itself.
struct FeatureCase {
    const char* name;
    std::vector<S::Step> script;
    TIdTextEncoding encoding;
    bool mlsd;
    QStringList capabilities;
    QString clientName = {};
};

TEST(FtpControl, FeaturesAndUtf8) {
    // Feature lines are the indented inner lines, and Capabilities() holds them without the
    // leading blank.
    const QByteArray feat = "211-Features:\r\n UTF8\r\n MLST type*;size*;\r\n SIZE\r\n211 End\r\n";
    const std::vector<S::Step> tail = {S::expect("TYPE A"), S::reply("200 ok"),
                                       S::expect("SYST"),   S::reply("215 UNIX"),
                                       S::expect("TYPE A"), S::reply("200 ok")};
    const std::vector<S::Step> head = {S::reply("220 hi"),   S::expect("USER user"),
                                       S::reply("331 pass"), S::expect("PASS secret"),
                                       S::reply("230 in"),   S::expect("FEAT")};
    // Advertising UTF8 makes the client try "OPTS UTF8 ON" and then "OPTS UTF-8 NLST". Either
    // accepted reply switches the encoding to UTF-8, and two refusals keep eight-bit. MLST in the
    // feature list turns on MLSD listing. CLNT is sent, as name and version, only when a client
    // name is set.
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
        // The version is always set, but the "client identification without a name" case shows
        // that a version alone puts no CLNT on the wire.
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

// call runs one client method and renders its result as text for comparison. command is the exact
// line the server expects, and reply is sent back as raw bytes.
struct CommandCase {
    const char* name;
    std::function<QString(TIdFTP&)> call;
    QString command;
    QByteArray reply;
    std::string outcome;
    QString result;
};

TEST(FtpControl, SingleReplyCommands) {
    // Size returns a 64-bit count, and -1 stands for any size that could not be read. Rendering it
    // as a decimal string lets it share the result column with the PWD case.
    const auto text = [](std::int64_t n) {
        return QString::number(n);
    };
    // 4294967296 is 2^32, which only fits in a 64-bit result. A SIZE reply with a sign, a NUL,
    // trailing text or more than 64 bits of digits yields -1 rather than a partial number, and so
    // does a 550. Only CWD and NOOP refusals throw.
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
        {"typed names go out as UTF-8",
         [](TIdFTP& f) {
             f.ChangeDir(QStringLiteral("/F\u00e4hre \u2013 \u65b0"));
             return QString();
         },
         QString::fromLatin1("CWD /F\xC3\xA4hre \xE2\x80\x93 \xE6\x96\xB0"), "250 ok", "", ""},
        {"listed names go out as listed",
         [](TIdFTP& f) {
             // A name built from bytes keeps its single 0xE9 byte on the wire instead of being
             // re-encoded as UTF-8.
             f.Delete(TIdFTPPath("/up/") + TIdFTPPath::FromBytes("caf\xE9"));
             return QString();
         },
         QString::fromLatin1("DELE /up/caf\xE9"), "250 gone", "", ""},
        {"size with a NUL", [&](TIdFTP& f) { return text(f.Size("x")); }, "SIZE x",
         QByteArray("213 12\0"
                    "34",
                    9),
         "", "-1"},
        {"size with a sign", [&](TIdFTP& f) { return text(f.Size("x")); }, "SIZE x", "213 +12", "",
         "-1"},
        {"size negative", [&](TIdFTP& f) { return text(f.Size("x")); }, "SIZE x", "213 -12", "",
         "-1"},
        {"size beyond 64 bits", [&](TIdFTP& f) { return text(f.Size("x")); }, "SIZE x",
         "213 99999999999999999999", "", "-1"},
        {"size with text after it", [&](TIdFTP& f) { return text(f.Size("x")); }, "SIZE x",
         "213 12 bytes", "", "-1"},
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
             // A bare "200" gives one formatted line "200 " and one empty text line, so the joined
             // result is "200 /".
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
        // Each case logs in, sends one command and then a NOOP, which proves the command's reply
        // was fully consumed.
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

// A name is checked as the bytes that would go on the wire: a CR, LF or NUL byte refuses the
// command before anything of it is sent (no PASV either); what the server received shows it.
TEST(FtpControl, HostileNamesAreNeverSent) {
    // A real local file is needed so that Put has something to send. The refusal has to happen
    // before any upload starts.
    QTemporaryDir folder;
    const QString local = folder.filePath(QStringLiteral("local"));
    corvane::test::writeFile(local, "contents");
    // Typed names and byte-built names are checked alike. Each holds a CR, an LF or a NUL, either
    // in the middle or at the end.
    const TIdFTPPath hostile[] = {
        QStringLiteral("/data/one.bin\r\nDELE /up/victim"),
        QStringLiteral("a\nb"),
        QStringLiteral("name ending in CR\r"),
        QStringLiteral("a") + QChar(0) + QStringLiteral("b"),
        TIdFTPPath::FromBytes("/listed\r\nDELE x"),
        TIdFTPPath::FromBytes(QByteArray("listed\0nul", 10)),
    };
    // Plain commands and both download forms and the upload are covered, because a transfer would
    // otherwise open a data connection first.
    const std::function<void(TIdFTP&, const TIdFTPPath&)> operations[] = {
        [](TIdFTP& f, const TIdFTPPath& p) { f.ChangeDir(p); },
        [](TIdFTP& f, const TIdFTPPath& p) { f.MakeDir(p); },
        [](TIdFTP& f, const TIdFTPPath& p) { f.Delete(p); },
        [](TIdFTP& f, const TIdFTPPath& p) { f.Size(p); },
        [&](TIdFTP& f, const TIdFTPPath& p) { f.Get(p, folder.filePath("target"), true); },
        [](TIdFTP& f, const TIdFTPPath& p) {
            QBuffer target;
            target.open(QIODevice::WriteOnly);
            f.Get(p, &target);
        },
        [&](TIdFTP& f, const TIdFTPPath& p) { f.Put(local, p); },
    };
    S server;
    server.run(S::login() + std::vector<S::Step>{S::expect("NOOP"), S::reply("200 ok")});
    TIdFTP client;
    pointAt(client, server);
    // In passive mode a transfer would begin with PASV, so its absence from the transcript shows
    // the refusal came before the data connection was set up.
    client.Passive = true;
    client.Connect();
    // Six names times seven operations gives 42 calls, and each one must throw before sending
    // anything.
    for (const TIdFTPPath& path : hostile)
        for (const auto& operation : operations)
            EXPECT_EQ(outcomeOf([&] { operation(client, path); }), "EIdCommandHasLineBreak");
    // The message names the file, its control characters spelt out.
    try {
        client.Delete(hostile[0]);
    } catch (const EIdCommandHasLineBreak& e) {
        // The CR and LF appear as the escapes \r and \n, so the message stays on one line, and the
        // refused command is named.
        EXPECT_EQ(e.Message(), "The name \"/data/one.bin\\r\\nDELE /up/victim\" holds a line "
                               "break or a NUL character; the DELE command was not sent.");
    }
    EXPECT_FALSE(QFile::exists(folder.filePath("target"))); // no local file was begun either
    client.Noop();
    client.Disconnect();
    server.join();
    EXPECT_EQ(server.failures(), QStringList());
    // mid(6) skips the six login commands. Only NOOP and QUIT may follow, so none of the 43
    // refused calls sent a byte.
    EXPECT_EQ(server.transcript().mid(6), (QStringList{"NOOP", "QUIT"}));
}

// Characters whose low byte is a CR or LF (U+010A, U+010D, U+040A, U+0A0D) are letters like any
// other: they go out as their UTF-8 bytes, in one command, and cannot split it.
TEST(FtpControl, CharactersThatOnceBecameLineBreaksStayInTheirCommand) {
    // Each name contains a character whose low byte is CR, LF or both. A one-byte narrowing would
    // split the command, while UTF-8 encoding keeps it whole.
    const QString names[] = {QStringLiteral("/data/one.bin\u010D\u010ADELE /up/victim"),
                             QStringLiteral("\u040A.ts"), QStringLiteral("x\u0A0D")};
    std::vector<S::Step> script = S::login();
    for (const QString& name : names) {
        // Building the expected line from the UTF-8 bytes shows the whole name travels as one
        // DELE, and the 550 reply proves the server read exactly one command.
        script.push_back(S::expect(QString::fromLatin1("DELE " + name.toUtf8())));
        script.push_back(S::reply("550 No such file"));
    }
    script.push_back(S::expect("NOOP"));
    script.push_back(S::reply("200 ok"));
    S server;
    server.run(script);
    TIdFTP client;
    pointAt(client, server);
    client.Connect();
    for (const QString& name : names)
        EXPECT_EQ(outcomeOf([&] { client.Delete(name); }), "EIdReplyRFCError 550");
    client.Noop();
    client.Disconnect();
    server.join();
    EXPECT_EQ(server.failures(), QStringList());
    EXPECT_EQ(server.transcript().size(), 6 + 3 + 2); // login, three DELE, NOOP, QUIT
}

// Typed user names and passwords are checked the same way, and a password is never shown.
TEST(FtpControl, HostileLoginIsNeverSent) {
    S server;
    // The script ends after the 331, so a PASS line would show up in the transcript as an
    // unexpected command.
    server.run(std::vector<S::Step>{S::reply("220 ready"), S::expect("USER user"),
                                    S::reply("331 password")});
    TIdFTP client;
    pointAt(client, server);
    // The CR LF in the password must stop Connect before PASS is sent.
    client.Password = QStringLiteral("secret\r\nDELE x");
    try {
        client.Connect();
        // Reached only if Connect returns normally despite the line break.
        ADD_FAILURE() << "connected";
    } catch (const EIdCommandHasLineBreak& e) {
        EXPECT_EQ(e.Message(),
                  "The password holds a line break or a NUL character and was not sent.");
    }
    server.join();
    // USER went out and PASS did not. QUIT still follows, so the refused login disconnects
    // cleanly.
    EXPECT_EQ(server.transcript(), (QStringList{"USER user", "QUIT"}));
}

TEST(FtpControl, TransferTypeIsSentAtOnceWhileConnected) {
    S server;
    server.run(S::login() + std::vector<S::Step>{S::expect("TYPE I"), S::reply("200 ok")});
    TIdFTP client;
    pointAt(client, server);
    client.Connect();
    // While connected, changing the transfer type sends TYPE at once instead of waiting for the
    // next transfer.
    client.SetTransferType(ftBinary);
    client.SetTransferType(ftBinary); // unchanged: nothing sent
    client.Disconnect();
    server.join();
    EXPECT_EQ(server.failures(), QStringList());
    EXPECT_EQ(server.transcript().mid(6), (QStringList{"TYPE I", "QUIT"}));
}

TEST(FtpControl, ConnectRulesAndEvents) {
    TIdFTP client;
    // Before a host is set, Connect fails with EIdHostRequired and commands fail with
    // EIdNotConnected.
    EXPECT_THROW(client.Connect(), EIdHostRequired);
    EXPECT_THROW(client.Noop(), EIdNotConnected);
    S server;
    server.run(S::login());
    pointAt(client, server);
    int connectedBeforeGreeting = 0;
    // OnConnected fires once, with the client as sender, after the socket opens but before the
    // greeting is read, which is why the greeting code is still empty.
    client.OnConnected = [&](corvane::ftp::TIdComponent* sender) {
        EXPECT_EQ(sender, &client);
        EXPECT_TRUE(client.Greeting().Code().isEmpty());
        ++connectedBeforeGreeting;
    };
    client.Connect();
    EXPECT_EQ(connectedBeforeGreeting, 1);
    // A second Connect on a live session is refused rather than reconnecting.
    EXPECT_THROW(client.Connect(), EIdAlreadyConnected);
    client.Disconnect();
    server.join();
    // With the host already set, a zero port is the only reason Connect fails here.
    client.Port = 0;
    EXPECT_THROW(client.Connect(), EIdPortRequired);
}

TEST(FtpControl, DisconnectAfterTheServerDroppedIsQuiet) {
    S server;
    // The server closes the control connection right after login, while the client still believes
    // it is connected.
    server.run(S::login() + std::vector<S::Step>{S::closeControl()});
    TIdFTP client;
    pointAt(client, server);
    client.Connect();
    // Joining first makes sure the server's close has happened before Disconnect runs.
    server.join();
    EXPECT_NO_THROW(client.Disconnect());
    EXPECT_FALSE(client.Connected());
    // After the quiet disconnect, a command reports the closed connection rather than
    // EIdNotConnected.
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
    // Indented inner lines are detected as rfIndentMidLines and rebuilt with exactly one leading
    // blank, so "  SIZE" becomes " SIZE". Lines prefixed with the code and a dash are detected as
    // rfNormal and rebuilt as they were.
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
        // Assign must carry over both the lines and the format, because the copy has to rebuild
        // the same formatted text.
        copy.Assign(reply);
        EXPECT_EQ(copy.FormattedText(), c.formatted);
    }
    TIdReplyFTP reply;
    // A reply code must have exactly three digits, so both four digits and two digits throw
    // EIdException.
    EXPECT_THROW(reply.SetCode(QStringLiteral("1000")), EIdException);
    EXPECT_THROW(reply.SetCode(QStringLiteral("99")), EIdException);
}

} // namespace
