// The libcurl transfers on the event loop against scripted loopback servers: HTTP answers, failures and
// time-outs each come back once; any reply an HTTP or SMTP server may give, however broken, ends in
// exactly one outcome; and transfers abandoned with the object never call back.
#include "platform/qt/curl_transfers.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTcpServer>
#include <functional>
#include <random>

#include "test_support/qt_app.h"
#include "test_support/scripted_server.h"

namespace muv {
namespace {

using test::HttpAnswer;
using test::ScriptedServer;
using test::WaitFor;

// What one transfer's callback handed over. calls counts the invocations, so a test can tell a
// single outcome from a missing or repeated one. status starts at -1, which is neither a real HTTP
// status nor the 0 reported when no answer came at all.
struct HttpOutcome {
    int calls = 0;
    bool ok = false;
    int status = -1;
    std::string body;
    std::string failure;
};

// Each test gets a fresh CurlTransfers running on the Qt event loop that QtAppTest provides.
class CurlTransfersTest : public test::QtAppTest {
protected:
    // Starts a request and spins the event loop until its callback fires. The callback writes into
    // the local o by reference.
    HttpOutcome Get(const std::string& url) {
        HttpOutcome o;
        transfers.Get(url, [&o](bool ok, int status, const std::string& body, const std::string& failure) {
            ++o.calls;
            o.ok = ok;
            o.status = status;
            o.body = body;
            o.failure = failure;
        });
        EXPECT_TRUE(WaitFor([&] { return o.calls > 0; }, 10000)) << url;
        // Running a few more events after the first call gives a duplicate callback a chance to
        // arrive before calls is checked against 1.
        test::RunEvents(20);
        EXPECT_EQ(o.calls, 1) << url;
        return o;
    }

    CurlTransfers transfers;
};

TEST_F(CurlTransfersTest, AnAnswerComesBackWithItsStatusAndBody) {
    ScriptedServer server;
    // rfind(prefix, 0) == 0 is a starts-with test. The space after each path keeps, say, "/old"
    // from also matching "/older".
    server.answer = [](const std::string& request) {
        if (request.rfind("GET /moved ", 0) == 0) return HttpAnswer("200 OK", "moved here");
        // The 302 points to /moved; the check on "moved here" below shows that the redirect is
        // followed and the final body is reported.
        if (request.rfind("GET /old ", 0) == 0) return HttpAnswer("302 Found", "", "Location: /moved\r\n");
        if (request.rfind("GET /missing ", 0) == 0) return HttpAnswer("404 Not Found", "missing");
        // Two chunks of 5 and 6 bytes, then the zero-length last chunk; the expected body is the
        // decoded "hello world".
        if (request.rfind("GET /chunked ", 0) == 0)
            return std::string(
                "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n"
                "5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n");
        return HttpAnswer("200 OK", "<html>spot sent</html>");
    };

    // The query is already percent-encoded; the request-line check below expects it to reach the
    // server byte for byte.
    HttpOutcome o = Get(server.Url("/muv.php?freq=14070.5&spotcall=EA4ABC&comment=MUV16%20%2B3%20dB"));
    EXPECT_TRUE(o.ok);
    EXPECT_EQ(o.status, 200);
    EXPECT_EQ(o.body, "<html>spot sent</html>");
    ASSERT_EQ(server.requests.size(), 1u);
    EXPECT_EQ(server.requests[0].substr(0, server.requests[0].find("\r\n")),
              "GET /muv.php?freq=14070.5&spotcall=EA4ABC&comment=MUV16%20%2B3%20dB HTTP/1.1");
    // The Host header must carry the loopback address together with the server's actual port.
    EXPECT_NE(server.requests[0].find("\r\nHost: 127.0.0.1:" + std::to_string(server.Port()) + "\r\n"),
              std::string::npos);

    o = Get(server.Url("/missing"));
    // A 404 is not ok, but its status and body are still handed on.
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.status, 404);
    EXPECT_EQ(o.body, "missing");

