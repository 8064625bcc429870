// The on-line services in the whole program, against servers that the tests run on loopback: the
// program joins the cluster at start and shows its lines, an open spot window follows the partner and
// the dial, hand-sent spots and logged contacts reach their servers, the sockets close at shut-down, and
// the receiver keeps its pace while a mail server stalls and the cluster floods the link.
#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRadioButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QUdpSocket>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "logbook/frmQsoEntry.h"
#include "online/frmClusterSpot.h"
#include "online/frmInternalSpot.h"
#include "online/tests/ipfix_sets.h"
#include "online/tests/smtp_peer.h"
#include "online/web_answer.h"
#include "platform/memory_sound.h"
#include "platform/program_folders.h"
#include "platform/qt/qt_text.h"
#include "receiver/tests/receiver_rig.h"
#include "session/frmMain.h"
#include "session/program_start.h"
#include "session/station.h"
#include "settings/frmAlarms.h"
#include "settings/frmEmailReport.h"
#include "settings/frmEqslAccount.h"
#include "settings/frmOperator.h"
#include "test_support/qt_app.h"
#include "test_support/recording_fakes.h"
#include "test_support/recording_player.h"
#include "test_support/scripted_server.h"

namespace muv {
namespace {

using test::WaitFor;

// A loopback server that keeps what every connection sends, and the connections themselves.
struct Peer {
    Peer() {
        EXPECT_TRUE(server.listen(QHostAddress::LocalHost));
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* s = server.nextPendingConnection()) {
                sockets.push_back(s);
                QObject::connect(s, &QTcpSocket::readyRead,
                                 [this, s] { received += s->readAll().toStdString(); });
            }
        });
    }
    uint16_t Port() const { return server.serverPort(); }
    QTcpSocket* Last() { return sockets.empty() ? nullptr : sockets.back(); }

    QTcpServer server;
    std::vector<QTcpSocket*> sockets;
    std::string received;
};

// The program with an operator, its servers on loopback ports of the test.
struct Program {
    explicit Program(const std::string& servers, std::unique_ptr<SoundInputDevice> input = nullptr,
                     std::unique_ptr<AlarmPlayer> alarms = nullptr) {
        std::filesystem::create_directories(SettingsFolder());
        serversFile = SettingsFolder() + "/test_servers.ini";
        std::ofstream(serversFile, std::ios::binary) << "[Servers]\r\n" << servers;
        previous = std::getenv("MUV_SERVERS");
        ::setenv("MUV_SERVERS", serversFile.c_str(), 1);
        // The services that the test does not name stay on the loopback ports where nothing listens.
        std::stringstream offline;
        offline << std::ifstream(previous, std::ios::binary).rdbuf();
        adif = UserDataFolder() + "/contacts.adi";
        std::ofstream(SettingsFolder() + "/MUV.ini", std::ios::binary)
            << "[Operador]\r\nCallsign=EA4XYZ/P\r\nQTH=Madrid\r\nLocator=IN80dk\r\n[Log]\r\nDirectorio ADIF="
            << adif << "\r\n"
            << offline.str();
        if (!input) input = std::make_unique<MemorySoundInput>(std::vector<int16_t>(48000 * 30, 0));
        station = std::make_unique<Station>(
            SoundDevices{std::move(input), std::make_unique<MemorySoundOutput>(),
                         [] { return std::vector<std::string>{"Line in"}; },
                         [] { return std::vector<std::string>{"Speakers"}; }, nullptr, std::move(alarms)},
            &boxes);
        form = &station->form;
        started = Main(*form);
        station->OpenAdifLog();
    }
    ~Program() {
        if (!form->ProgramEnded()) form->Form_Unload();
        station.reset();
        ::setenv("MUV_SERVERS", previous.c_str(), 1);
    }
    Station& St() { return *station; }

    std::string serversFile, adif, previous;
    test::RecordingBoxes boxes;
    std::unique_ptr<Station> station;
    frmMain* form = nullptr;
    bool started = false;
};

std::string Port(uint16_t port) {
    return std::to_string(port);
}

// The servers' lines that put the callsign server, by its host name and by its address, on the peer.
std::string CallsignServerOn(const Peer& peer) {
    return "CallsignServer=127.0.0.1\r\nCallsignServerPort=" + Port(peer.Port()) +
           "\r\nCallsignServerAddress=127.0.0.1\r\nCallsignServerAddressPort=" + Port(peer.Port()) + "\r\n";
}

// Whether the start's log-in reaches the callsign server on the peer, and its exchange ends, in time.
bool StartLoginDone(const Peer& callsign, const Station& st) {
    return WaitFor(
        [&] { return callsign.received.find("1##EA4XYZ##") == 0 && !st.online.callsignServer.Busy(); }, 5000);
}

std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A message whose end pattern has just matched, as the decoder leaves it for the end-of-message timer.
void EndMessage(Station& st, const std::string& text) {
    Receiver& rx = st.receiver;
    rx.RxLocked = 1;
    rx.AcquisitionEnabled = 0;
    rx.EndReason = "STOP";
    test::SetRxText(rx, text);
}

class OnlineProgram : public test::QtAppTest {};

