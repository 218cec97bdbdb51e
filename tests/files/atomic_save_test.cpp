#include "files/atomic_save.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The contents of a regular file; empty for anything else.
std::string ReadText(const fs::path& path) {
    if (!fs::is_regular_file(path)) {
        return {};
    }
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteText(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

mode_t ModeOf(const fs::path& path) {
    struct stat status {};
    EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

// Sets the umask for its lifetime.
class Umask {
  public:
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
        char pattern[] = "/tmp/kmr_atomic_save_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        here_ = root_ / "here";
        there_ = root_ / "there";
        fs::create_directory(here_);
        fs::create_directory(there_);
    }

    void TearDown() override {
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
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path root_;
    fs::path here_;
    fs::path there_;
};

TEST_F(AtomicSaveTest, LinksAreFollowedToTheFileTheyName) {
    struct Case {
        const char* name;
        std::function<void(const fs::path& here, const fs::path& there)> make;
        const char* link;    // the path saved to, in here
        const char* target;  // the file that must hold the new text, in there
        std::vector<std::string> entries;
    };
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
        fs::remove_all(here_);
        fs::remove_all(there_);
        fs::create_directory(here_);
        fs::create_directory(there_);
        c.make(here_, there_);
        const fs::path link = here_ / c.link;
        const fs::path linkText = fs::read_symlink(link);

        FileFailure failure;
        EXPECT_TRUE(SaveFileAtomically(link.string(), std::string_view("new"), &failure))
            << failure.path << ": " << failure.reason;

        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(fs::read_symlink(link), linkText);
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(there_ / c.target)));
        EXPECT_EQ(ReadText(there_ / c.target), "new");
        EXPECT_EQ(Entries(), c.entries);
    }
}

TEST_F(AtomicSaveTest, TheNewFileKeepsTheOldPermissionBits) {
    const Umask mask(022);  // would give 0644 to a file made afresh
    for (const mode_t mode : {0600, 0640, 0604, 0660, 0755, 0700}) {
        SCOPED_TRACE(testing::Message() << std::oct << mode);
        const fs::path path = here_ / "PROG.KMZ";
        WriteText(path, "old");
        ASSERT_EQ(chmod(path.c_str(), mode), 0);

        EXPECT_TRUE(SaveFileAtomically(path.string(), std::string_view("new")));

        EXPECT_EQ(ModeOf(path), mode);
        EXPECT_EQ(ReadText(path), "new");
    }
}

TEST_F(AtomicSaveTest, ANewFileGetsTheModeOfAPlainCreate) {
    for (const mode_t mask : {022, 077, 002}) {
        SCOPED_TRACE(testing::Message() << "umask " << std::oct << mask);
        const Umask umaskForThisCase(mask);
        const fs::path path = here_ / "NEW.KMZ";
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
    struct Case {
        const char* name;
        std::function<void(const fs::path& here)> make;
        const char* saved;   // the path saved to, in here
        const char* failed;  // the path the failure names, in here
        const char* reason;
    };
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
        const std::vector<std::string> before = Entries();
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

TEST_F(AtomicSaveTest, ANameOfTheLongestValidLengthCanBeSaved) {
    const long longest = pathconf(here_.c_str(), _PC_NAME_MAX);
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
    const std::vector<uint8_t> bytes = {0, 1, '\r', '\n', 0xFF, 0};
    const fs::path path = here_ / "bytes";
    ASSERT_TRUE(SaveFileAtomically(path.string(), bytes));
    const std::string text = ReadText(path);
    EXPECT_EQ(std::vector<uint8_t>(text.begin(), text.end()), bytes);
}

}  // namespace
