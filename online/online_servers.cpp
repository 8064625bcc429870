/*
 * Overlays the "Servers" section of a profile store on a given set of online server settings. Each
 * field keeps its base value unless the store holds its key, and a number also stays unless its
 * text is a whole number within its range.
 */
#include "online/online_servers.h"

#include <charconv>

#include "platform/private_profile.h"

namespace muv {

namespace {

constexpr std::string_view kSection = "Servers";

// A text is read whole, whatever its length: an address or a file's path cut short names another.
void ReadText(ProfileStore& store, std::string_view key, std::string& value) {
    if (auto text = store.Read(kSection, key, kWholeText)) value = *text;
}

template <class Number>
void ReadNumber(ProfileStore& store, std::string_view key, Number& value, long low, long high) {
    const auto text = store.Read(kSection, key, 16);
    if (!text) return;
    long number = 0;
    const char* end = text->data() + text->size();
    const auto [stop, error] = std::from_chars(text->data(), end, number);
    // The number is taken only when the whole text parses as a decimal long (an optional leading
    // minus, nothing after the digits) within [low, high]; "80x" or "70000" for a port leaves the
    // base value.
    if (error == std::errc() && stop == end && number >= low && number <= high)
        value = static_cast<Number>(number);
}

void ReadServer(ProfileStore& store, std::string_view key, ServerAddress& server) {
    ReadText(store, key, server.host);
    // The port is read under the host's key with "Port" added, for example "ClusterPort", and must
    // be 1 to 65535.
    ReadNumber(store, std::string(key) + "Port", server.port, 1, 65535);
}

}  // namespace

OnlineServers ReadOnlineServers(ProfileStore& store, OnlineServers base) {
    OnlineServers s = std::move(base);
    ReadServer(store, "Cluster", s.cluster);
    ReadText(store, "SpotWeb", s.spotWeb);
    ReadServer(store, "CallsignServer", s.callsignServerName);
    ReadServer(store, "CallsignServerAddress", s.callsignServerNumeric);
    ReadServer(store, "PskReporter", s.pskReporter);
    ReadText(store, "Eqsl", s.eqsl);
    ReadNumber(store, "SmtpPort", s.smtpPort, 1, 65535);
    ReadServer(store, "WebmailSmtp", s.webmailSmtp);
    ReadText(store, "WebmailDomain", s.webmailDomain);
    ReadText(store, "BugReportTo", s.bugReportAddress);
    ReadNumber(store, "MailTimeout", s.mailTimeoutSeconds, 1, 3600);
    ReadText(store, "TrustedCaFile", s.trustedCaFile);
    return s;
}

}  // namespace muv
