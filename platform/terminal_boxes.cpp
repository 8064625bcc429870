#include "platform/terminal_boxes.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <string>
#include <string_view>

namespace muv {

namespace {

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// Whether an X server takes a connection at DISPLAY, as Qt's xcb platform makes it.
bool XDisplayOpens() {
    if (Env("DISPLAY").empty()) return false;
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const bool opened = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return opened;
}

// Whether a Wayland compositor takes a connection at WAYLAND_DISPLAY ("wayland-0" when unset), a name
// in XDG_RUNTIME_DIR or a path of its own.
bool WaylandDisplayOpens() {
    std::string path = Env("WAYLAND_DISPLAY");
    if (path.empty()) path = "wayland-0";
    if (path.front() != '/') {
        const std::string runtime = Env("XDG_RUNTIME_DIR");
        if (runtime.empty()) return false;
        path = runtime + "/" + path;
    }
    sockaddr_un address{};
    if (path.size() >= sizeof address.sun_path) return false;
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, path.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const bool opened = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return opened;
}

// Whether Qt's platform of this name (its options after ':' aside) can start here.
bool PlatformStarts(std::string_view platform) {
    platform = platform.substr(0, platform.find(':'));
    if (platform == "xcb") return XDisplayOpens();
    if (platform.starts_with("wayland")) return WaylandDisplayOpens();
    return !platform.empty();  // offscreen, vnc, a frame buffer...: nothing to reach first
}

}  // namespace

bool TerminalMessageBoxes::DisplayAvailable() {
    // The platforms Qt tries, in its order: those asked for, else Wayland in a Wayland session and X.
    // Qt ends the program when none of them starts, so the display is tried here first.
    std::string platforms = Env("QT_QPA_PLATFORM");
    if (platforms.empty()) platforms = Env("XDG_SESSION_TYPE") == "wayland" ? "wayland;xcb" : "xcb";
    for (std::size_t at = 0; at <= platforms.size();) {
        std::size_t end = platforms.find(';', at);
        if (end == std::string::npos) end = platforms.size();
        if (PlatformStarts(std::string_view(platforms).substr(at, end - at))) return true;
        at = end + 1;
    }
    return false;
}

BoxAnswer TerminalMessageBoxes::Show(const std::string& text, const std::string& title, BoxIcon icon,
                                     BoxButtons buttons) {
    std::FILE* to = icon == BoxIcon::Critical || icon == BoxIcon::Exclamation ? err_ : out_;
    std::fprintf(to, "%s: %s\n", title.c_str(), text.c_str());
    BoxAnswer fallback = BoxAnswer::Ok;
    const char* choices = nullptr;
    switch (buttons) {
        case BoxButtons::Ok:
            std::fflush(to);
            return BoxAnswer::Ok;
        case BoxButtons::OkCancel:
            choices = "[o]k/[c]ancel";
            break;
        case BoxButtons::YesNo:
        case BoxButtons::YesNoCancel:
            fallback = BoxAnswer::Yes;
            choices = buttons == BoxButtons::YesNo ? "[y]es/[n]o" : "[y]es/[n]o/[c]ancel";
            break;
        case BoxButtons::YesNoCancelDefaultNo:
            fallback = BoxAnswer::No;
            choices = "[y]es/[n]o/[c]ancel";
            break;
    }
    if (in_ == nullptr || !isatty(fileno(in_))) {
        std::fflush(to);
        return fallback;
    }
    for (;;) {
        std::fprintf(out_, "%s? ", choices);
        std::fflush(out_);
        char line[64];
        if (std::fgets(line, sizeof line, in_) == nullptr) return fallback;
        switch (line[0]) {
            case '\n':
                return fallback;
            case 'y':
            case 'Y':
                if (buttons != BoxButtons::OkCancel) return BoxAnswer::Yes;
                break;
            case 'n':
            case 'N':
                if (buttons != BoxButtons::OkCancel) return BoxAnswer::No;
                break;
            case 'o':
            case 'O':
                if (buttons == BoxButtons::OkCancel) return BoxAnswer::Ok;
                break;
            case 'c':
            case 'C':
                if (buttons != BoxButtons::YesNo) return BoxAnswer::Cancel;
                break;
            default:
                break;
        }
    }
}

}  // namespace muv