TEST_F(OnlineProgram, TheProgramJoinsTheClusterShowsItsLinesAndSendsSpotsToIt) {
    Peer cluster, web;
    Program p("Cluster=127.0.0.1\r\nClusterPort=" + Port(cluster.Port()) +
              "\r\nSpotWeb=http://127.0.0.1:" + Port(web.Port()) + "\r\n");
    ASSERT_TRUE(p.started);
    frmMain& f = *p.form;
    // The log-in goes out as soon as the connection is up, with the base callsign.
    ASSERT_TRUE(WaitFor([&] { return cluster.received == "EA4XYZ\r\nJOIN MUV\r\n"; })) << cluster.received;
    EXPECT_EQ(FromQString(f.mnuSkedsOpcion[4]->text()), "Cluster Spot: Wait....");
    EXPECT_FALSE(f.mnuSkedsOpcion[4]->isEnabled());
    // Nothing of either row is on the window before its first line.
    for (int row : {1, 2})
        for (QWidget* w : f.ClusterRowControls(row))
            EXPECT_FALSE(w->isVisible()) << row << " " << FromQString(w->objectName());

    // A spot of the operator, and a chat line to all split over two writes.
    const std::string spot =
        "DX de K1ABC:     14070.0  EA4XYZ/P     MUV16 loud                     1234Z\r\n";
    cluster.Last()->write(spot.c_str());
    cluster.Last()->write("MUV de DL1AB: 14070.0#ALL#hel");
    cluster.Last()->flush();
    test::RunEvents(50);
    cluster.Last()->write("lo all 1234\r\n");
    ASSERT_TRUE(WaitFor([&] { return f.pctClusterLink2->isVisible(); }));
    EXPECT_TRUE(f.mnuSkedsOpcion[4]->isEnabled());
    EXPECT_EQ(FromQString(f.mnuSkedsOpcion[4]->text()), "Cluster Spot");
    EXPECT_EQ(FromQString(f.txtClusterFrecuencia->text()), "14070");
    EXPECT_EQ(FromQString(f.txtClusterHora->text()), "12:34");
    EXPECT_NE(f.ClusterCommentWindow(1).Text().find(" K1ABC ("), std::string::npos);
    EXPECT_NE(f.ClusterCommentWindow(2).Text().find(" ALL de DL1AB ("), std::string::npos)
        << "[" << f.ClusterCommentWindow(2).Text() << "]";
    for (int row : {1, 2})
        for (QWidget* w : f.ClusterRowControls(row))
            EXPECT_TRUE(w->isVisible()) << row << " " << FromQString(w->objectName());

    // A click on the sender's callsign in the row makes it the partner.
    TextWindow& row2 = f.ClusterCommentWindow(2);
    row2.SetSelStart(static_cast<int32_t>(row2.Text().find("DL1AB")) + 2);
    f.rtfClusterComentario2_MouseUp(1, 0, 0, 0);
    EXPECT_EQ(FromQString(f.txtDestination->text()), "DL1AB");

    // The row's link answers the sender: a message to all goes to the cluster and to the web page.
    f.pctClusterLink2_Click();
    frmInternalSpot& spotWindow = p.St().InternalSpot();
    EXPECT_EQ(FromQString(spotWindow.txtCallsign->text()), "DL1AB");
    spotWindow.txtComentario->setText("qrv 14070 & cq #2");
    cluster.received.clear();
    spotWindow.cmdEnviarATodos_Click();
    ASSERT_TRUE(WaitFor([&] { return !cluster.received.empty(); }));
    EXPECT_EQ(cluster.received,
              "CHAT MUV " + FromQString(f.txtFrecuencia->text()) + "#ALL#qrv 14070 & cq 2\r\n");
    ASSERT_TRUE(WaitFor([&] { return web.received.find("\r\n\r\n") != std::string::npos; }));
    EXPECT_EQ(web.received.rfind("GET /muv.php?freq=", 0), 0u) << web.received;
    EXPECT_NE(web.received.find("&comment=qrv%2014070%20%26%20cq%202&spotter=EA4XYZ&"), std::string::npos)
        << web.received;

    // A server that closes the link is called again.
    const size_t before = cluster.sockets.size();
    cluster.Last()->disconnectFromHost();
    ASSERT_TRUE(WaitFor([&] { return cluster.sockets.size() > before; }, 10000));

    // Shut-down closes the connection.
    QTcpSocket* last = cluster.Last();
    f.Form_Unload();
    ASSERT_TRUE(WaitFor([&] { return last->state() != QAbstractSocket::ConnectedState; }));
}

