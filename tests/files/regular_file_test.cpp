#include "files/regular_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "tests/support/scratch_folder.h"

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
    void SetUp() override { folder_ = MakeScratchFolder("kmr-regular-file"); }
    void TearDown() override {
        RegularFileRead = ::read;
        std::error_code error;
        fs::remove_all(folder_, error);
    }

    fs::path folder_;
};

TEST_F(RegularFileTest, AnInterruptedReadIsRepeated) {
    const fs::path path = folder_ / "PROG.KMZ";
    const std::string text = "a program of some bytes";
    std::ofstream(path, std::ios::binary) << text;
    for (const int interrupted : {1, 3}) {
        SCOPED_TRACE(testing::Message() << "interrupted at call " << interrupted);
        Calls = 0;
        InterruptedCall = interrupted;
        RegularFileRead = InterruptedRead;
        std::vector<uint8_t> bytes;
        std::uintmax_t size = 0;
        EXPECT_EQ(ReadRegularFile(path.string(), 1000, bytes, &size), 0);
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), text);
        EXPECT_EQ(size, text.size());
        EXPECT_GT(Calls, interrupted);
    }
}

}  // namespace
