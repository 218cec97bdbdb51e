/*
 * Checks SaveFileAtomically against a real file system, in a temporary folder made afresh for each
 * test. The first tests save to links, to files with various modes and owners and to targets that
 * must be refused, then look at contents, permissions and the list of entries. SaveFaultTest goes
 * further and replaces single entries of the global SaveCalls table with functions from the faults
 * namespace, which fail, count or look around while a save runs. Those functions take their
 * settings from variables that a test must set before saving, and TearDown puts the system's calls
 * back.
 */
#include "files/atomic_save.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <cerrno>
#include <ctime>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The contents of a regular file; empty for anything else.
std::string ReadText(const fs::path& path) {
    // The check follows links, so a link to a regular file gives that file's text. Folders and
    // missing paths give an empty string, which lets the refusal test compare before and after
    // without special cases.
    if (!fs::is_regular_file(path)) {
        return {};
    }
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes in place, so an existing file keeps its mode and owner. The stream is a temporary that
// closes at the end of the statement, so the text is in the file on return.
void WriteText(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// The mask drops the file type and keeps the permission bits together with set-user-ID,
// set-group-ID and sticky.
mode_t ModeOf(const fs::path& path) {
    struct stat status {};
    EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

// Sets the umask for its lifetime.
class Umask {
  public:
    // The call to umask both sets the new mask and returns the old one. The mask belongs to the
    // whole process, so leaving it changed would alter the files of later tests; copying is ruled
    // out because a copy would restore it a second time.
    explicit Umask(mode_t mask) : previous_(umask(mask)) {}
    ~Umask() { umask(previous_); }
    Umask(const Umask&) = delete;
    Umask& operator=(const Umask&) = delete;

  private:
    mode_t previous_;
};

// Two folders, so that links can lead from one into the other.
class AtomicSaveTest : public testing::Test {
  protected:
    void SetUp() override {
        // An array and not a pointer to a literal, because mkdtemp writes the chosen name over the
        // X characters.
        char pattern[] = "/tmp/kmr_atomic_save_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        here_ = root_ / "here";
        there_ = root_ / "there";
        fs::create_directory(here_);
        fs::create_directory(there_);
    }

    void TearDown() override {
        // With an error code remove_all does not throw for a failed removal, so cleaning up cannot
        // hide the result of the test.
        std::error_code error;
        fs::remove_all(root_, error);
    }

    // Every entry of both folders, with its folder, so that a stray temporary file shows.
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (const fs::path& folder : {here_, there_}) {
            for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
                names.push_back(folder.filename().string() + "/" +
                                entry.path().filename().string());
            }
        }
        // A directory iterator has no defined order, so the lists must be sorted before they can
        // be compared.
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path root_;
    fs::path here_;
    fs::path there_;
};

TEST_F(AtomicSaveTest, LinksAreFollowedToTheFileTheyName) {
    // One arrangement of links, built by make in the two emptied folders, with the entries that
    // must exist after the save and no others.
    struct Case {
        const char* name;
        std::function<void(const fs::path& here, const fs::path& there)> make;
        const char* link;    // the path saved to, in here
        const char* target;  // the file that must hold the new text, in there
        std::vector<std::string> entries;
    };
    // A relative link counts from the folder it lies in. In the chain, "second" lies in there and
    // names "PROG.KMZ", so resolving it from here would create here/PROG.KMZ, which the list of
    // entries would show.
    const Case cases[] = {
        {"absolute link",
         [](const fs::path& here, const fs::path& there) {
             WriteText(there / "PROG.KMZ", "old");
             fs::create_symlink(there / "PROG.KMZ", here / "link");
         },
         "link",
         "PROG.KMZ",
         {"here/link", "there/PROG.KMZ"}},
        {"relative link into another folder",
         [](const fs::path& here, const fs::path& there) {
             WriteText(there / "PROG.KMZ", "old");
             fs::create_symlink("../there/PROG.KMZ", here / "link");
         },
         "link",
         "PROG.KMZ",
         {"here/link", "there/PROG.KMZ"}},
        {"chain of links, the second relative to its own folder",
         [](const fs::path& here, const fs::path& there) {
             WriteText(there / "PROG.KMZ", "old");
             fs::create_symlink("PROG.KMZ", there / "second");
             fs::create_symlink(there / "second", here / "first");
         },
         "first",
         "PROG.KMZ",
         {"here/first", "there/PROG.KMZ", "there/second"}},
        {"dangling link creates its file",
         [](const fs::path& here, const fs::path& there) {
             fs::create_symlink(there / "NEW.KMZ", here / "link");
         },
         "link",
         "NEW.KMZ",
         {"here/link", "there/NEW.KMZ"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one fixture, so both folders are emptied before each of them.
        fs::remove_all(here_);
        fs::remove_all(there_);
        fs::create_directory(here_);
        fs::create_directory(there_);
        c.make(here_, there_);
        const fs::path link = here_ / c.link;
        // Taken before the save, to show afterwards that the link itself was neither replaced by a
        // file nor pointed elsewhere.
        const fs::path linkText = fs::read_symlink(link);

        FileFailure failure;
        EXPECT_TRUE(SaveFileAtomically(link.string(), std::string_view("new"), &failure))
            << failure.path << ": " << failure.reason;

        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(fs::read_symlink(link), linkText);
        // symlink_status does not follow links, so the target itself has to be a regular file.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(there_ / c.target)));
        EXPECT_EQ(ReadText(there_ / c.target), "new");
        EXPECT_EQ(Entries(), c.entries);
    }
}

TEST_F(AtomicSaveTest, TheNewFileKeepsTheOldPermissionBits) {
    const Umask mask(022);  // would give 0644 to a file made afresh
    // Includes bits that a fresh file would lack under this umask, such as 0660 and 0755, and
    // modes stricter than 0644. The owner may write in each of them, as a save to a
    // write-protected file is refused.
    for (const mode_t mode : {0600, 0640, 0604, 0660, 0755, 0700}) {
        SCOPED_TRACE(testing::Message() << std::oct << mode);
        const fs::path path = here_ / "PROG.KMZ";
        WriteText(path, "old");
        // chmod ignores the umask, so the file has exactly this mode.
        ASSERT_EQ(chmod(path.c_str(), mode), 0);

        EXPECT_TRUE(SaveFileAtomically(path.string(), std::string_view("new")));

        EXPECT_EQ(ModeOf(path), mode);
        EXPECT_EQ(ReadText(path), "new");
    }
}

// A plain create asks for 0666 and the umask takes bits away: 022 gives 0644, 077 gives 0600 and
// 002 gives 0664.
TEST_F(AtomicSaveTest, ANewFileGetsTheModeOfAPlainCreate) {
    for (const mode_t mask : {022, 077, 002}) {
        SCOPED_TRACE(testing::Message() << "umask " << std::oct << mask);
        const Umask umaskForThisCase(mask);
        const fs::path path = here_ / "NEW.KMZ";
        // Without this, the file of the previous round would still be there and the save would
        // keep its mode.
        fs::remove(path);

        EXPECT_TRUE(SaveFileAtomically(path.string(), std::string_view("new")));

        EXPECT_EQ(ModeOf(path), 0666 & ~mask);
    }
}

TEST_F(AtomicSaveTest, RootKeepsTheOwnerOfAnotherUsersFile) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "only root can save a file it does not own and keep its owner";
    }
    const fs::path path = here_ / "PROG.KMZ";
    WriteText(path, "old");
    // The owner must differ from the user running the test, since a file newly made by root
    // belongs to root and would pass unnoticed otherwise.
    ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);

    EXPECT_TRUE(SaveFileAtomically(path.string(), std::string_view("new")));

    struct stat status {};
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, 65534u);
    EXPECT_EQ(status.st_gid, 65534u);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
}