// What a peer sends is shown as what it says and changes nothing on the screen: a carriage return inside
// a chat line would leave on its row only what follows it, without the sender and the country, and a
// right-to-left override would turn the rest of a chat text, or of the partner's QTH from the callsign
// server, around.
TEST_F(OnlineProgram, APeersLineBreaksAndDirectionControlsAreShownNotObeyed) {
    Peer cluster, callsign;
    Program p("Cluster=127.0.0.1\r\nClusterPort=" + Port(cluster.Port()) + "\r\n" +
              CallsignServerOn(callsign));
    ASSERT_TRUE(p.started);
    frmMain& f = *p.form;
    Station& st = p.St();
    ASSERT_TRUE(WaitFor([&] { return cluster.received == "EA4XYZ\r\nJOIN MUV\r\n"; })) << cluster.received;
    const std::string rightToLeft = "\xE2\x80\xAE";  // U+202E
    cluster.Last()->write("MUV de DL1ABC: 10146.0#EA4XYZ#first\rsecond\a\a\r\n");
    cluster.Last()->write(("MUV de DL1ABC: 10146.0#ALL#qrv " + rightToLeft + "cba 73\a\a\r\n").c_str());
    ASSERT_TRUE(WaitFor([&] { return f.pctClusterLink->isVisible() && f.pctClusterLink2->isVisible(); }));

    // Each row is one line: the sender, the country (red: never logged), the text with its break marked.
    const std::string country = st.logbook.Countries().CountryOfCallsign("DL1ABC", 1);
    ASSERT_FALSE(country.empty());
    const std::pair<QTextEdit*, std::string> rows[] = {
        {f.rtfClusterComentario, " DL1ABC (" + country + "): first\xE2\x86\xB5second"},
        {f.rtfClusterComentario2, " ALL de DL1ABC (" + country + "): qrv cba 73"}};
    for (const auto& [row, shown] : rows) {
        EXPECT_EQ(row->document()->blockCount(), 1);
        EXPECT_EQ(FromQString(row->toPlainText()), shown);
        QTextCursor at(row->document());
        at.setPosition(row->toPlainText().indexOf(ToQString(country)) + 1);
        EXPECT_EQ(at.charFormat().foreground().color(), QColor(255, 0, 0)) << shown;
    }

    // The partner's QTH as the callsign server stored it, without a turn.
    ASSERT_TRUE(WaitFor([&] { return !st.online.callsignServer.Busy(); }, 5000)) << callsign.received;
    st.online.CallsignServerRequest(CallsignServerCode::InfoQuery, "EA1ABC");
    ASSERT_TRUE(WaitFor([&] { return callsign.received.ends_with("2##EA1ABC"); })) << callsign.received;
    callsign.Last()->write(("2##JOSE##Madrid " + rightToLeft + "oesaP##IN80do").c_str());
    frmQsoEntry& contact = st.QsoEntry();
    ASSERT_TRUE(WaitFor([&] { return contact.txtNombre->text() == "JOSE"; }));
    EXPECT_EQ(FromQString(contact.txtQTH->text()), "Madrid oesaP");
    EXPECT_EQ(contact.txtLocator->text(), "IN80do");
}

// A callsign box takes a call as it shows, whatever it is typed or pasted with: a pasted call that carries
// a zero-width space is the call the operator sees in every window. A partner's is logged so and found in
// the log; the operator's own is stored so, and the cluster's spots of it, messages to it and a received
// text that calls it are the operator's.
TEST_F(OnlineProgram, EveryCallsignBoxTakesTheCallAsItShows) {
    Peer cluster;
    auto player = std::make_unique<test::RecordingPlayer>();
    test::RecordingPlayer& alarms = *player;
    Program p("Cluster=127.0.0.1\r\nClusterPort=" + Port(cluster.Port()) + "\r\n", nullptr,
              std::move(player));
    ASSERT_TRUE(p.started);
    frmMain& f = *p.form;
    Station& st = p.St();
    ASSERT_TRUE(WaitFor([&] { return cluster.received == "EA4XYZ\r\nJOIN MUV\r\n"; })) << cluster.received;
    const QString nothing(QChar(0x200B));
    // A click into the box, then the call pasted from the clipboard.
    const auto paste = [](QLineEdit* box, const QString& call) {
        QTest::mouseClick(box, Qt::LeftButton);
        QApplication::clipboard()->setText(call);
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        return FromQString(box->text());
    };
    frmQsoEntry& contact = st.QsoEntry();
    frmOperator& op = st.settings.Operator();
    const std::pair<const char*, QLineEdit*> boxes[] = {{"partner", f.txtDestination},
                                                        {"internal spot", st.InternalSpot().txtCallsign},
                                                        {"cluster spot", st.ClusterSpot().txtCallsign},
                                                        {"operator", op.txtCallsign},
                                                        {"contact", contact.txtCallsign}};
    for (const auto& [name, box] : boxes)
        EXPECT_EQ(paste(box, "ea1" + nothing + "qrp"), "EA1QRP") << name;

    // The contact is logged with the call as it shows, and the call is then found as worked before.
    f.pctADIF_Click();
    ASSERT_EQ(FromQString(st.QsoEntry().txtCallsign->text()), "EA1QRP");
    QTest::mouseClick(st.QsoEntry().cmdGenerarADIF, Qt::LeftButton);
    const std::string logged = FileText(p.adif);
    EXPECT_NE(logged.find("<CALL:6>EA1QRP\r\n"), std::string::npos) << logged;
    paste(f.txtDestination, "EA1" + nothing + "QRP");
    EXPECT_TRUE(f.txtDestination->font().underline()) << "worked before";
    EXPECT_FALSE(st.QsoEntry().txtUltimaBanda->text().isEmpty()) << "the last contact with the station";

    // The operator's own call, pasted with the space after it and confirmed with OK.
    EXPECT_EQ(paste(op.txtCallsign, "EA4ABC" + nothing), "EA4ABC");
    cluster.received.clear();
    QTest::mouseClick(op.cmdOK, Qt::LeftButton);
    const std::string stored = FileText(SettingsFolder() + "/MUV.ini");
    EXPECT_NE(stored.find("\r\nCallsign=EA4ABC\r\n"), std::string::npos) << stored;
    ASSERT_TRUE(WaitFor([&] { return cluster.received == "EA4ABC\r\nJOIN MUV\r\n"; })) << cluster.received;
    // A spot of the operator and a message to the operator, each shown in the first row with its alarm.
    cluster.Last()->write("DX de K1ABC:     14070.0  EA4ABC/P     MUV16 loud                     1234Z\r\n");
    ASSERT_TRUE(WaitFor([&] { return st.online.cluster.LastClusterSpotCall == "K1ABC"; }));
    cluster.Last()->write("MUV de DL1ABC: 14070.0#EA4ABC#are you there?\a\a\r\n");
    ASSERT_TRUE(WaitFor([&] { return st.online.cluster.LastClusterSpotCall == "DL1ABC"; }));
    EXPECT_TRUE(WaitFor([&] { return f.ClusterCommentWindow(1).Text().ends_with("): are you there?"); }))
        << f.ClusterCommentWindow(1).Text();
    EXPECT_EQ(alarms.tunes, (std::vector<std::vector<AlarmTone>>{kClusterSpotTune, kClusterSpotTune}));
    // A received message that calls the operator sounds its alarm.
    st.settings.Alarms().chkMensajeParaMi->setChecked(true);
    EndMessage(st, "EA4ABC DE DL1ABC PSE K");
    f.tmrProcesarFinal_Timer();
    ASSERT_EQ(alarms.tunes.size(), 3u);
    EXPECT_EQ(alarms.tunes[2], kCallingMeTune);
    EXPECT_TRUE(p.boxes.shown.empty()) << p.boxes.shown[0].text;
}

