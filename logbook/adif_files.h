// The log file on the disk: whether a path names a log, and reading a log file whole. For the log's own
// files (adif_*.cpp) only.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <string>

#include "logbook/adif_log.h"

namespace muv::adif {

// Whether the path ends in "ADI", in any case.
bool EndsInAdi(const std::string& path);
// Whether anything is at the path.
bool Exists(const std::string& path);

// Reads the whole of an open plain file of at most maxBytes, from its start, into text. Returns 0 or
// the errno of the failure (EFBIG when larger).
int ReadOpenFile(int fd, const struct stat& st, size_t maxBytes, AdifBytes& text);

}  // namespace muv::adif
