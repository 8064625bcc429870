// A loopback TCP server of a test's own that answers from a script: an HTTP server that answers each
// request as the test says (or not at all, or by hanging up), or a server that speaks first.
#pragma once

#include <QTcpServer>
#include <QTcpSocket>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace muv::test {

// A loopback server that answers each connection from a script: after the request's head (HTTP) or at
// once (a server that speaks first), then closes; an empty answer means it says nothing and stays, and
// kHangUp that it closes without a word.
class ScriptedServer {
public:
    explicit ScriptedServer(bool speaksFirst = false) : speaksFirst_(speaksFirst) {
        server_.listen(QHostAddress::LocalHost);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* s = server_.nextPendingConnection())
                Serve(s);
        });
    }
    static constexpr const char* kHangUp = "(hang up)";

    uint16_t Port() const { return server_.serverPort(); }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(Port()) + path;
    }

    std::function<std::string(const std::string& request)> answer;
    std::vector<std::string> requests;

private:
    void Serve(QTcpSocket* s) {
        if (speaksFirst_) {
            Reply(s, answer ? answer({}) : std::string());
            return;
        }
        auto head = std::make_shared<std::string>();
        QObject::connect(s, &QTcpSocket::readyRead, s, [this, s, head] {
            if (head->find("\r\n\r\n") != std::string::npos) {
                s->readAll();
                return;
            }
            *head += s->readAll().toStdString();
            if (head->find("\r\n\r\n") == std::string::npos) return;
            requests.push_back(*head);
            Reply(s, answer ? answer(*head) : std::string());
        });
    }
    static void Reply(QTcpSocket* s, const std::string& bytes) {
        if (bytes.empty()) return;
        if (bytes != kHangUp) s->write(bytes.data(), static_cast<qint64>(bytes.size()));
        s->disconnectFromHost();
    }

    QTcpServer server_;
    bool speaksFirst_;
};

// An HTTP/1.1 answer with its status line ("200 OK"), the body's length, any extra header lines (each
// ended by CR LF) and the body; the server closes after it.
inline std::string HttpAnswer(const std::string& status, const std::string& body,
                              const std::string& extra = {}) {
    return "HTTP/1.1 " + status + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" + extra +
           "Connection: close\r\n\r\n" + body;
}

}  // namespace muv::test