// What the program puts into the contact window goes into the log and to the callsign server whole: the
// server's name and QTH, and a long word Ctrl-clicked in the receive window, each longer than the copy
// of the window that its settings keep.
TEST_F(OnlineProgram, TheContactWindowHoldsWhatItIsGivenWholeAndLogsItWhole) {
    Peer callsign;
    Program p(CallsignServerOn(callsign));
    ASSERT_TRUE(p.started);
    frmMain& f = *p.form;
    Station& st = p.St();
    ASSERT_TRUE(StartLoginDone(callsign, st)) << callsign.received;
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));

    // The partner typed: the server is asked about it, and its answer fills the window.
    const std::string name = "MARIA DE LOS ANGELES FERNANDEZ DE VILLAVERDE Y LOPEZ DE HARO";
    const std::string qth = "SAN LORENZO DE EL ESCORIAL, SIERRA DE GUADARRAMA, COMUNIDAD DE MADRID";
    QTest::mouseClick(f.txtDestination, Qt::LeftButton);
    QTest::keyClicks(f.txtDestination, "ea1abc");
    ASSERT_TRUE(WaitFor([&] { return callsign.received.ends_with("2##EA1ABC"); })) << callsign.received;
    callsign.Last()->write(("2##" + name + "##" + qth + "##IN80do").c_str());
    frmQsoEntry& contact = st.QsoEntry();
    ASSERT_TRUE(WaitFor([&] { return contact.txtLocator->text() == "IN80do"; }));
    EXPECT_EQ(FromQString(contact.txtNombre->text()), name);
    EXPECT_EQ(FromQString(contact.txtQTH->text()), qth);

    // A Ctrl-click on a long word of the received text makes it the QTH.
    const std::string town = "VILLANUEVA-DE-LA-CANADA-DEL-RIO-ALBERCHE-Y-SIERRA-OESTE-DE-MADRID";
    const std::string received = "EA4XYZ DE EA1ABC QTH " + town + " K";
    f.RxWindow().SetText(received);
    QTextCursor on(f.rtfVentanaRX->document());
    on.setPosition(static_cast<int>(received.find(town)) + 5);
    const QPoint word = f.rtfVentanaRX->viewport()->mapTo(&f, f.rtfVentanaRX->cursorRect(on).center());
    f.rtfVentanaRX->setFocus();
    QTest::keyPress(f.rtfVentanaRX, Qt::Key_Control, Qt::ControlModifier);
    QTest::mouseClick(f.windowHandle(), Qt::LeftButton, Qt::ControlModifier, word);
    QTest::keyRelease(f.rtfVentanaRX, Qt::Key_Control);
    EXPECT_EQ(FromQString(contact.txtQTH->text()), town);

    // Logged whole, and sent whole to the server.
    f.pctADIF_Click();
    QTest::mouseClick(contact.cmdGenerarADIF, Qt::LeftButton);
    const std::string logged = FileText(p.adif);
    EXPECT_NE(logged.find("<NAME:" + std::to_string(name.size()) + ">" + name + "\r\n"), std::string::npos)
        << logged;
    EXPECT_NE(logged.find("<QTH:" + std::to_string(town.size()) + ">" + town + "\r\n"), std::string::npos)
        << logged;
    EXPECT_TRUE(WaitFor([&] {
        return callsign.received.find("6##EA1ABC##" + name + "##" + town + "##IN80do##") != std::string::npos;
    })) << callsign.received;
    EXPECT_TRUE(p.boxes.shown.empty()) << p.boxes.shown[0].text;
}