    o = Get(server.Url("/old"));
    EXPECT_TRUE(o.ok);
    EXPECT_EQ(o.body, "moved here");

    o = Get(server.Url("/chunked"));
    EXPECT_TRUE(o.ok);
    EXPECT_EQ(o.body, "hello world");
}

TEST_F(CurlTransfersTest, EveryFailureComesBackOnce) {
    // Gets a port nobody listens on: the server listens on a free loopback port, and the port is
    // kept after the server closes. Status 0 means no HTTP answer came.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const uint16_t refusing = closed.serverPort();
    closed.close();
    HttpOutcome o = Get("http://127.0.0.1:" + std::to_string(refusing) + "/");
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.failure, "connection refused");

    // An unsupported scheme, a malformed scheme, an empty URL and one without a host must each
    // fail through the callback with a cause and no body.
    for (const char* url : {"file:///etc/passwd", "ht!tp://x", "", "http://"}) {
        o = Get(url);
        EXPECT_FALSE(o.ok) << url;
        EXPECT_EQ(o.body, "") << url;
        EXPECT_NE(o.failure, "") << url;
    }

    // Answers that are none: each failed with its cause, and nothing of what came handed on as an
    // answer (least of all the part of one too long that the client took before it stopped).
    ScriptedServer broken;
    broken.answer = [](const std::string& request) {
        if (request.rfind("GET /big ", 0) == 0)
            return HttpAnswer("200 OK", std::string(CurlTransfers::kMaxHttpBody + 1000, 'x'));
        if (request.rfind("GET /cut ", 0) == 0)
            return HttpAnswer("200 OK", std::string(100, 'x')).substr(0, 90);
        if (request.rfind("GET /noise ", 0) == 0) return std::string("\x93\x01qx\xFF\r\n\r\nno answer");
        if (request.rfind("GET /hang-up ", 0) == 0) return std::string(ScriptedServer::kHangUp);
        // Every other path, /500 among them, gets a 500 with body "oops". Only that status failure
        // keeps its body; every other failure expects an empty one.
        return HttpAnswer("500 Internal Server Error", "oops");
    };
    const std::pair<const char*, const char*> failures[] = {
        {"/big", "the answer is too long"},
        {"/cut", "connection lost"},
        {"/noise", "unexpected answer from the server"},
        {"/hang-up", "the server closed the connection without an answer"},
        {"/500", "the server answered with HTTP status 500"}};
    for (const auto& [path, failure] : failures) {
        o = Get(broken.Url(path));
        EXPECT_FALSE(o.ok) << path;
        EXPECT_EQ(o.failure, failure) << path;
        EXPECT_EQ(o.body, path == std::string("/500") ? "oops" : "") << path;
    }

    // A server that never answers ends the request at the time-out.
    ScriptedServer silent;
    // The silent server accepts the connection but never writes. A 1-second time-out ends the
    // request well within Get's wait, and InFlight then shows the transfer was removed.
    transfers.SetHttpTimeoutSeconds(1);
    o = Get(silent.Url("/"));
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(o.failure, "no answer from the server");
    EXPECT_EQ(transfers.InFlight(), 0u);
}

