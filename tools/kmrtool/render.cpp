/*
 * Draws the editor's main window for a program file without a display and saves it as a PNG.
 * RenderCommand checks what can be judged from the arguments alone, then Render loads the file
 * into an offscreen editor, checks the view against the loaded program, draws, and hands the
 * encoded picture to the save. Each step returns an exit status, and the first failure ends the
 * command.
 */
#include "tools/kmrtool/render.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <charconv>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "files/record_text.h"
#include "model/program.h"
#include "tools/kmrtool/command_line.h"
#include "tools/kmrtool/editor_picture.h"

namespace {

constexpr int LargestSide = 8192;

struct RenderArguments {
    std::string file, out;
    std::string size = "1000x600";
    std::string view;  // FIRST,COUNT with first counted from 1; empty: the file's own
    // Filled from size by TakeSize; zero until then.
    int width = 0, height = 0;
};

int BadRenderArguments(const std::string& reason) {
    return BadArguments("render", reason);
}

// A whole decimal number that fills the text.
std::optional<long> Number(std::string_view text) {
    long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Refuses trailing characters, as in "12x", and values too large for long. A minus sign is
    // accepted, so the callers check the range.
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::pair<long, long>> Pair(std::string_view text, char separator) {
    // Splits at the first separator. In "1x2x3" the second part is "2x3", which Number refuses; an
    // empty part fails the same way.
    const std::size_t at = text.find(separator);
    if (at == std::string_view::npos) {
        return std::nullopt;
    }
    const std::optional<long> a = Number(text.substr(0, at));
    const std::optional<long> b = Number(text.substr(at + 1));
    if (!a || !b) {
        return std::nullopt;
    }
    return std::make_pair(*a, *b);
}

// Empty reason: the size is good.
std::string TakeSize(RenderArguments& args) {
    const auto size = Pair(args.size, 'x');
    if (!size || size->first < 1 || size->second < 1 || size->first > LargestSide ||
        size->second > LargestSide) {
        return "--size wants WxH, each 1 to " + std::to_string(LargestSide);
    }
    // The limits were checked on the long values, so these casts lose nothing.
    args.width = static_cast<int>(size->first);
    args.height = static_cast<int>(size->second);
    return "";
}

// The picture goes through the editor's atomic save, so a failed render keeps the old picture.
int SavePicture(const QImage& picture, const std::string& out) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // Encodes into memory first, so the output file is not touched unless a complete PNG exists.
    if (picture.isNull() || !picture.save(&buffer, "PNG")) {
        std::fprintf(stderr, "kmrtool render: %s: the picture cannot be made\n",
                     TerminalText(out).c_str());
        return 1;
    }
    return SaveOutputFile(png, out, "picture");
}

int Render(const RenderArguments& args) {
    OffscreenEditor editor("render", 1);
    if (const int status = editor.Start(args.file); status != 0) {
        return status;
    }
    // Read after Start, because the default view is the one that came with the loaded file.
    ViewRangeValue view = ViewRange;
    if (!args.view.empty()) {
        const long n = Program.PositionCount;
        // Dereferenced without a test: RenderCommand has already refused a view that does not
        // split into two numbers.
        const auto [first, count] = *Pair(args.view, ',');
        // FIRST may reach into a second revolution. With 360 positions it runs from 1 to 720 and
        // COUNT from 1 to 360; "361,90" becomes the range {360, 90}, as the editor counts from 0.
        if (first < 1 || first > 2 * n || count < 1 || count > n) {
            return BadRenderArguments("--view wants FIRST from 1 to " + std::to_string(2 * n) +
                                      " and COUNT from 1 to " + std::to_string(n));
        }
        view = {static_cast<uint16_t>(first - 1), static_cast<uint16_t>(count)};
    }
    return SavePicture(editor.DrawMainWindow(args.width, args.height, view), args.out);
}

int RenderCommand(RenderArguments& args) {
    // Comes before everything else, since saving the picture there would replace the program.
    if (IsSameFile(args.file, args.out)) {
        return BadRenderArguments("-o names the program file itself");
    }
    if (const std::string reason = TakeSize(args); !reason.empty()) {
        return BadRenderArguments(reason);
    }
    // Only the form can be checked here; the limits depend on the program's position count, known
    // after loading.
    if (!args.view.empty() && !Pair(args.view, ',')) {
        return BadRenderArguments("--view wants FIRST,COUNT");
    }
    return Render(args);
}

}  // namespace

void AddRenderCommand(CLI::App& kmrtool, int& status) {
    // Shared with the callback, because parsing fills the fields after this function has returned.
    const auto args = std::make_shared<RenderArguments>();
    CLI::App* command = kmrtool.add_subcommand(
        "render", "The editor's main window with the program, as a PNG picture.");
    command->add_option("FILE", args->file, "The program file")->required();
    command->add_option("-o", args->out, "The picture to write (PNG)")->required();
    command->add_option("--size", args->size, "The window's client area, WxH")
        ->capture_default_str();
    command->add_option("--view", args->view,
                        "The viewing range: FIRST (from 1),COUNT; default: the file's");
    command->callback([args, &status] { status = RenderCommand(*args); });
}