TEST_F(OnlineProgram, AnOpenInternalSpotWindowFollowsThePartnerAndTheDial) {
    Peer cluster;
    Program p("Cluster=127.0.0.1\r\nClusterPort=" + Port(cluster.Port()) + "\r\n");
    ASSERT_TRUE(p.started);
    frmMain& f = *p.form;
    ASSERT_TRUE(WaitFor([&] { return cluster.received == "EA4XYZ\r\nJOIN MUV\r\n"; })) << cluster.received;
    cluster.Last()->write("Welcome\r\n");
    ASSERT_TRUE(WaitFor([&] { return f.mnuSkedsOpcion[5]->isEnabled(); }));

    // The operator opens the internal-spot window from the Skeds menu, and leaves it open.
    f.mnuSkedsOpcion[5]->trigger();
    frmInternalSpot& spot = p.St().InternalSpot();
    ASSERT_TRUE(spot.isVisible());
    const QString dial = f.txtFrecuencia->text();
    EXPECT_EQ(spot.txtFrecuencia->text(), dial);

    // A click into the partner box, then a callsign typed in lower case.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(4, 4), QPointF(4, 4), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(4, 4), QPointF(4, 4), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(f.txtDestination, &press);
    QApplication::sendEvent(f.txtDestination, &release);
    for (const char c : std::string("ea1abc")) {
        const int key = c >= 'a' ? Qt::Key_A + (c - 'a') : Qt::Key_0 + (c - '0');
        QKeyEvent keyPress(QEvent::KeyPress, key, Qt::NoModifier, QString(QChar(c)));
        QApplication::sendEvent(f.txtDestination, &keyPress);
    }
    ASSERT_EQ(FromQString(f.txtDestination->text()), "EA1ABC");
    EXPECT_EQ(FromQString(spot.txtCallsign->text()), "EA1ABC");

    // Another calling frequency from the menu: the window's box follows, in the band's colour.
    f.mnuFrequenciesList[8]->trigger();
    ASSERT_EQ(FromQString(f.txtFrecuencia->text()), "7042.0");
    EXPECT_EQ(FromQString(spot.txtFrecuencia->text()), "7042.0");
    EXPECT_EQ(spot.txtFrecuencia->palette().color(QPalette::Base), ToQColor(f.txtFrecuencia->BackColor()));

    // The spot goes out with what the window now shows.
    spot.txtComentario->setText("qrv");
    cluster.received.clear();
    spot.cmdEnviar->click();
    ASSERT_TRUE(WaitFor([&] { return !cluster.received.empty(); }));
    EXPECT_EQ(cluster.received, "CHAT MUV 7042.0#EA1ABC#qrv\r\n");
    EXPECT_TRUE(p.boxes.shown.empty());
}

TEST_F(OnlineProgram, ALoggedContactGoesToTheCallsignServerAndEqsl) {
    Peer callsign, eqsl;
    Program p(CallsignServerOn(callsign) + "Eqsl=http://127.0.0.1:" + Port(eqsl.Port()) + "\r\n");
    ASSERT_TRUE(p.started);
    frmMain& f = *p.form;
    // The log-in of the start.
    ASSERT_TRUE(WaitFor([&] { return callsign.received.find("1##EA4XYZ##") == 0; })) << callsign.received;

    p.St().settings.EqslAccount().txtUsuarioEQSL->setText("EA4XYZ");
    p.St().settings.EqslAccount().txtPasswordEQSL->setText("pa&ss");
    f.txtDestination->setText("EA1ABC");
    frmQsoEntry& contact = p.St().QsoEntry();
    contact.txtNombre->setText("JOHN");
    contact.chkEQSL->setChecked(true);
    contact.cmdGenerarADIF_Click();
    EXPECT_TRUE(f.WebBrowserEQSL->isVisible());
    EXPECT_EQ(f.tmrEQSL.Interval(), 5000);
    ASSERT_TRUE(WaitFor([&] { return eqsl.received.find("\r\n\r\n") != std::string::npos; }));
    EXPECT_EQ(
        eqsl.received.rfind("GET /qslcard/importADIF.cfm?ADIFData=Test%20upload%20%3CADIF%5FVERS%3A4%3E2%2E00"
                            "%20%3CEQSL%5FUSER%3A6%3EEA4XYZ%20%3CEQSL%5FPSWD%3A5%3Epa%26ss%20%3CEOH%3E",
                            0),
        0u)
        << eqsl.received;
    // The contact reaches the callsign server, whatever else was asked for meanwhile.
    ASSERT_TRUE(
        WaitFor([&] { return callsign.received.find("6##EA1ABC##JOHN##") != std::string::npos; }, 15000))
        << callsign.received;
}

