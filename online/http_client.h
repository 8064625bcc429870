// The program's one HTTP client: a GET on the event loop whose answer comes back through a callback.
#pragma once

#include <functional>
#include <string>

namespace muv {

class HttpClient {
public:
    // ok: a whole answer arrived with a 2xx status. status: the answer's HTTP status, 0 when none came.
    // body: what a whole answer carried (also for a status that is not ok); empty when the transfer
    // failed (refused, timed out, cut off, too long), whatever part of an answer had come. failure: why
    // the request failed, in a few words for the operator ("connection refused", "the server answered
    // with HTTP status 500"); empty when ok.
    using Done =
        std::function<void(bool ok, int status, const std::string& body, const std::string& failure)>;

    virtual ~HttpClient() = default;
    // Starts the request (http or https) and returns at once; done runs later on the event loop, exactly
    // once, unless the client is destroyed first. A request takes at most the client's timeout.
    virtual void Get(const std::string& url, Done done) = 0;
};

}  // namespace muv
