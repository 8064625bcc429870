// A pseudo-terminal in place of a serial port: the program opens `path`, the test reads at the master what
// came, without waiting.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <QString>
#include <QStringList>
#include <string>

namespace muv::test {

struct PseudoTerminal {
    PseudoTerminal() : master(posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK)) {
        if (master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0) path = ptsname(master);
    }
    ~PseudoTerminal() { Close(); }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    // The box goes away.
    void Close() {
        if (master >= 0) close(master);
        master = -1;
    }
    // The lines that came since the last look, each ended by CR.
    QStringList Lines() const {
        std::string bytes;
        char buffer[4096];
        for (ssize_t n; (n = read(master, buffer, sizeof buffer)) > 0;)
            bytes.append(buffer, static_cast<size_t>(n));
        return QString::fromStdString(bytes).split('\r', Qt::SkipEmptyParts);
    }

    int master;
    std::string path;
};

}  // namespace muv::test