// What becomes of the eQSL upload of a contact logged with the contact window's button: a working
// server's words are shown in the panel; an answer of megabytes is shown cut to a few kB while the window
// keeps answering; and an upload that fails (the connection refused, no answer in time, bytes that are
// no answer, a hang-up, an HTTP error, an answer too long) is told with the contact's callsign and the
// cause, and nothing the server sent is shown as if it were the answer.
TEST_F(OnlineProgram, TheEqslAnswerIsShownBoundedAndAFailedUploadIsTold) {
    test::ScriptedServer eqsl;
    std::string answer;  // what the server answers next; "" for nothing at all
    eqsl.answer = [&](const std::string&) { return answer; };
    Program p("");
    ASSERT_TRUE(p.started);
    frmMain& f = *p.form;
    Station& st = p.St();
    st.settings.EqslAccount().txtUsuarioEQSL->setText("EA4XYZ");
    st.settings.EqslAccount().txtPasswordEQSL->setText("secret");
    st.transfers.SetHttpTimeoutSeconds(2);  // the server that never answers is given up soon

    // A timer of the window's thread, and the longest it went without a tick.
    QElapsedTimer sinceTick;
    sinceTick.start();
    qint64 longestGap = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout,
                     [&] { longestGap = std::max(longestGap, sinceTick.restart()); });
    tick.start(20);

    // The operator logs a contact with the eQSL box ticked by a click on the window's button, with the
    // site at eqslBase. What the panel shows once the upload has its outcome, and the box that told of
    // it ("" when none).
    char next = 'A';
    std::string callsign;
    auto upload = [&](const std::string& eqslBase) {
        std::ofstream(p.serversFile, std::ios::binary) << "[Servers]\r\nEqsl=" << eqslBase << "\r\n";
        callsign = std::string("EA1AB") + next++;
        f.txtDestination->setText(ToQString(callsign));
        f.pctADIF_Click();
        frmQsoEntry& contact = st.QsoEntry();
        contact.chkEQSL->setChecked(true);
        const size_t boxes = p.boxes.shown.size();
        QTest::mouseClick(contact.cmdGenerarADIF, Qt::LeftButton);
        EXPECT_TRUE(f.WebBrowserEQSL->isVisible()) << callsign;
        EXPECT_TRUE(WaitFor(
            [&] { return p.boxes.shown.size() > boxes || !f.WebBrowserEQSL->toPlainText().isEmpty(); },
            15000))
            << callsign;
        // The panel laid out whole, as the window lays it out to show it.
        f.WebBrowserEQSL->document()->documentLayout()->documentSize();
        test::RunEvents(50);
        const std::string box = p.boxes.shown.size() > boxes ? p.boxes.shown.back().text : "";
        if (!box.empty()) {
            EXPECT_EQ(p.boxes.shown.back().title, "eQSL Error");
        }
        EXPECT_EQ(p.boxes.shown.size(), boxes + (box.empty() ? 0 : 1)) << callsign;
        return std::make_pair(FromQString(f.WebBrowserEQSL->toPlainText()), box);
    };
    const std::string site = "http://127.0.0.1:" + Port(eqsl.Port());

    // The site's answer, as a browser shows it, and what it quotes shown as it stands.
    answer = test::HttpAnswer("200 OK",
                              "<HTML><HEAD><TITLE>ImportADIF</TITLE></HEAD><BODY>\r\n"
                              "Result: 1 out of 1 records added<BR>\r\n"
                              "Note: &lt;b&gt;&lt;img src=x.png&gt;</BODY></HTML>\r\n");
    auto [shown, box] = upload(site);
    EXPECT_EQ(shown, "Result: 1 out of 1 records added\nNote: <b><img src=x.png>");
    EXPECT_EQ(box, "");
    ASSERT_EQ(eqsl.requests.size(), 1u);
    EXPECT_EQ(
        eqsl.requests[0].rfind("GET /qslcard/importADIF.cfm?ADIFData=Test%20upload%20%3CADIF%5FVERS", 0), 0u);

    // Eight megabytes of answer, one word after the first line: a few kB of it, and the window answered
    // all along.
    std::string big = "Result: 1 out of 1 records added<br>";
    big.resize(8'000'000, 'x');
    answer = test::HttpAnswer("200 OK", big);
    sinceTick.restart();
    longestGap = 0;
    std::tie(shown, box) = upload(site);
    EXPECT_EQ(box, "");
    EXPECT_LE(shown.size(), kShownWebAnswerBytes + kWebAnswerCut.size());
    EXPECT_TRUE(shown.starts_with("Result: 1 out of 1 records added\nxxx")) << shown.substr(0, 100);
    EXPECT_TRUE(shown.ends_with(kWebAnswerCut));
    EXPECT_LT(longestGap, 3000) << "the window's thread stood still";

    // Every failure is told, with the contact's callsign and the cause; the panel says the same.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const std::string refusing = "http://127.0.0.1:" + Port(closed.serverPort());
    closed.close();
    const struct {
        std::string answer, base, cause;
    } failures[] = {
        {"", refusing, "connection refused"},
        {"", site, "no answer from the server"},
        {"\x93\x01qx\xFF\r\n\r\n<b>no answer</b>", site, "unexpected answer from the server"},
        {test::ScriptedServer::kHangUp, site, "the server closed the connection without an answer"},
        {test::HttpAnswer("500 Internal Server Error", "<b>Internal error</b>"), site,
         "the server answered with HTTP status 500"},
        {test::HttpAnswer("200 OK", std::string(CurlTransfers::kMaxHttpBody + 1, 'x')), site,
         "the answer is too long"},
    };
    for (const auto& failure : failures) {
        answer = failure.answer;
        sinceTick.restart();
        longestGap = 0;
        std::tie(shown, box) = upload(failure.base);
        EXPECT_EQ(box, "The contact with " + callsign + " is in the log, but its upload to eQSL failed: " +
                           failure.cause + ". Upload it to eQSL again.");
        EXPECT_EQ(shown, box);
        EXPECT_LT(longestGap, 3000) << failure.cause;
    }
    // Every contact is in the log whatever became of its upload.
    const std::string logged = FileText(p.adif);
    for (char last = 'A'; last < next; ++last)
        EXPECT_NE(logged.find(std::string("<CALL:6>EA1AB") + last + "\r\n"), std::string::npos) << last;
}

