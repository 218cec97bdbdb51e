#include "files/regular_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A read that a signal interrupts once, before the given call; the others take at most a few
// bytes, so that the interruption can also fall between two parts of the file.
int Calls = 0;
int InterruptedCall = 0;
ssize_t InterruptedRead(int fd, void* data, std::size_t size) {
    if (++Calls == InterruptedCall) {
        errno = EINTR;
        return -1;
    }
    return ::read(fd, data, std::min<std::size_t>(size, 3));
}

class RegularFileTest : public testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/kmr-regular-XXXXXX";
        folder_ = mkdtemp(pattern);
    }
    void TearDown() override {
        RegularFileRead = ::read;
        fs::remove_all(folder_);
    }

    // A file of the given size whose bytes tell their offset.
    std::string FileOf(std::size_t size) {
        const std::string path = folder_ + "/file";
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        for (std::size_t i = 0; i < size; ++i) {
            out.put(static_cast<char>(i * 7 % 251));
        }
        return path;
    }

  private:
    std::string folder_;
};

// Whatever the limit, the bytes read are the file's first ones, and a small file costs little
// more than it holds even under a limit of many megabytes.
TEST_F(RegularFileTest, ReadsUpToTheLimitWithABufferOfTheFilesSize) {
    struct Case {
        std::size_t size, limit, read;
    };
    const Case cases[] = {
        {0, 64u << 20, 0},
        {390, 64u << 20, 390},
        {390, 390, 390},
        {390, 389, 389},
        {390, 0, 0},
        {5000, 4096, 4096},
        {100000, 1u << 20, 100000},
        {100000, 65537, 65537},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << " bytes, limit " << c.limit);
        const std::string path = FileOf(c.size);
        std::vector<uint8_t> bytes{1, 2, 3};
        std::uintmax_t size = 0;
        ASSERT_EQ(ReadRegularFile(path, c.limit, bytes, &size), 0);
        EXPECT_EQ(size, c.size);
        ASSERT_EQ(bytes.size(), c.read);
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            ASSERT_EQ(bytes[i], static_cast<uint8_t>(i * 7 % 251)) << i;
        }
        EXPECT_LE(bytes.capacity(), std::max<std::size_t>(c.read + 1, 4096));
    }
}

// Files of the system's own (under /proc) are regular files of size 0 that hold text: the buffer
// grows as they are read, to their end.
TEST_F(RegularFileTest, AFileThatTellsNoSizeIsReadToItsEnd) {
    const std::string path = "/proc/self/smaps";
    if (!fs::exists(path) || fs::file_size(path) != 0) {
        GTEST_SKIP() << "no " << path << " of size 0 here";
    }
    std::vector<uint8_t> bytes;
    std::uintmax_t size = 1;
    ASSERT_EQ(ReadRegularFile(path, 64u << 20, bytes, &size), 0);
    EXPECT_EQ(size, 0u);
    if (bytes.size() <= 3 * 4096) {
        GTEST_SKIP() << "too few mappings to need the buffer to grow twice";
    }
    EXPECT_EQ(bytes.back(), '\n');
    EXPECT_NE(std::string(bytes.end() - 200, bytes.end()).find("VmFlags"), std::string::npos);
}

TEST_F(RegularFileTest, AnInterruptedReadIsRepeated) {
    const std::string path = FileOf(23);
    for (const int interrupted : {1, 3}) {
        SCOPED_TRACE(testing::Message() << "interrupted at call " << interrupted);
        Calls = 0;
        InterruptedCall = interrupted;
        RegularFileRead = InterruptedRead;
        std::vector<uint8_t> bytes;
        std::uintmax_t size = 0;
        EXPECT_EQ(ReadRegularFile(path, 1000, bytes, &size), 0);
        EXPECT_EQ(size, 23u);
        ASSERT_EQ(bytes.size(), 23u);
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            EXPECT_EQ(bytes[i], static_cast<uint8_t>(i * 7 % 251)) << i;
        }
        EXPECT_GT(Calls, interrupted);
    }
}

}  // namespace
