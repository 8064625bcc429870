#include "platform/qt/qt_udp_sender.h"

#include <QHostInfo>

namespace muv {

QtUdpSender::QtUdpSender() {
    QObject::connect(&socket_, &QAbstractSocket::connected, &socket_, [this] { SendWaiting(); });
    QObject::connect(&socket_, &QIODevice::readyRead, &socket_, [this] { DropIncoming(); });
}

QtUdpSender::~QtUdpSender() = default;

void QtUdpSender::ForgetLookup() {
    // The lookup is left to finish and its answer ignored: aborting one would leak its callback.
    lookupId_ = -1;
}

void QtUdpSender::SetDestination(const std::string& host, uint16_t port) {
    ForgetLookup();
    host_ = QString::fromStdString(host).trimmed();
    port_ = port;
    address_.clear();
    waiting_.clear();
    socket_.abort();
    if (host_.isEmpty() || port_ == 0) return;
    QHostAddress numeric;
    if (numeric.setAddress(host_)) {
        address_ = numeric;
        Connect();
    } else {
        StartLookup();  // ready before the first datagram, as a rule
    }
}

void QtUdpSender::StartLookup() {
    if (lookupId_ != -1) return;
    // The socket is the lookup's context: the answer is not delivered once the sender is gone.
    lookupId_ = QHostInfo::lookupHost(host_, &socket_, [this](const QHostInfo& info) { LookedUp(info); });
}

void QtUdpSender::LookedUp(const QHostInfo& info) {
    if (lookupId_ == -1 || info.lookupId() != lookupId_) return;  // for an earlier destination
    lookupId_ = -1;
    const QList<QHostAddress> addresses = info.addresses();
    if (info.error() != QHostInfo::NoError || addresses.isEmpty()) {
        waiting_.clear();
        return;
    }
    address_ = addresses.front();
    for (const QHostAddress& a : addresses) {
        if (a.protocol() == QAbstractSocket::IPv4Protocol) {
            address_ = a;
            break;
        }
    }
    Connect();
}

void QtUdpSender::Connect() {
    socket_.abort();
    // A connected datagram socket: bound to the address the way to the destination leaves from, and the
    // system drops whatever anyone but the destination sends to its port.
    socket_.connectToHost(address_, port_);
    if (socket_.state() == QAbstractSocket::ConnectedState) SendWaiting();
}

void QtUdpSender::SendWaiting() {
    std::deque<QByteArray> ready;
    ready.swap(waiting_);
    for (const QByteArray& datagram : ready)
        Write(datagram);
}

void QtUdpSender::DropIncoming() {
    // The report server's answers, if it ever sends any, are not read by anyone: each is taken and
    // dropped, so that none waits in the socket. A refusal the system reports comes out as a failed read.
    while (socket_.hasPendingDatagrams())
        if (socket_.readDatagram(nullptr, 0) < 0) break;
}

bool QtUdpSender::Write(const QByteArray& datagram) {
    if (socket_.state() != QAbstractSocket::ConnectedState) {
        if (waiting_.size() >= kMaxWaiting) return false;
        waiting_.push_back(datagram);
        return true;
    }
    qint64 written = socket_.write(datagram);
    // A refusal kept from an earlier datagram (nothing listened at the destination then) comes out on
    // this one, which was not sent for it: once more.
    if (written < 0) written = socket_.write(datagram);
    if (written == datagram.size()) return true;
    // The address may have gone stale (another network); a name is looked up again next time.
    if (!host_.isEmpty() && QHostAddress(host_).isNull()) {
        address_.clear();
        socket_.abort();
    }
    return false;
}

bool QtUdpSender::Send(const std::string& datagram) {
    if (host_.isEmpty() || port_ == 0) return false;
    const QByteArray bytes(datagram.data(), static_cast<qsizetype>(datagram.size()));
    if (!address_.isNull()) return Write(bytes);
    if (waiting_.size() >= kMaxWaiting) return false;
    waiting_.push_back(bytes);
    StartLookup();
    return true;
}

}  // namespace muv
