#include "tools/kmrtool/render.h"

#include <QApplication>
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <charconv>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "files/atomic_save.h"
#include "files/program_file.h"
#include "files/record_text.h"
#include "files/settings.h"
#include "model/grid.h"
#include "model/program.h"
#include "platform/test_hooks.h"
#include "platform/window.h"
#include "resources/strings.h"
#include "tools/kmrtool/command_line.h"
#include "tools/kmrtool/load_program.h"
#include "ui/child_windows.h"
#include "ui/drawing_objects.h"
#include "ui/settings_ui.h"
#include "ui/windows.h"

namespace {

constexpr int LargestSide = 8192;

struct RenderArguments {
    std::string file, out;
    std::string size = "1000x600";
    std::string view;  // FIRST,COUNT with first counted from 1; empty: the file's own
    int width = 0, height = 0;
};

int BadRenderArguments(const std::string& reason) {
    return BadArguments("render", reason);
}

// A whole decimal number that fills the text.
std::optional<long> Number(std::string_view text) {
    long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::pair<long, long>> Pair(std::string_view text, char separator) {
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
    args.width = static_cast<int>(size->first);
    args.height = static_cast<int>(size->second);
    return "";
}

// The colours of the settings file, or their defaults when it has none or cannot be used; the
// file is only read.
void MakeTrackBrushes() {
    if (const FileFailure* refusal = SettingsRefusal()) {
        std::fprintf(stderr, "kmrtool render: %s: the settings file is not used (%s)\n",
                     TerminalText(refusal->path).c_str(), refusal->reason.c_str());
    }
    const Colour set = ReadTrackColour(TrackColour::Set);
    const Colour cleared = ReadTrackColour(TrackColour::Cleared);
    SetBrush = CreateSolidBrush(RGB(set.red, set.green, set.blue));
    ClearedBrush = CreateSolidBrush(RGB(cleared.red, cleared.green, cleared.blue));
}

// The picture goes through the editor's atomic save, so a failed render keeps the old picture.
int SavePicture(const QImage& picture, const std::string& out) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (picture.isNull() || !picture.save(&buffer, "PNG")) {
        std::fprintf(stderr, "kmrtool render: %s: the picture cannot be made\n",
                     TerminalText(out).c_str());
        return 1;
    }
    const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(png.constData()),
                                         static_cast<std::size_t>(png.size()));
    if (FileFailure failure; !SaveFileAtomically(out, bytes, &failure)) {
        std::fprintf(stderr, "kmrtool render: %s: the picture cannot be written (%s)\n",
                     TerminalText(failure.path).c_str(), failure.reason.c_str());
        return 1;
    }
    return 0;
}

// The main window's client area made exactly width x height.
void SetClientSize(Window* main, int width, int height) {
    int outerWidth = width, outerHeight = height;
    for (int attempt = 0; attempt < 3; ++attempt) {
        MoveWindow(main, 0, 0, outerWidth, outerHeight, 1);
        QApplication::processEvents();
        Rect client;
        GetClientRect(main, &client);
        if (client.right == width && client.bottom == height) {
            return;
        }
        outerWidth += width - client.right;
        outerHeight += height - client.bottom;
    }
}

int Render(const RenderArguments& args) {
    RegisterWindowClasses();
    CreateSharedDrawingObjects();
    Window* main = CreateMainWindow();
    if (main == nullptr) {
        std::fputs("kmrtool render: the main window cannot be made\n", stderr);
        return 1;
    }
    CreateChildWindows(main);
    MakeTrackBrushes();
    if (std::string line; !LoadProgramForTool(args.file, line)) {
        std::fprintf(stderr, "kmrtool render: %s\n", TerminalText(line).c_str());
        return 1;
    }
    RebuildGridMap();
    if (!args.view.empty()) {
        const long n = Program.PositionCount;
        const auto [first, count] = *Pair(args.view, ',');
        if (first < 1 || first > 2 * n || count < 1 || count > n) {
            return BadRenderArguments("--view wants FIRST from 1 to " + std::to_string(2 * n) +
                                      " and COUNT from 1 to " + std::to_string(n));
        }
        ViewRange = {static_cast<uint16_t>(first - 1), static_cast<uint16_t>(count)};
    }
    ShowWindow(main, SW_SHOWNORMAL);
    SetClientSize(main, args.width, args.height);
    LayoutMainWindow(main);
    QApplication::processEvents();
    return SavePicture(GrabClientArea(main), args.out);
}

// Qt's notes about the offscreen platform are no concern of the user.
void QuietQtMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtCriticalMsg || type == QtFatalMsg) {
        std::fprintf(stderr, "kmrtool render: %s\n", TerminalText(message.toStdString()).c_str());
    }
}

int RenderCommand(RenderArguments& args) {
    if (const std::string reason = TakeSize(args); !reason.empty()) {
        return BadRenderArguments(reason);
    }
    if (!args.view.empty() && !Pair(args.view, ',')) {
        return BadRenderArguments("--view wants FIRST,COUNT");
    }
    // Drawn without a display, whatever the environment names.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(QuietQtMessages);
    int qtArgc = 1;
    char name[] = "kmrtool";
    char* qtArgv[] = {name, nullptr};
    QApplication application(qtArgc, qtArgv);
    const int status = Render(args);
    // Nothing is torn down: the process ends here.
    return status;
}

}  // namespace

void AddRenderCommand(CLI::App& kmrtool, int& status) {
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