// Messages end while the callsign server answers the locator queries late: a station's locator is used
// for that station's own message, never for the next one, with or without a callsign in it.
TEST_F(OnlineProgram, TheCallsignServersLocatorServesOnlyTheStationItWasAskedFor) {
    Peer callsign;
    Program p(CallsignServerOn(callsign));
    ASSERT_TRUE(p.started);
    frmMain& f = *p.form;
    Station& st = p.St();
    const CallsignServerClient& server = st.online.callsignServer;
    ASSERT_TRUE(StartLoginDone(callsign, st)) << callsign.received;

    // The end pattern of a message: the heard station is asked about, and the message is closed when
    // the end-of-message timer fires. Returns what the closing added to the receive window.
    auto receive = [&](const std::string& text, const std::string& query) {
        EndMessage(st, text);
        st.receiverHost.LookupHeardCallLocator();
        if (!query.empty()) {
            EXPECT_TRUE(WaitFor([&] { return callsign.received.ends_with(query); })) << callsign.received;
        }
        return [&f, before = f.RxWindow().TextLength()] {
            f.tmrProcesarFinal_Timer();
            return f.RxWindow().Text().substr(static_cast<size_t>(before));
        };
    };
    auto answer = [&](const char* reply) {
        callsign.Last()->write(reply);
        EXPECT_TRUE(WaitFor([&] { return !server.Busy(); }));
    };

    // EA1ABC's locator comes after its message was closed.
    std::string closed = receive("CQ DE EA1ABC K", "4##EA1ABC")();
    EXPECT_EQ(closed.find(" km @ "), std::string::npos) << closed;
    answer("4##IM98jm");
    // G4XYZ's message is closed before its own answer: no distance, least of all EA1ABC's.
    closed = receive("CQ DE G4XYZ K", "4##G4XYZ")();
    EXPECT_EQ(closed.find(" km @ "), std::string::npos) << closed;
    answer("4##IO91wm");
    // A message that names no station.
    closed = receive("QRZ? K", "")();
    EXPECT_EQ(closed.find(" km @ "), std::string::npos) << closed;

    // An answer in time gives the station its distance and bearing.
    auto close = receive("CQ DE F5ABC K", "4##F5ABC");
    answer("4##JN18du");
    EXPECT_EQ(server.ServerLocator(), "JN18du");
    closed = close();
    EXPECT_NE(closed.find(" km @ "), std::string::npos) << closed;
    EXPECT_EQ(server.ServerLocator(), "");
    EXPECT_TRUE(p.boxes.shown.empty());
}

// The stations of a short session reach PSK Reporter: the first at the reporter's next tick, the one
// heard a moment before the program closes at shut-down.
TEST_F(OnlineProgram, AShortSessionsStationsAreReportedTheLastOneAtShutDown) {
    QUdpSocket collector;
    ASSERT_TRUE(collector.bind(QHostAddress::LocalHost, 0));
    Program p("PskReporter=127.0.0.1\r\nPskReporterPort=" + Port(collector.localPort()) + "\r\n");
    ASSERT_TRUE(p.started);
    frmMain& f = *p.form;
    std::vector<std::string> reported;
    auto caught = [&](size_t count, int milliseconds = 8000) {
        return WaitFor(
            [&] {
                while (collector.hasPendingDatagrams()) {
                    std::string d(static_cast<size_t>(collector.pendingDatagramSize()), '\0');
                    collector.readDatagram(d.data(), static_cast<qint64>(d.size()));
                    for (const test::ReadSender& heard : test::ReadSenders(test::ReadIpfixFrame(d)))
                        reported.push_back(heard.callsign);
                }
                return reported.size() >= count;
            },
            milliseconds);
    };

    EndMessage(p.St(), "CQ DE EA1ABC IM98jm K");
    f.tmrProcesarFinal_Timer();
    f.tmrPSKreporter_Timer();
    ASSERT_TRUE(caught(1));
    EndMessage(p.St(), "CQ DE G4XYZ K");
    f.tmrProcesarFinal_Timer();
    f.tmrPSKreporter_Timer();
    EXPECT_FALSE(caught(2, 500)) << "within five minutes of the first datagram";
    f.close();
    ASSERT_TRUE(caught(2));
    EXPECT_EQ(reported, (std::vector<std::string>{"EA1ABC", "G4XYZ"}));
}