// What a plain create would refuse is refused, also for root; the old file stays as it was.
TEST_F(AtomicSaveTest, RefusedTargetsStayAsTheyWere) {
    // A target that cannot be saved to. The failure may name another path than the one saved to:
    // for a link it is the file at its end, as that is what refuses.
    struct Case {
        const char* name;
        std::function<void(const fs::path& here)> make;
        const char* saved;   // the path saved to, in here
        const char* failed;  // the path the failure names, in here
        const char* reason;
    };
    // Root passes the kernel's permission checks, so a refusal that also holds for root has to
    // come from the mode itself. With 0466 the group and others may write, but the missing write
    // bit of the owner decides. The reasons are the system's texts for the errno values.
    const Case cases[] = {
        {"write-protected file",
         [](const fs::path& here) {
             WriteText(here / "PROG.KMZ", "old");
             fs::permissions(here / "PROG.KMZ", fs::perms(0444));
         },
         "PROG.KMZ", "PROG.KMZ", "Permission denied"},
        {"owner may not write, others may",
         [](const fs::path& here) {
             WriteText(here / "PROG.KMZ", "old");
             fs::permissions(here / "PROG.KMZ", fs::perms(0466));
         },
         "PROG.KMZ", "PROG.KMZ", "Permission denied"},
        {"link to a write-protected file",
         [](const fs::path& here) {
             WriteText(here / "PROG.KMZ", "old");
             fs::permissions(here / "PROG.KMZ", fs::perms(0444));
             fs::create_symlink("PROG.KMZ", here / "link");
         },
         "link", "PROG.KMZ", "Permission denied"},
        {"folder", [](const fs::path& here) { fs::create_directory(here / "PROG.KMZ"); },
         "PROG.KMZ", "PROG.KMZ", "Is a directory"},
        {"missing folder", [](const fs::path&) {}, "none/PROG.KMZ", "none/PROG.KMZ",
         "No such file or directory"},
        {"loop of links",
         [](const fs::path& here) {
             fs::create_symlink("b", here / "a");
             fs::create_symlink("a", here / "b");
         },
         "a", "a", "Too many levels of symbolic links"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(here_);
        fs::create_directory(here_);
        c.make(here_);
        // Taken after make, so that the entries of the case itself are not counted as leftovers.
        const std::vector<std::string> before = Entries();
        // Empty where PROG.KMZ is a folder or does not exist; for those cases the list of entries
        // carries the check.
        const std::string old = ReadText(here_ / "PROG.KMZ");

        FileFailure failure;
        EXPECT_FALSE(
            SaveFileAtomically((here_ / c.saved).string(), std::string_view("new"), &failure));

        EXPECT_EQ(failure.path, (here_ / c.failed).string());
        EXPECT_EQ(failure.reason, c.reason);
        EXPECT_EQ(Entries(), before);
        EXPECT_EQ(ReadText(here_ / "PROG.KMZ"), old);
    }
}

// A temporary name made by adding to the file's own name would exceed the limit here, so the save
// needs one that does not grow with it.
TEST_F(AtomicSaveTest, ANameOfTheLongestValidLengthCanBeSaved) {
    const long longest = pathconf(here_.c_str(), _PC_NAME_MAX);
    // pathconf returns -1 for an error or for no limit, which the cast below would turn into a
    // huge length.
    ASSERT_GT(longest, 12);
    const fs::path path = here_ / std::string(static_cast<std::size_t>(longest), 'p');
    WriteText(path, "old");

    FileFailure failure;
    EXPECT_TRUE(SaveFileAtomically(path.string(), std::string_view("new"), &failure))
        << failure.reason;

    EXPECT_EQ(ReadText(path), "new");
    EXPECT_EQ(Entries().size(), 1u);
}

TEST_F(AtomicSaveTest, SavesBytesAsTheyAre) {
    // Zero bytes at both ends and a CR LF inside show that nothing stops at a NUL or converts line
    // ends.
    const std::vector<uint8_t> bytes = {0, 1, '\r', '\n', 0xFF, 0};
    const fs::path path = here_ / "bytes";
    ASSERT_TRUE(SaveFileAtomically(path.string(), bytes));
    const std::string text = ReadText(path);
    EXPECT_EQ(std::vector<uint8_t>(text.begin(), text.end()), bytes);
}

// A save whose system calls are swapped for failing ones, one at a time, in both ways of making
// the new file: unnamed where the folder allows it, and named where it does not.
namespace faults {

// The replacement calls have the signatures of the system calls and no room for extra arguments,
// so they share these variables with the tests. They keep their values from test to test, so each
// test sets or clears those it uses.
int Error = 0;            // what the failing call sets errno to
int WritesBeforeFailure;  // calls of write that still succeed, each with a few bytes
int Linked = 0;           // names given to unnamed files
std::vector<std::string> SeenWhileWriting;
fs::path Folder;

// Answers as a file system without O_TMPFILE support would, which sends the save down the way with
// a named temporary file.
int NoUnnamed(const char*, mode_t) {
    errno = EOPNOTSUPP;
    return -1;
}
// Writes at most 3 bytes per successful call, so the caller must also carry on after a short
// write. With WritesBeforeFailure at 2, 6 bytes reach the file before the error; with 0 the first
// call fails.
ssize_t FailingWrite(int fd, const void* data, size_t size) {
    if (WritesBeforeFailure-- > 0) {
        return ::write(fd, data, std::min<size_t>(size, 3));
    }
    errno = Error;
    return -1;
}
int FailingFsync(int) {
    errno = Error;
    return -1;
}
// Closes the descriptor before reporting the error, as Linux releases it even when close fails;
// otherwise each such case would leak one.
int FailingClose(int fd) {
    ::close(fd);
    errno = Error;
    return -1;
}
int FailingLinkat(int, const char*, int, const char*, int) {
    errno = Error;
    return -1;
}
int FailingRename(const char*, const char*) {
    errno = Error;
    return -1;
}
int CountingLinkat(int fromFolder, const char* from, int toFolder, const char* to, int flags) {
    ++Linked;
    // Goes to the system's table and not to SaveCalls, where this function is installed and would
    // call itself.
    return SystemSaveCalls().linkat(fromFolder, from, toFolder, to, flags);
}
// Another program takes the first name chosen for the unnamed file just before it is linked.
std::string TakenName;
// linkat does not replace an existing name, so the first call fails with EEXIST and the save has
// to try again with another. The file is created from the name alone, without toFolder, so the
// name must be a path that stands by itself.
int TakenOnceLinkat(int fromFolder, const char* from, int toFolder, const char* to, int flags) {
    if (++Linked == 1) {
        TakenName = to;
        std::ofstream(to) << "someone else's";
    }
    return SystemSaveCalls().linkat(fromFolder, from, toFolder, to, flags);
}
// What a save killed after its data was written would leave in the folder.
int ListingFsync(int fd) {
    for (const fs::directory_entry& entry : fs::directory_iterator(Folder)) {
        SeenWhileWriting.push_back(entry.path().filename().string());
    }
    return ::fsync(fd);
}

}  // namespace faults

class SaveFaultTest : public AtomicSaveTest {
  protected:
    // SaveCalls is global, so a fault left in it would break the tests that follow. TearDown also
    // runs after a failed assertion, which a reset at the end of a test body would not.
    void TearDown() override {
        SaveCalls = SystemSaveCalls();
        AtomicSaveTest::TearDown();
    }

    // Whether the folder takes unnamed files at all; where it does not, both ways are the same.
    bool FolderTakesUnnamedFiles() const {
        // Finds out by trying, as support depends on the file system. O_TMPFILE has to be combined
        // with write access, and the file vanishes on close because it never gets a name.
        const int fd = open(here_.c_str(), O_TMPFILE | O_WRONLY, 0600);
        if (fd < 0) {
            return false;
        }
        close(fd);
        return true;
    }
};

// Runs each fault once with an unnamed and once with a named temporary file. Whichever step fails,
// the old text must still be there, the folder must hold nothing else, and the failure must name
// the file being saved and not the temporary one.
TEST_F(SaveFaultTest, EveryFailingCallLeavesTheOldFileAndNoTemporary) {
    // The step of the save that is made to fail; WriteAfterSome lets two short writes through
    // first.
    enum class Call { Write, WriteAfterSome, Fsync, Close, Linkat, Rename };
    struct Case {
        const char* name;
        Call call;
        int error;
        const char* reason;
    };
    // The reasons are the C library's texts for the errno values, worded as glibc has them.
    const Case cases[] = {
        {"disk full at the first write", Call::Write, ENOSPC, "No space left on device"},
        {"disk full half way", Call::WriteAfterSome, ENOSPC, "No space left on device"},
        {"write I/O error", Call::Write, EIO, "Input/output error"},
        {"fsync I/O error", Call::Fsync, EIO, "Input/output error"},
        {"fsync disk full", Call::Fsync, ENOSPC, "No space left on device"},
        {"close I/O error", Call::Close, EIO, "Input/output error"},
        {"naming refused", Call::Linkat, EMLINK, "Too many links"},
        {"rename across file systems", Call::Rename, EXDEV, "Invalid cross-device link"},
        {"rename to a name too long", Call::Rename, ENAMETOOLONG, "File name too long"},
    };
    const fs::path path = here_ / "PROG.KMZ";
    for (const bool unnamed : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << (unnamed ? ", unnamed" : ", named"));
            // The named way has no linkat step, and a folder without unnamed files ends up there
            // as well, so the save would succeed and the case would fail.
            if (c.call == Call::Linkat && !(unnamed && FolderTakesUnnamedFiles())) {
                continue;  // only unnamed files are linked
            }
            WriteText(path, "old contents");
            // Starts again from the system's calls, so that the fault of the previous case is not
            // still in place beside the new one.
            SaveCalls = SystemSaveCalls();
            if (!unnamed) {
                SaveCalls.openUnnamed = faults::NoUnnamed;
            }
            faults::Error = c.error;
            // Set for each case because FailingWrite counts it down, below zero in the end.
            faults::WritesBeforeFailure = c.call == Call::WriteAfterSome ? 2 : 0;
            switch (c.call) {
                case Call::Write:
                case Call::WriteAfterSome:
                    SaveCalls.write = faults::FailingWrite;
                    break;
                case Call::Fsync:
                    SaveCalls.fsync = faults::FailingFsync;
                    break;
                case Call::Close:
                    SaveCalls.close = faults::FailingClose;
                    break;
                case Call::Linkat:
                    SaveCalls.linkat = faults::FailingLinkat;
                    break;
                // Both ways end in a rename, since linkat can give the unnamed file a new name but
                // cannot put it in place of the old file.
                case Call::Rename:
                    SaveCalls.rename = faults::FailingRename;
                    break;
            }

            FileFailure failure;
            // The new text is longer than the old one and differs from its first byte, so even a
            // partial write into the old file would be seen.
            EXPECT_FALSE(SaveFileAtomically(path.string(),
                                            std::string_view("new contents that "
                                                             "are longer"),
                                            &failure));

            EXPECT_EQ(failure.path, path.string());
            EXPECT_EQ(failure.reason, c.reason);
            EXPECT_EQ(ReadText(path), "old contents");
            EXPECT_EQ(Entries(), std::vector<std::string>{"here/PROG.KMZ"});
        }
    }
}

