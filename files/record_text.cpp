#include "files/record_text.h"

#include <iconv.h>

#include <cerrno>
#include <cstdio>

namespace {

constexpr char RecordCharset[] = "WINDOWS-1252";
constexpr char PersonCharset[] = "UTF-8";
// Gives every byte the code point of its number: the C1 controls stand for the bytes that
// Windows-1252 leaves undefined.
constexpr char ByteCharset[] = "ISO-8859-1";
constexpr char ReplacementCharacter[] = "\xEF\xBF\xBD";

// One conversion of the system's converter, opened for one text: the texts are short, and a
// converter of its own keeps each call free of shared state.
class Converter {
  public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter() {
        if (Usable()) {
            iconv_close(cd_);
        }
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts input onto the end of output up to the first character it cannot convert, where
    // input then starts; true when all of it was converted.
    bool Convert(std::string_view& input, std::string& output) {
        if (!Usable()) {
            return input.empty();
        }
        while (!input.empty()) {
            char buffer[256];
            char* in = const_cast<char*>(input.data());
            std::size_t inLeft = input.size();
            char* out = buffer;
            std::size_t outLeft = sizeof buffer;
            const std::size_t result = iconv(cd_, &in, &inLeft, &out, &outLeft);
            output.append(buffer, static_cast<std::size_t>(out - buffer));
            input.remove_prefix(input.size() - inLeft);
            if (result == static_cast<std::size_t>(-1) && errno != E2BIG) {
                return false;
            }
        }
        return true;
    }

  private:
    bool Usable() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    iconv_t cd_;
};

bool IsAscii(std::string_view character) {
    return character.size() == 1 && static_cast<unsigned char>(character[0]) < 0x80;
}

bool IsContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// A byte that Windows-1252 gives no character.
bool UndefinedRecordByte(std::string_view byte) {
    std::string ignored;
    return !Converter(PersonCharset, RecordCharset).Convert(byte, ignored);
}

void AppendEscape(std::string& out, unsigned value) {
    char escape[8];
    std::snprintf(escape, sizeof escape, "\\x%02X", value);
    out += escape;
}

}  // namespace

std::string RecordTextToUtf8(std::string_view bytes) {
    Converter text(PersonCharset, RecordCharset);
    Converter undefined(PersonCharset, ByteCharset);
    std::string utf8;
    while (!text.Convert(bytes, utf8)) {
        std::string_view byte = bytes.substr(0, 1);
        if (!undefined.Convert(byte, utf8)) {
            // Only without the system's converters: ASCII still passes.
            utf8 += IsAscii(byte) ? std::string(byte) : ReplacementCharacter;
        }
        bytes.remove_prefix(1);
    }
    return utf8;
}

std::optional<std::string> Utf8ToRecordText(std::string_view utf8) {
    Converter text(RecordCharset, PersonCharset);
    Converter undefined(ByteCharset, PersonCharset);
    std::string bytes;
    while (!text.Convert(utf8, bytes)) {
        const Utf8Character c = FirstUtf8Character(utf8);
        std::string_view character = utf8.substr(0, c.length);
        std::string byte;
        if (IsAscii(character)) {
            bytes += character;  // only without the system's converters
        } else if (c.valid && undefined.Convert(character, byte) && UndefinedRecordByte(byte)) {
            bytes += byte;
        } else {
            return std::nullopt;
        }
        utf8.remove_prefix(c.length);
    }
    return bytes;
}

Utf8Character FirstUtf8Character(std::string_view text) {
    if (text.empty()) {
        return {0, 0, false};
    }
    const auto lead = static_cast<unsigned char>(text[0]);
    const Utf8Character invalid{lead, 1, false};
    if (lead < 0x80) {
        return {lead, 1, true};
    }
    std::size_t length = 0;
    char32_t c = 0;
    // The lowest second byte that makes the sequence neither overlong nor a surrogate, and the
    // highest one that keeps it below U+110000.
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        c = lead & 0x0F;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        c = lead & 0x07;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return invalid;
    }
    if (text.size() < length) {
        return invalid;
    }
    const auto second = static_cast<unsigned char>(text[1]);
    if (second < low || second > high) {
        return invalid;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (!IsContinuation(byte)) {
            return invalid;
        }
        c = (c << 6) | (byte & 0x3F);
    }
    return {c, length, true};
}

bool IsControlCharacter(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

std::string_view FirstCharacters(std::string_view utf8, std::size_t count) {
    std::size_t end = 0;
    for (std::size_t n = 0; n < count && end < utf8.size(); ++n) {
        end += FirstUtf8Character(utf8.substr(end)).length;
    }
    return utf8.substr(0, end);
}

std::string TerminalText(std::string_view text) {
    std::string out;
    while (!text.empty()) {
        const Utf8Character c = FirstUtf8Character(text);
        if (!c.valid) {
            AppendEscape(out, static_cast<unsigned char>(text[0]));
        } else if (IsControlCharacter(c.codePoint)) {
            AppendEscape(out, static_cast<unsigned>(c.codePoint));
        } else if (c.codePoint == '\\') {
            out += "\\\\";
        } else {
            out.append(text.substr(0, c.length));
        }
        text.remove_prefix(c.length);
    }
    return out;
}