TEST_F(CurlTransfersTest, TransfersAbandonedWithTheObjectNeverCallBack) {
    ScriptedServer silent;
    // As in the SMTP test below, a server built with true serves the mail transfer here.
    ScriptedServer silentMail(true);
    int calls = 0;
    {
        // doomed is destroyed at the closing brace while both transfers are still waiting on
        // servers that never answer.
        CurlTransfers doomed;
        doomed.Get(silent.Url("/"), [&](bool, int, const std::string&, const std::string&) { ++calls; });
        MailMessage m;
        m.host = "127.0.0.1";
        m.port = silentMail.Port();
        m.to = "a@example.org";
        doomed.Send(m, [&](bool, const std::string&) { ++calls; });
        // Running events lets both transfers get under way, so two are counted in flight.
        test::RunEvents(150);
        EXPECT_EQ(doomed.InFlight(), 2u);
        m.attachmentPath = "/nonexistent/card.jpg";  // fails at once, to be reported at the next event
        doomed.Send(m, [&](bool, const std::string&) { ++calls; });
    }
    // The three callbacks all write to calls, so after destruction no event may reach them,
    // including the attachment failure that was waiting for the next event.
    test::RunEvents(150);
    EXPECT_EQ(calls, 0);

    // A transfer started from inside another's outcome runs like any other.
    ScriptedServer server;
    server.answer = [](const std::string&) { return HttpAnswer("200 OK", "x"); };
    int second = 0;
    // The second Get is started on the same object from inside the first outcome. Success adds 1
    // and failure adds 100, so only a single successful callback leaves exactly 1.
    transfers.Get(server.Url("/1"), [&](bool, int, const std::string&, const std::string&) {
        transfers.Get(server.Url("/2"),
                      [&](bool ok, int, const std::string&, const std::string&) { second += ok ? 1 : 100; });
    });
    ASSERT_TRUE(WaitFor([&] { return second > 0; }));
    EXPECT_EQ(second, 1);
}