TEST_F(SaveFaultTest, AnUnnamedFileLeavesNothingBehindUntilItIsComplete) {
    if (!FolderTakesUnnamedFiles()) {
        GTEST_SKIP() << "the file system of " << here_ << " has no unnamed files";
    }
    const fs::path path = here_ / "PROG.KMZ";
    WriteText(path, "old");
    faults::Linked = 0;
    faults::SeenWhileWriting.clear();
    faults::Folder = here_;
    // These two pass the work on to the system, so the save runs as usual while it is watched.
    SaveCalls.linkat = faults::CountingLinkat;
    SaveCalls.fsync = faults::ListingFsync;

    EXPECT_TRUE(SaveFileAtomically(path.string(), std::string_view("new")));

    // At the time of fsync the data is written, yet the folder shows the old file alone.
    EXPECT_EQ(faults::SeenWhileWriting, std::vector<std::string>{"PROG.KMZ"});
    // One link is enough: the file gets its temporary name once and is then renamed.
    EXPECT_EQ(faults::Linked, 1);
    EXPECT_EQ(ReadText(path), "new");
    EXPECT_EQ(Entries(), std::vector<std::string>{"here/PROG.KMZ"});
}

TEST_F(SaveFaultTest, AnUnnamedFileWhoseNameIsTakenGetsAnother) {
    if (!FolderTakesUnnamedFiles()) {
        GTEST_SKIP() << "the file system of " << here_ << " has no unnamed files";
    }
    const fs::path path = here_ / "PROG.KMZ";
    WriteText(path, "old");
    faults::Linked = 0;
    SaveCalls.linkat = faults::TakenOnceLinkat;

    EXPECT_TRUE(SaveFileAtomically(path.string(), std::string_view("new")));

    // The refused attempt and the one that succeeded with a new name.
    EXPECT_EQ(faults::Linked, 2);
    EXPECT_EQ(ReadText(path), "new");
    // The other program's file must be neither overwritten nor removed, although its name looks
    // like one of the save's own.
    EXPECT_EQ(ReadText(faults::TakenName), "someone else's");
    // The expected list has to be in sorted order; the temporary name comes first because its
    // leading dot sorts before the P.
    EXPECT_EQ(Entries(),
              (std::vector<std::string>{"here/" + fs::path(faults::TakenName).filename().string(),
                                        "here/PROG.KMZ"}));
}

