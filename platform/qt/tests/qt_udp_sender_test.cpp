// The UDP sender against a loopback socket of the test: a numeric address sends at once, a name waits for
// its lookup (a few datagrams at most), a failed lookup drops what waited, and every datagram leaves from
// the same port, and nothing but the destination's answers reaches the sender's socket, where none stays.
#include <gtest/gtest.h>

#include <QThread>
#include <QUdpSocket>
#include <fstream>
#include <sstream>

#include "platform/qt/qt_udp_sender.h"
#include "test_support/qt_app.h"

namespace muv {
namespace {

using test::WaitFor;

// The bytes the system holds unread for the datagram sockets on a local port, as it tells them.
long UnreadBytesOnPort(quint16 port) {
    long total = 0;
    for (const char* table : {"/proc/net/udp", "/proc/net/udp6"}) {
        std::ifstream in(table);
        std::string line;
        std::getline(in, line);
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string slot, local, remote, state, queues;
            fields >> slot >> local >> remote >> state >> queues;
            const size_t colon = local.rfind(':');
            if (colon == std::string::npos || std::stoul(local.substr(colon + 1), nullptr, 16) != port)
                continue;
            total += std::stol(queues.substr(queues.find(':') + 1), nullptr, 16);
        }
    }
    return total;
}

class QtUdpSenderTest : public test::QtAppTest {
protected:
    void SetUp() override { ASSERT_TRUE(collector.bind(QHostAddress::LocalHost, 0)); }
    // The datagrams caught so far, with the port each came from.
    void Catch() {
        while (collector.hasPendingDatagrams()) {
            QByteArray d(static_cast<qsizetype>(collector.pendingDatagramSize()), '\0');
            quint16 port = 0;
            collector.readDatagram(d.data(), d.size(), nullptr, &port);
            caught.push_back(d.toStdString());
            ports.push_back(port);
        }
    }
    bool CatchUntil(size_t count) {
        return WaitFor([&] {
            Catch();
            return caught.size() >= count;
        });
    }

    QUdpSocket collector;
    QtUdpSender sender;
    std::vector<std::string> caught;
    std::vector<quint16> ports;
};

TEST_F(QtUdpSenderTest, ANumericAddressSendsAtOnceAlwaysFromTheSamePort) {
    EXPECT_FALSE(sender.Send("no destination yet"));
    sender.SetDestination("127.0.0.1", collector.localPort());
    const std::string binary("\x00\x0A\x00\x10\xFF", 5);
    ASSERT_TRUE(sender.Send(binary));
    ASSERT_TRUE(sender.Send("second"));
    ASSERT_TRUE(CatchUntil(2));
    EXPECT_EQ(caught[0], binary);
    EXPECT_EQ(caught[1], "second");
    EXPECT_EQ(ports[0], ports[1]);
    EXPECT_EQ(ports[0], sender.LocalPort());
}

// Another program on the computer sends to the sender's port: nothing of it reaches the socket. The
// destination's answer does, and does not stay; the reports go on from the same port.
TEST_F(QtUdpSenderTest, OnlyTheDestinationReachesTheSocketAndNothingStaysThere) {
    sender.SetDestination("127.0.0.1", collector.localPort());
    ASSERT_TRUE(sender.Send("first"));
    ASSERT_TRUE(CatchUntil(1));
    const quint16 port = sender.LocalPort();
    QUdpSocket stranger;
    for (int i = 0; i < 4; ++i)
        stranger.writeDatagram(QByteArray(1000, 'x'), QHostAddress::LocalHost, port);
    // Loopback delivers at once; nothing of the program runs meanwhile that could read it away.
    QThread::msleep(300);
    EXPECT_EQ(UnreadBytesOnPort(port), 0);

    collector.writeDatagram(QByteArray("answer"), QHostAddress::LocalHost, port);
    test::RunEvents(300);
    EXPECT_EQ(UnreadBytesOnPort(port), 0);
    ASSERT_TRUE(sender.Send("second"));
    ASSERT_TRUE(CatchUntil(2));
    EXPECT_EQ(caught[1], "second");
    EXPECT_EQ(ports[1], port);

    // A destination where nothing listened a moment ago (the system's refusal comes back to the socket)
    // takes the next datagram once it listens.
    const quint16 server = collector.localPort();
    for (int i = 0; i < 3; ++i) {
        collector.close();
        sender.Send("unheard");
        QThread::msleep(50);
        ASSERT_TRUE(collector.bind(QHostAddress::LocalHost, server));
        EXPECT_TRUE(sender.Send("heard " + std::to_string(i)));
        ASSERT_TRUE(CatchUntil(3 + static_cast<size_t>(i)));
    }
    EXPECT_EQ(caught.back(), "heard 2");
}

TEST_F(QtUdpSenderTest, ANameIsLookedUpWhileAFewDatagramsWait) {
    sender.SetDestination("localhost", collector.localPort());
    // The lookup's answer comes through the event loop, so all of these find it still running.
    size_t accepted = 0;
    for (int i = 0; i < 20; ++i)
        accepted += sender.Send("d" + std::to_string(i)) ? 1 : 0;
    EXPECT_EQ(accepted, QtUdpSender::kMaxWaiting);
    ASSERT_TRUE(CatchUntil(QtUdpSender::kMaxWaiting));
    EXPECT_EQ(caught.front(), "d0");
    // Once known, the address is kept: the next datagram goes at once.
    ASSERT_TRUE(sender.Send("later"));
    ASSERT_TRUE(CatchUntil(QtUdpSender::kMaxWaiting + 1));
    EXPECT_EQ(caught.back(), "later");
}

TEST_F(QtUdpSenderTest, AFailedLookupDropsWhatWaitedAndANewDestinationStartsClean) {
    // A name that cannot exist: the lookup fails without asking any server.
    sender.SetDestination("no..such..host", collector.localPort());
    EXPECT_TRUE(sender.Send("lost"));
    EXPECT_EQ(sender.Waiting(), 1u);
    ASSERT_TRUE(WaitFor([&] { return sender.Waiting() == 0; }));
    // The next datagram tries the lookup again.
    EXPECT_TRUE(sender.Send("lost again"));
    EXPECT_EQ(sender.Waiting(), 1u);
    sender.SetDestination("127.0.0.1", collector.localPort());
    EXPECT_EQ(sender.Waiting(), 0u);
    ASSERT_TRUE(sender.Send("found"));
    ASSERT_TRUE(CatchUntil(1));
    test::RunEvents(100);
    Catch();
    EXPECT_EQ(caught, (std::vector<std::string>{"found"}));

    sender.SetDestination("", 4739);
    EXPECT_FALSE(sender.Send("nowhere"));
}

}  // namespace
}  // namespace muv