// What descriptors beyond standard input, output and error a program started now (as the rig's keeper
// and its guard are started) finds open: the targets of its descriptors from 3 on.
std::string DescriptorsAChildInherits() {
    // The pipe is close-on-exec, so the child finds neither end under its own number; dup2 onto
    // its standard output gives it a copy without that flag.
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return "no pipe";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    // $$ is the shell's own process id, so it lists its own descriptors above 2 and prints each
    // one's target. The final true makes the exit status 0 whatever the test last gave.
    const char* argv[] = {"/bin/sh", "-c",
                          "cd /proc/$$/fd && for f in *; do [ \"$f\" -gt 2 ] && readlink \"$f\"; done; true",
                          nullptr};
    pid_t child = -1;
    const int failed = ::posix_spawn(&child, argv[0], &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    std::string seen;
    char chunk[256];
    for (ssize_t n; (n = ::read(out[0], chunk, sizeof chunk)) > 0;)
        seen.append(chunk, static_cast<std::size_t>(n));
    ::close(out[0]);
    // Both pipe ends are already closed by the time a failed spawn is reported.
    if (failed != 0) return "not started";
    int status = 0;
    ::waitpid(child, &status, 0);
    return seen;
}

// libcurl's own descriptors (the socket pair that wakes a waiting multi handle, a transfer's connection)
// stay in MUV: a program it starts, while a transfer is on its way, inherits none of them.
TEST_F(CurlTransfersTest, ProgramsStartedMeanwhileInheritNothingOfCurl) {
    ScriptedServer silent;
    int calls = 0;
    transfers.Get(silent.Url("/"), [&](bool, int, const std::string&, const std::string&) { ++calls; });
    // Waiting until the request arrives means the transfer's connection is open while the child is
    // started.
    ASSERT_TRUE(WaitFor([&] { return !silent.requests.empty(); }));
    EXPECT_EQ(DescriptorsAChildInherits(), "");
    EXPECT_EQ(calls, 0);
}

// Bytes of a reply changed at random: cut short, bytes flipped, inserted or repeated.
std::string Mutate(std::string text, std::mt19937& random) {
    // Zero to three edits. Each edit chooses a position and then cuts the text there, overwrites
    // one byte, inserts 1–40 copies of one random byte, or repeats up to 199 bytes from that
    // position. The loop stops once a cut leaves nothing, since a position in an empty text cannot
    // be chosen.
    const int changes = static_cast<int>(random() % 4);
    for (int i = 0; i < changes && !text.empty(); ++i) {
        const std::size_t at = random() % text.size();
        switch (random() % 4) {
            case 0:
                text.resize(at);
                break;
            case 1:
                text[at] = static_cast<char>(random() % 256);
                break;
            case 2:
                text.insert(at, std::string(1 + random() % 40, static_cast<char>(random() % 256)));
                break;
            default:
                // substr stops at the end of the text. For example, "abc" with at = 1 and a length
                // of 5 inserts "bc", giving "abcbc".
                text.insert(at, text.substr(at, random() % 200));
                break;
        }
    }
    return text;
}

TEST_F(CurlTransfersTest, AnyHttpAnswerEndsInExactlyOneOutcome) {
    // A fixed seed makes the same 60 replies every run. The answer lambda draws from the same
    // generator by reference.
    std::mt19937 random(7);
    ScriptedServer server;
    server.answer = [&](const std::string&) {
        static const char* kStatuses[] = {"200 OK",   "204 No Content", "301 Moved",   "404 Not Found",
                                          "500 Oops", "999 What",       "100 Continue"};
        std::string extra;
        if (random() % 3 == 0) extra += "Location: /again\r\n";
        if (random() % 4 == 0) extra += "Content-Encoding: gzip\r\n";
        std::string reply =
            random() % 4 == 0 ? "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4\r\nabcd\r\n0\r\n\r\n"
                              : HttpAnswer(kStatuses[random() % 7], std::string(random() % 300, 'b'), extra);
        reply = Mutate(reply, random);
        return reply.empty() ? std::string("\r\n") : reply;
    };
    // A 3-second time-out ends, within Get's wait, any reply the client would otherwise wait on
    // forever, such as one whose body was cut short.
    transfers.SetHttpTimeoutSeconds(3);
    for (int round = 0; round < 60; ++round) {
        const HttpOutcome o = Get(server.Url("/fuzz"));
        ASSERT_EQ(o.calls, 1) << round;
        // The rule checked on every outcome: ok only with a 2xx status, and a failure text exactly
        // when not ok.
        if (o.ok) {
            EXPECT_GE(o.status, 200);
            EXPECT_LT(o.status, 300);
        }
        EXPECT_EQ(o.failure.empty(), o.ok) << round << " " << o.failure;
    }
    EXPECT_EQ(transfers.InFlight(), 0u);
}

TEST_F(CurlTransfersTest, AnySmtpConversationEndsInExactlyOneOutcome) {
    std::mt19937 random(11);
    ScriptedServer server(true);
    // A full session as the server side speaks it: greeting, a multi-line capability list,
    // accepted authentication, accepted sender and recipient, go-ahead for the data, queued, and
    // bye.
    const std::string conversation =
        "220 peer ESMTP\r\n250-peer\r\n250-SIZE 1000\r\n250-AUTH PLAIN LOGIN\r\n250 HELP\r\n"
        "235 2.7.0 ok\r\n250 sender ok\r\n250 recipient ok\r\n354 go ahead\r\n250 queued\r\n221 bye\r\n";
    server.answer = [&](const std::string&) {
        std::string script = Mutate(conversation, random);
        // Now and then STARTTLS is offered in the capability list, or the whole script is preceded
        // by a single line of 5000–9999 bytes.
        if (random() % 5 == 0) script.insert(script.find("250 HELP"), "250-STARTTLS\r\n");
        if (random() % 6 == 0) script = std::string(5000 + random() % 5000, 'A') + "\r\n" + script;
        return script.empty() ? std::string("\r\n") : script;
    };
    MailMessage m;
    m.host = "127.0.0.1";
    m.port = server.Port();
    m.from = "ea4abc@example.org";
    m.to = "g4xyz@example.com";
    m.subject = "fuzz";
    m.body = "body\r\n";
    m.timeoutSeconds = 3;
    for (int round = 0; round < 40; ++round) {
        // Every third round authenticates, so mutated replies meet the session both with and
        // without the AUTH exchange.
        m.authenticate = round % 3 == 0;
        m.user = "u";
        m.password = "p";
        int calls = 0;
        transfers.Send(m, [&](bool, const std::string&) { ++calls; });
        ASSERT_TRUE(WaitFor([&] { return calls > 0; }, 10000)) << round;
        test::RunEvents(10);
        // Each mail round, like each HTTP round, must end in exactly one callback, whatever the
        // server said.
        ASSERT_EQ(calls, 1) << round;
    }
    EXPECT_EQ(transfers.InFlight(), 0u);
}

}  // namespace
}  // namespace muv
