// The encoding of a log: which values make it a Windows-1252 log, and a record put into the log's
// encoding before it is appended. For the log's own files (adif_*.cpp) only.
#pragma once

#include <string>
#include <string_view>

namespace muv::adif {

// Whether the bytes are valid Windows-1252: none of the five codes that set leaves unassigned.
bool ValidCp1252(std::string_view bytes);

// Whether a value read makes the log a Windows-1252 one: it is no valid UTF-8 but valid Windows-1252.
// A value whose only fault as UTF-8 is its last character cut short tells nothing: one that the end of
// the file cuts there (cutByEnd), or one cut so and then closed with blanks up to its declared length
// (as the next contact closes it, AdifLog::ClosingText). A crash or a full disk that cut a UTF-8 log in
// the middle of a character leaves it a UTF-8 log.
bool Windows1252Value(std::string_view value, bool cutByEnd);

// A record (ADIF text) with each value in the log's encoding: UTF-8, or in a Windows-1252 log
// Windows-1252 where that set holds the value (EncodeText). The text between the fields stays.
std::string RecordInEncoding(std::string_view record, bool windows1252);

}  // namespace muv::adif