// A fault's error report that the mail server refuses does not make the reception report that goes after
// it look failed; and the fault's box names the address that the error reports go to.
TEST_F(OnlineProgram, TheEmailResultIsTheReceptionReportsOwnAndTheFaultBoxNamesTheReportAddress) {
    test::SmtpPeer smtp;
    ASSERT_TRUE(smtp.Running()) << "the SMTP peer did not start: " << smtp.Problem();
    Program p("SmtpPort=" + Port(smtp.plainPort) +
              "\r\nBugReportTo=reject-bugs@example.net\r\nMailTimeout=10\r\n");
    ASSERT_TRUE(p.started);
    frmMain& f = *p.form;
    Station& st = p.St();
    frmEmailReport& mail = st.settings.EmailReport();
    mail.optSMTP->setChecked(true);
    mail.txtServidorSMTP->setText("127.0.0.1");
    st.settings.Operator().txtEmail->setText("ea4xyz@example.org");

    st.errorTraps.ReportTrappedError(10, "3");
    ASSERT_EQ(p.boxes.shown.size(), 1u);
    EXPECT_EQ(p.boxes.shown[0].title, "Bug detected");
    EXPECT_EQ(p.boxes.shown[0].text, "Error 10. Please, notify this error to reject-bugs@example.net");
    // While the error report is on its way, a message asks for a reception report.
    EndMessage(st, "CQ DE EA1ABC report to ea1abc@example.es K");
    f.tmrProcesarFinal_Timer();
    ASSERT_TRUE(WaitFor([&] { return f.Visible(Control::txtEmail); }, 20000));
    EXPECT_EQ(st.online.email.Pending(), 0u);
    EXPECT_EQ(f.Text(Control::txtEmail), st.texts.TxtEmailSent);
    EXPECT_EQ(f.BackColor(Control::txtEmail), kStatusGreen);
    const std::vector<QJsonObject> mails = smtp.Mails();
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0]["to"].toString().toStdString(), "ea1abc@example.es");
}

// A sound input that notes when the receive pump polls it.
class TimedInput : public MemorySoundInput {
public:
    TimedInput() : MemorySoundInput(std::vector<int16_t>(48000 * 60, 0)) { clock.start(); }
    bool IsDone(int buffer) const override {
        const qint64 now = clock.nsecsElapsed();
        if (measuring && last > 0) longestGapNs = std::max(longestGapNs, now - last);
        last = now;
        ++polls;
        return MemorySoundInput::IsDone(buffer);
    }
    QElapsedTimer clock;
    mutable qint64 last = 0, longestGapNs = 0;
    mutable long polls = 0;
    bool measuring = false;
};

TEST_F(OnlineProgram, TheReceiverKeepsItsPaceWhileAMailServerStallsAndTheClusterFloods) {
    Peer cluster, stalledSmtp;
    auto input = std::make_unique<TimedInput>();
    TimedInput& timed = *input;
    Program p("Cluster=127.0.0.1\r\nClusterPort=" + Port(cluster.Port()) +
                  "\r\nSmtpPort=" + Port(stalledSmtp.Port()) + "\r\nMailTimeout=3\r\n",
              std::move(input));
    ASSERT_TRUE(p.started);
    frmMain& f = *p.form;
    ASSERT_TRUE(WaitFor([&] { return cluster.Last() != nullptr; }));
    frmEmailReport& mail = p.St().settings.EmailReport();
    mail.optSMTP->setChecked(true);
    mail.txtServidorSMTP->setText("127.0.0.1");
    p.St().online.email.EmailTo = "ea1abc@example.es";
    p.St().online.email.EmailSubject = "EA4XYZ has received your Radio Message";
    p.St().online.email.EmailBody = "test\r\n";
    p.St().online.EmailResult = 2;

    timed.measuring = true;
    const long pollsBefore = timed.polls;
    f.tmrEnviarEmail_Timer();
    // Three seconds of cluster lines, a thousand at a time, while the mail server says nothing.
    QElapsedTimer flood;
    flood.start();
    std::string burst;
    for (int i = 0; i < 1000; ++i)
        burst += "MUV de DL1AB: 14070.0#ALL#line " + std::to_string(i) + " 1234\r\n";
    while (flood.elapsed() < 3000) {
        cluster.Last()->write(burst.c_str());
        test::RunEvents(20);
    }
    // The stalled send ends in failure after its time-out, and the box says so.
    ASSERT_TRUE(
        WaitFor([&] { return p.St().online.EmailResult == 1 && f.Visible(Control::txtEmail); }, 8000));
    timed.measuring = false;
    const double longestMs = static_cast<double>(timed.longestGapNs) / 1e6;
    std::cout << "longest gap between receive ticks: " << longestMs << " ms over "
              << (timed.polls - pollsBefore) << " polls\n";
    RecordProperty("longest_receive_gap_ms", std::to_string(longestMs));
    EXPECT_GT(timed.polls - pollsBefore, 20);
    // The input ring holds 50 buffers of 64 ms: 3.2 s of sound.
    EXPECT_LT(longestMs, 500.0);
    // with the cause.
    EXPECT_EQ(f.Text(Control::txtEmail), p.St().texts.TxtEmailError + ": no answer from the server");
}

}  // namespace
}  // namespace muv
