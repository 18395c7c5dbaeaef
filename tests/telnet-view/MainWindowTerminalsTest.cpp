// The main window's four telnet terminals: where they sit, their form values, and that closing
// the window ends all four sessions.

#include "Desktop.h"
#include "Dialogs.h"
#include "Loopback.h"
#include "TnEmulVT.h"
#include "Unit1.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace corvane;
using namespace corvane::test;

namespace {

TEST(MainWindowTerminals, PlacedWithTheirFormValues) {
    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    RecordingDesktop desktop;
    TForm1 form(dir.path() + "/", dialogs, desktop);
    struct Expected {
        const char* name;
        const char* panel;
        QRect geometry;
        int rows;
        int backRows;
        TBackColors backColor;
    };
    const Expected terminals[] = {
        {"TnEmulVT1", "TelnetPanel", {7, 16, 646, 321}, 20, 20, vtsGreen},
        {"TnEmulVT2", "HDD_Manager_Panel", {10, 119, 639, 218}, 12, 0, vtsWhite},
        {"TnEmulVT3", "IPK_Panel", {3, 85, 642, 234}, 15, 20, vtsGreen},
        {"TnEmulVT4", "Driver_Upload_Panel", {174, 288, 331, 0}, 10, 20, vtsGreen},
    };
    for (const Expected& e : terminals) {
        SCOPED_TRACE(e.name);
        auto* vt = form.findChild<TTnEmulVT*>(QLatin1String(e.name));
        ASSERT_NE(vt, nullptr);
        EXPECT_EQ(vt->parentWidget()->objectName(), e.panel);
        EXPECT_EQ(vt->geometry(), e.geometry);
        EXPECT_EQ(vt->Rows(), e.rows);
        EXPECT_EQ(vt->Cols(), 80);
        EXPECT_EQ(vt->BackRows(), e.backRows);
        EXPECT_EQ(vt->BackColor(), e.backColor);
        EXPECT_EQ(vt->Options(), TScreenOptions{vtoBackColor});
        EXPECT_EQ(vt->LineHeight(), 15);
        EXPECT_EQ(vt->CharWidth(), 8);
        EXPECT_TRUE(vt->Xlat());
        EXPECT_EQ(vt->FKeys(), 1);
        EXPECT_FALSE(vt->LocalEcho());
        EXPECT_FALSE(vt->TEmulVT::LocalEcho());
        EXPECT_FALSE(vt->UpperLock());
        EXPECT_EQ(vt->Port(), "telnet");
        EXPECT_EQ(vt->Location(), "TNCNX");
        EXPECT_EQ(vt->MarginColor(), 0);
        EXPECT_EQ(
            (QList<int>{vt->TopMargin(), vt->LeftMargin(), vt->RightMargin(), vt->BottomMargin()}),
            (QList<int>{4, 6, 6, 4}));
    }
}

TEST(MainWindowTerminals, ClosingTheWindowEndsEverySession) {
    ensureCoreApplication();
    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    RecordingDesktop desktop;
    auto form = std::make_unique<TForm1>(dir.path() + "/", dialogs, desktop);
    LoopbackListener listener;
    std::vector<LoopbackPeer> peers;
    int connected = 0;
    int closed = 0;
    for (const char* name : {"TnEmulVT1", "TnEmulVT2", "TnEmulVT3", "TnEmulVT4"}) {
        auto* vt = form->findChild<TTnEmulVT*>(QLatin1String(name));
        ASSERT_NE(vt, nullptr);
        vt->OnSessionConnected = [&](TTnEmulVT& sender) {
            connected += sender.Error() == 0;
        };
        // Only a Disconnect reports the end; freeing a terminal closes its socket silently.
        vt->OnSessionClosed = [&](TTnEmulVT& sender) {
            closed += sender.Error() == 0;
        };
        vt->SetHostName(QStringLiteral("127.0.0.1"));
        vt->SetPort(QString::number(listener.port()));
        vt->Connect();
        peers.push_back(listener.accept());
        ASSERT_TRUE(peers.back().valid());
    }
    ASSERT_TRUE(runEventsUntil([&] { return connected == 4; }));
    form.reset();
    EXPECT_EQ(closed, 4);
    for (LoopbackPeer& peer : peers)
        EXPECT_TRUE(peer.waitForClose(2000));
}

} // namespace
