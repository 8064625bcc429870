#include "logbook/log_file_place.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "logbook/adif_log.h"
#include "logbook/adif_record.h"
#include "logbook/session_log_file.h"
#include "test_support/scratch_folder.h"
#include "test_support/waiting_child.h"

namespace muv {
namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

void Write(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Whether `act` succeeded done by another account of this computer: the user "nobody", in its group.
bool AsAnotherAccount(const std::function<bool()>& act) {
    const pid_t pid = test::StartWaitingChild(
        [&] { return setgroups(0, nullptr) == 0 && setgid(65534) == 0 && setuid(65534) == 0 && act(); });
    if (pid < 0) return false;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return true;
}

// In a folder that another account can write to (world-writable with the sticky bit, as /tmp; or
// writable by a group that it is in, as a club station's shared folder), that account's symbolic links,
// at a log's name or in place of a folder on the way, lead no write into the operator's files: the files
// keep every byte, the operator is told why, and the contact stays in its window for another try while
// the session text goes to the operator's own folder. The operator's own link is followed as ever, and
// a pipe put at the session log's name holds nothing up.
TEST(LogFolders, AnotherAccountsLinksAreNeverWrittenThrough) {
    if (::geteuid() != 0) GTEST_SKIP() << "another account needs the tests to run as root";
    test::ScratchFolder scratch("muv_log_links");
    // The operator's own files, in a home folder that nobody else may enter.
    const fs::path home = scratch.Folder() / "home";
    fs::create_directory(home);
    fs::permissions(home, fs::perms::owner_all);
    const std::string profile = "export PATH=$HOME/bin:$PATH\n", privateLog = "<CALL:4>K1AB<EOR>\r\n";
    const UtcTime day{2026, 3, 4, 12, 0, 0, 0};
    const std::string dayFile = SessionLogFileName(day);
    Write(home / ".profile", profile);
    Write(home / ".bashrc", profile);
    Write(home / "MUV.adi", privateLog);
    Write(home / dayFile, profile);
    const std::string fallback = (scratch.Folder() / "data").string();
    const std::string record = "<CALL:5>EA8ZZ\r\n<NAME:4>JUAN\r\n<EOR>\r\n";
    const SessionLog session{"RX: CQ DE EA8ZZ\r\n", "TX: EA8ZZ DE K1ABC", 1, 0};
    const std::string block = session.SessionLogText + session.SessionLogLine + "\r\n\r\n";

    const fs::path sticky = scratch.Folder() / "sticky", group = scratch.Folder() / "group";
    fs::create_directory(sticky);
    fs::permissions(sticky, fs::perms::all | fs::perms::sticky_bit);
    fs::create_directory(group);
    ASSERT_EQ(::chown(group.c_str(), 0, 65534), 0);
    fs::permissions(group, fs::perms::owner_all | fs::perms::group_all);
    for (const fs::path& shared : {sticky, group}) {
        SCOPED_TRACE(shared.string());
        // A link to the file, one in place of a folder on the way, and one to a log not made yet.
        ASSERT_TRUE(AsAnotherAccount([&] {
            return ::symlink((home / ".profile").c_str(), (shared / "MUV.adi").c_str()) == 0 &&
                   ::symlink((home / ".bashrc").c_str(), (shared / dayFile).c_str()) == 0 &&
                   ::symlink(home.c_str(), (shared / "logs").c_str()) == 0 &&
                   ::symlink((home / "new.adi").c_str(), (shared / "new.adi").c_str()) == 0 &&
                   ::mkdir((shared / "fifo").c_str(), 0777) == 0 &&
                   ::mkfifo((shared / "fifo" / dayFile).c_str(), 0666) == 0;
        }));
        for (const fs::path& log : {shared / "MUV.adi", shared / "logs" / "MUV.adi"}) {
            AdifLog book;
            book.LoadLogBook(log.string());
            const AdifAppendResult appended = book.AppendAdifRecord(log.string(), record);
            EXPECT_EQ(appended.result, 0);
            EXPECT_FALSE(appended.noLogFile);
            EXPECT_EQ(appended.message,
                      "The contact was not logged: '" + log.string() +
                          "' cannot be written (a symbolic link on the way there belongs to "
                          "another account). It is kept in the contact window for another try.");
        }
        AdifLog book;
        EXPECT_EQ(book.AppendAdifRecord((shared / "new.adi").string(), "").message,
                  "The log '" + (shared / "new.adi").string() +
                      "' could not be made: a symbolic link on the way there belongs to another account.");

        for (const fs::path& folder : {shared, shared / "logs", shared / "fifo"}) {
            // A save held up by the pipe ends the tests with a signal, which CTest reports.
            ::alarm(120);
            const SessionLogSave saved = SaveSessionLog(session, folder.string(), fallback, day);
            ::alarm(0);
            EXPECT_TRUE(saved.saved);
            EXPECT_EQ(saved.path, fallback + "/" + dayFile);
            const std::string cause = folder == shared / "fifo"
                                          ? "it is not a plain file"
                                          : "a symbolic link on the way there belongs to another account";
            EXPECT_EQ(saved.message, "Path '" + folder.string() + "' cannot be written: " + cause +
                                         ". Data have been saved in '" + saved.path + "'.");
        }
        EXPECT_EQ(Read(home / ".profile"), profile);
        EXPECT_EQ(Read(home / ".bashrc"), profile);
        EXPECT_EQ(Read(home / "MUV.adi"), privateLog);
        EXPECT_EQ(Read(home / dayFile), profile);
        EXPECT_FALSE(fs::exists(home / "new.adi"));

        // The operator's own link in the shared folder leads to their log on another disk.
        const fs::path own = scratch.Folder() / "own.adi";
        Write(own, privateLog);
        fs::create_symlink(own, shared / "own.adi");
        ASSERT_EQ(book.AppendAdifRecord((shared / "own.adi").string(), record).result, 1);
        EXPECT_EQ(Read(own), privateLog + record + "\r\n");
        EXPECT_TRUE(fs::is_symlink(shared / "own.adi"));
    }
    // Nothing of the session text was lost: each save went to the operator's own folder.
    std::string saves;
    for (int n = 0; n < 6; ++n)
        saves += block;
    EXPECT_EQ(Read(fs::path(fallback) / dayFile), saves);
}

}  // namespace
}  // namespace muv