// Only our own leftovers are removed: the pattern, a regular file with one name, owned by us and
// long untouched.
TEST_F(SaveFaultTest, StaleTemporaryFilesOfOurOwnAreRemovedByTheNextSave) {
    // What to create under the name; all but File have something that must keep the entry from
    // being removed.
    enum class Kind { File, Folder, Link, HardLinked, OtherOwner };
    struct Case {
        const char* name;
        Kind kind;
        int ageSeconds;
        bool removed;
    };
    // A leftover is named ".kmr" plus exactly six letters or digits, so "Ab12C", "Ab12Cd7" and
    // "Ab-2Cd" do not qualify, nor does a name without the dot or in capitals. The last four names
    // do match and are old enough, so only their kind or owner saves them. An entry of 60 seconds
    // is too young, as it may belong to a save still running.
    const Case cases[] = {
        {".kmrAb12Cd", Kind::File, 3600, true},
        {".kmrzzzzzz", Kind::File, StaleTemporaryAgeSeconds + 60, true},
        {".kmrAb12Ce", Kind::File, 60, false},
        {".kmrAb12C", Kind::File, 3600, false},
        {".kmrAb12Cd7", Kind::File, 3600, false},
        {".kmrAb-2Cd", Kind::File, 3600, false},
        {"kmrAb12Cdx", Kind::File, 3600, false},
        {".KMRAb12Cd", Kind::File, 3600, false},
        {".kmrFolder", Kind::Folder, 3600, false},
        {".kmrLinked", Kind::Link, 3600, false},
        {".kmrHard01", Kind::HardLinked, 3600, false},
        {".kmrOther1", Kind::OtherOwner, 3600, false},
    };
    // Starts with the file that the save creates and the second name of the hard-linked entry; the
    // entries that must survive are added in the loop.
    std::vector<std::string> kept = {"here/PROG.KMZ", "there/hard"};
    for (const Case& c : cases) {
        const fs::path entry = here_ / c.name;
        switch (c.kind) {
            case Kind::File:
                WriteText(entry, "left");
                break;
            case Kind::Folder:
                fs::create_directory(entry);
                break;
            case Kind::Link:
                // PROG.KMZ does not exist yet, so the link dangles until the save.
                fs::create_symlink("PROG.KMZ", entry);
                break;
            case Kind::HardLinked:
                WriteText(there_ / "hard", "left");
                // Gives the file two names, one in each folder, so its link count is 2.
                fs::create_hard_link(there_ / "hard", entry);
                break;
            case Kind::OtherOwner:
                if (geteuid() != 0) {
                    // Continues the loop over the cases, not just the switch, so the entry is
                    // neither aged nor expected in the list.
                    continue;  // only root can make a file of another user
                }
                WriteText(entry, "left");
                ASSERT_EQ(chown(entry.c_str(), 65534, 65534), 0);
                break;
        }
        // Access and modification time, both set back by the age of the case. This comes after the
        // entry is filled, as writing would renew the modification time.
        const timespec when[2] = {{time(nullptr) - c.ageSeconds, 0},
                                  {time(nullptr) - c.ageSeconds, 0}};
        // Without AT_SYMLINK_NOFOLLOW the call would try to age the link's target, which is
        // missing here, and fail.
        ASSERT_EQ(utimensat(AT_FDCWD, entry.c_str(), when, AT_SYMLINK_NOFOLLOW), 0) << c.name;
        if (!c.removed) {
            kept.push_back("here/" + std::string(c.name));
        }
    }
    std::sort(kept.begin(), kept.end());

    // Saving to another name in the same folder is what triggers the clean-up; the leftovers are
    // not mentioned in the call.
    EXPECT_TRUE(SaveFileAtomically((here_ / "PROG.KMZ").string(), std::string_view("new")));

    EXPECT_EQ(Entries(), kept);
}

}  // namespace
