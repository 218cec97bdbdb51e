// Any settings file text and any write: writing one key leaves every other key reading as it
// did, the written key reads the same whatever file it went into, and writing it again changes
// nothing.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "check.h"
#include "files/profile.h"

namespace {

// A value no file can hold (values never carry a line break), to tell a missing key apart.
constexpr std::string_view Missing = "\n";
constexpr std::size_t AnyLength = 1 << 20;

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

bool SameName(std::string_view a, std::string_view b) {
    a = Trim(a);
    b = Trim(b);
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

// Every (section, key) the text seems to hold, found roughly: what matters is that the probes
// include the real ones.
std::vector<std::pair<std::string, std::string>> Probes(std::string_view text) {
    std::vector<std::pair<std::string, std::string>> probes;
    std::string section;
    while (!text.empty()) {
        const std::size_t end = text.find_first_of("\r\n");
        const std::string_view line = Trim(text.substr(0, end));
        text.remove_prefix(end == text.npos ? text.size() : end + 1);
        if (!line.empty() && line.front() == '[') {
            section = std::string(line.substr(1, line.find(']') - 1));
        } else if (const std::size_t equals = line.find('='); equals != line.npos) {
            probes.emplace_back(section, std::string(line.substr(0, equals)));
        }
    }
    return probes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const std::string section = input.ConsumeRandomLengthString(40);
    const std::string key = input.ConsumeRandomLengthString(40);
    const std::string value = input.ConsumeRandomLengthString(40);
    const auto maxChars = input.ConsumeIntegral<uint8_t>();
    const std::string text = input.ConsumeRemainingBytesAsString();

    for (const auto& [probeSection, probeKey] : Probes(text)) {
        FUZZ_CHECK(ProfileValue(text, probeSection, probeKey, "default", maxChars).size() <=
                   maxChars);
    }
    const std::optional<std::string> written = ProfileWithValue(text, section, key, value);
    if (!written) {
        return 0;
    }
    std::vector<std::pair<std::string, std::string>> probes = Probes(text);
    probes.emplace_back(section, key);
    for (const auto& [probeSection, probeKey] : probes) {
        if (SameName(probeSection, section) && SameName(probeKey, key)) {
            continue;
        }
        FUZZ_CHECK(ProfileValue(text, probeSection, probeKey, Missing, AnyLength) ==
                   ProfileValue(*written, probeSection, probeKey, Missing, AnyLength));
    }
    const std::optional<std::string> alone = ProfileWithValue("", section, key, value);
    FUZZ_CHECK(alone.has_value());
    const std::string readBack = ProfileValue(*written, section, key, Missing, AnyLength);
    FUZZ_CHECK(readBack != Missing);
    FUZZ_CHECK(readBack == ProfileValue(*alone, section, key, Missing, AnyLength));
    FUZZ_CHECK(ProfileWithValue(*written, section, key, value) == written);
    return 0;
}
