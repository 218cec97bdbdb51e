#include "tools/kmrtool/report.h"

#include <sys/stat.h>
#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "files/record_text.h"
#include "model/areas.h"
#include "model/grid.h"
#include "model/program.h"
#include "tools/kmrtool/describe.h"
#include "tools/kmrtool/editor_picture.h"
#include "ui/layout.h"
#include "ui/status_fields.h"

#ifndef KMR_TOOL_VERSION
#define KMR_TOOL_VERSION "unknown"
#endif

namespace {

struct ReportArguments {
    std::string file, out;
};

// The page in the writer's units: dots of 1/300 inch on an A4 sheet.
constexpr int Dpi = 300;
constexpr double Mm(double mm) {
    return mm * Dpi / 25.4;
}
constexpr double PageWidth = Mm(210), PageHeight = Mm(297);
constexpr double Left = Mm(18), Right = PageWidth - Mm(15), Top = Mm(15);
constexpr double Bottom = PageHeight - Mm(22), FooterTop = PageHeight - Mm(18);
constexpr double Width = Right - Left;
constexpr double RowHeight = Mm(4.6), HeadingHeight = Mm(8), Gap = Mm(4);
// A track's heading, its column titles and one row: a table never starts with less.
constexpr double TableStart = HeadingHeight + 2 * RowHeight;

// The editor draws the diagram in a window of this client size at three times its pixels, so
// that the picture has 300 dots per inch over the width of the page and the ruler's numbers are
// as large as the table's small print.
constexpr int DiagramScale = 3;
constexpr int WindowWidth = 709, WindowHeight = 420;

// The columns of an area table, in millimetres from the left of its group; two groups side by
// side on a page.
struct Column {
    double left, right;
    const char* title;
};
constexpr Column AreaColumns[] = {
    {0, 12, "Area"}, {12, 28, "First"}, {28, 44, "Last"}, {44, 62, "From"}, {62, 80, "To"}};
constexpr double GroupWidth = Mm(82), GroupOffset = Mm(96);
// Tables this short stay in one column.
constexpr std::size_t OneColumnRows = 6;

struct ReportContent {
    QString title, path, modified, footer, made;
    QImage diagram;
    std::vector<std::vector<ActiveArea>> areas;  // of tracks 1 to TrackCount
};

QFont ReportFont(double points, QFont::Weight weight = QFont::Normal) {
    QFont font("DejaVu Sans");
    font.setPointSizeF(points);
    font.setWeight(weight);
    // Without shaping "fi" stays two letters instead of a ligature, which a search for the
    // plain letters would miss.
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

// Text as the page and the document's title show it: control characters, which print as
// nothing, as U+FFFD.
QString PrintedText(QString text) {
    for (QChar& c : text) {
        if (c.category() == QChar::Other_Control) {
            c = QChar(0xFFFD);
        }
    }
    return text;
}

QString PrintedText(const std::string& utf8) {
    return PrintedText(QString::fromStdString(utf8));
}

// Formatted as kmrtool areas prints it (Qt's own formatting rounds halves differently).
QString Angle(unsigned index) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f\u00B0", EdgeAngle(index));
    return QString::fromUtf8(text);
}

std::string LocalTime(std::time_t time) {
    std::tm parts{};
    char text[32] = "";
    if (localtime_r(&time, &parts) != nullptr) {
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
    }
    return text;
}

std::string ModificationTime(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? LocalTime(info.st_mtime) : "unknown";
}

// The pages as the report is laid out on them. Without a painter they are only counted, so that
// the pass that draws can give every page the count.
class Pages {
  public:
    // The writer gives the measures of the text in both passes.
    Pages(QPdfWriter* writer, QPainter* painter, int count, const ReportContent& content)
        : writer_(writer), painter_(painter), count_(count), content_(content) {
        Footer();
    }

    int Count() const { return page_; }
    double y = Top;

    void Need(double height) {
        if (y + height > Bottom) {
            Next();
        }
    }

    void Next() {
        if (painter_ != nullptr) {
            writer_->newPage();
        }
        ++page_;
        y = Top;
        Footer();
    }

    void Text(double x, double width, double height, const QString& text, const QFont& font,
              int flags = Qt::AlignLeft, QColor colour = Qt::black) {
        if (painter_ != nullptr) {
            painter_->setFont(font);
            painter_->setPen(colour);
            painter_->drawText(QRectF(x, y, width, height), flags | Qt::AlignVCenter, text);
        }
    }

    // The height text takes in width when it is wrapped, anywhere if need be (a path has no
    // blanks), and never less than one line of height.
    double WrappedHeight(double width, double height, const QString& text, const QFont& font) {
        const QFontMetricsF metrics(font, writer_);
        const QRectF box = metrics.boundingRect(QRectF(0, 0, width, PageHeight),
                                                Qt::AlignLeft | Qt::TextWrapAnywhere, text);
        return std::max(height, box.height());
    }

    // Text wrapped into width; the height it took.
    double Wrapped(double x, double width, double height, const QString& text, const QFont& font) {
        const double taken = WrappedHeight(width, height, text, font);
        Text(x, width, taken, text, font, Qt::AlignLeft | Qt::TextWrapAnywhere);
        return taken;
    }

    // Text cut in its middle to fit width.
    QString Elided(const QString& text, const QFont& font, double width) const {
        return QFontMetricsF(font, writer_).elidedText(text, Qt::ElideMiddle, width);
    }

    double TextWidth(const QString& text, const QFont& font) const {
        return QFontMetricsF(font, writer_).horizontalAdvance(text);
    }

    void Rule(double thickness = Mm(0.2)) { Line(Left, Right, y, thickness); }

    void Line(double from, double to, double at, double thickness = Mm(0.15)) {
        if (painter_ != nullptr) {
            painter_->setPen(QPen(Qt::black, thickness));
            painter_->drawLine(QPointF(from, at), QPointF(to, at));
        }
    }

    void Picture(const QImage& image, double height) {
        if (painter_ != nullptr) {
            painter_->drawImage(QRectF(Left, y, Width, height), image);
        }
    }

  private:
    // The page number keeps its place: a long name gives way in its middle.
    void Footer() {
        const double top = y;
        y = FooterTop;
        Rule(Mm(0.15));
        y += Mm(1);
        const QFont font = ReportFont(8);
        const QString number = QString("Page %1 of %2").arg(page_).arg(count_);
        const double room = Width - TextWidth(number, font) - Mm(6);
        Text(Left, room, RowHeight, Elided(content_.footer, font, room), font);
        Text(Left, Width, RowHeight, number, font, Qt::AlignRight);
        y = top;
    }

    QPdfWriter* writer_;
    QPainter* painter_;
    int page_ = 1;
    int count_;
    const ReportContent& content_;
};

void TitleBlock(Pages& pages, const ReportContent& content) {
    pages.y += pages.Wrapped(Left, Width, Mm(10), content.title, ReportFont(17, QFont::Bold));
    pages.Text(Left, Width, RowHeight, content.made, ReportFont(8), Qt::AlignLeft, Qt::darkGray);
    pages.y += RowHeight + Mm(1);
    pages.Rule(Mm(0.4));
    pages.y += Gap;
}

// A heading stays on the page of what follows it: at least keep high.
void Heading(Pages& pages, const QString& text, double keep = RowHeight) {
    pages.Need(HeadingHeight + keep);
    pages.Text(Left, Width, HeadingHeight, text, ReportFont(11, QFont::Bold));
    pages.y += HeadingHeight;
}

// A long value wraps onto more lines.
void FieldRow(Pages& pages, const QString& name, const QString& value) {
    const QFont plain = ReportFont(9);
    pages.Need(pages.WrappedHeight(Width - Mm(50), RowHeight, value, plain));
    pages.Text(Left, Mm(48), RowHeight, name, ReportFont(9, QFont::Bold));
    pages.y += pages.Wrapped(Left + Mm(50), Width - Mm(50), RowHeight, value, plain);
}

// Lines to sign on when the report is filed.
void SignOff(Pages& pages) {
    constexpr double Height = Mm(8);
    Heading(pages, "Checked", 3 * Height);
    for (const char* name : {"Machine", "Checked by", "Date"}) {
        pages.Text(Left, Mm(48), Height, name, ReportFont(9, QFont::Bold));
        pages.Line(Left + Mm(50), Left + Mm(130), pages.y + Height - Mm(1.5));
        pages.y += Height;
    }
    pages.y += Gap;
}

QString GridText() {
    char text[96];
    std::snprintf(text, sizeof text, "%u %s per revolution (%.2f positions per step), %s",
                  Program.GridSize, Program.GridSize == 1 ? "step" : "steps",
                  static_cast<double>(GridRatio),
                  Program.ShowGrid != 0 ? "grid lines shown" : "grid lines hidden");
    return QString::fromUtf8(text);
}

void HeaderFields(Pages& pages, const ReportContent& content) {
    Heading(pages, "Program");
    FieldRow(pages, "File", content.path);
    FieldRow(pages, "Modified", content.modified);
    FieldRow(pages, "Positions per revolution", QString::number(Program.PositionCount));
    FieldRow(pages, "Tracks", QString::number(Program.TrackCount));
    FieldRow(pages, "Zero point", QString::fromStdString(ZeroPointText()));
    FieldRow(pages, "Code rise", QString::fromStdString(CodeRiseText()));
    FieldRow(pages, "Grid", GridText());
    pages.y += Gap;
}

QString AreaCount(std::size_t count) {
    return count == 1 ? QString("1 area") : QString("%1 areas").arg(count);
}

// What the table's row of a cam across the end of the revolution stands for.
QString AcrossTheEnd(std::size_t number, const ActiveArea& cam) {
    return QString("Area %1 runs across the end of the revolution: %2 to %3 and 1 to %4.")
        .arg(number)
        .arg(cam.first)
        .arg(Program.PositionCount)
        .arg(cam.last);
}

void Descriptions(Pages& pages, const ReportContent& content) {
    Heading(pages, "Track descriptions");
    const QFont bold = ReportFont(9, QFont::Bold), plain = ReportFont(9);
    pages.Text(Left, Mm(14), RowHeight, "Track", bold, Qt::AlignRight);
    pages.Text(Left + Mm(20), Mm(100), RowHeight, "Description", bold);
    pages.Text(Left + Mm(120), Mm(30), RowHeight, "Active areas", bold, Qt::AlignRight);
    pages.y += RowHeight;
    for (std::size_t k = 0; k < content.areas.size(); ++k) {
        pages.Need(RowHeight);
        pages.Text(Left, Mm(14), RowHeight, QString::number(k + 1), plain, Qt::AlignRight);
        pages.Text(Left + Mm(20), Mm(100), RowHeight,
                   PrintedText(SlotTextToUtf8(Program.TrackDescription[k])), plain);
        pages.Text(Left + Mm(120), Mm(30), RowHeight, QString::number(content.areas[k].size()),
                   plain, Qt::AlignRight);
        pages.y += RowHeight;
    }
    pages.y += Gap;
}

void Diagram(Pages& pages, const ReportContent& content) {
    const double height = Width * content.diagram.height() / std::max(content.diagram.width(), 1);
    pages.Need(HeadingHeight + height);
    pages.Text(Left, Width, HeadingHeight,
               QString("Track diagram, positions 1 to %1").arg(Program.PositionCount),
               ReportFont(11, QFont::Bold));
    pages.y += HeadingHeight;
    pages.Picture(content.diagram, height);
    pages.y += height + Gap;
}

void ColumnTitles(Pages& pages, double left) {
    const QFont bold = ReportFont(9, QFont::Bold);
    for (const Column& column : AreaColumns) {
        pages.Text(left + Mm(column.left), Mm(column.right - column.left), RowHeight, column.title,
                   bold, Qt::AlignRight);
    }
    pages.Line(left, left + GroupWidth, pages.y + RowHeight);
}

void AreaRow(Pages& pages, double left, std::size_t number, const ActiveArea& area) {
    const QString cells[] = {QString::number(number), QString::number(area.first),
                             QString::number(area.last), Angle(area.first - 1u), Angle(area.last)};
    const QFont plain = ReportFont(9);
    for (std::size_t c = 0; c < std::size(AreaColumns); ++c) {
        const Column& column = AreaColumns[c];
        pages.Text(left + Mm(column.left), Mm(column.right - column.left), RowHeight, cells[c],
                   plain, Qt::AlignRight);
    }
}

// The rows from done on that fit below the column titles, in one or two columns.
void AreaChunk(Pages& pages, const std::vector<ActiveArea>& areas, std::size_t done,
               std::size_t chunk, std::size_t perColumn) {
    ColumnTitles(pages, Left);
    if (chunk > perColumn) {
        ColumnTitles(pages, Left + GroupOffset);
    }
    const double top = pages.y + RowHeight;
    for (std::size_t i = 0; i < chunk; ++i) {
        pages.y = top + static_cast<double>(i % perColumn) * RowHeight;
        AreaRow(pages, Left + static_cast<double>(i / perColumn) * GroupOffset, done + i + 1,
                areas[done + i]);
    }
    pages.y = top + static_cast<double>(perColumn) * RowHeight;
}

// A track's table; one that does not fit continues on the next page under its heading again.
void AreaTable(Pages& pages, unsigned track, const std::vector<ActiveArea>& areas) {
    const QString description = PrintedText(SlotTextToUtf8(Program.TrackDescription[track - 1]));
    const QString title = QString("Track %1").arg(track);
    std::size_t done = 0;
    do {
        pages.Need(TableStart);
        const QString heading =
            done == 0 ? title + "   " + description + "   (" + AreaCount(areas.size()) + ")"
                      : title + " (continued)";
        pages.Text(Left, Width, HeadingHeight, heading, ReportFont(10, QFont::Bold));
        pages.y += HeadingHeight;
        if (areas.empty()) {
            pages.Text(Left, Width, RowHeight, "No active areas.", ReportFont(9), Qt::AlignLeft,
                       Qt::darkGray);
            pages.y += RowHeight;
            break;
        }
        const auto free = static_cast<std::size_t>((Bottom - pages.y) / RowHeight) - 1;
        const std::size_t chunk = std::min(areas.size() - done, 2 * free);
        const std::size_t perColumn = chunk <= OneColumnRows ? chunk : (chunk + 1) / 2;
        AreaChunk(pages, areas, done, chunk, perColumn);
        done += chunk;
        if (done < areas.size()) {
            pages.Next();
        }
    } while (done < areas.size());
    for (std::size_t i = 0; i < areas.size(); ++i) {
        if (areas[i].first > areas[i].last) {
            pages.Need(RowHeight);
            pages.Text(Left, Width, RowHeight, AcrossTheEnd(i + 1, areas[i]), ReportFont(9),
                       Qt::AlignLeft, Qt::darkGray);
            pages.y += RowHeight;
        }
    }
    pages.y += Gap;
}

void LayOut(Pages& pages, const ReportContent& content) {
    TitleBlock(pages, content);
    HeaderFields(pages, content);
    SignOff(pages);
    Descriptions(pages, content);
    Diagram(pages, content);
    Heading(pages, "Active areas (positions counted from 1, edges in degrees)", TableStart);
    for (std::size_t k = 0; k < content.areas.size(); ++k) {
        AreaTable(pages, static_cast<unsigned>(k + 1), content.areas[k]);
    }
}

// The pages are laid out twice: once to count them, once to draw them.
bool WritePdf(const ReportContent& content, QByteArray& pdf) {
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageOrientation(QPageLayout::Portrait);
    writer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    writer.setResolution(Dpi);
    writer.setTitle(content.title);
    writer.setCreator("kmrtool " KMR_TOOL_VERSION);
    Pages counted(&writer, nullptr, 0, content);
    LayOut(counted, content);
    QPainter painter;
    if (content.diagram.isNull() || !painter.begin(&writer)) {
        return false;
    }
    Pages pages(&writer, &painter, counted.Count(), content);
    LayOut(pages, content);
    return painter.end();
}

// The button bar with the track labels and the diagram, without the status panel above and the
// info line below.
QImage DiagramPicture(OffscreenEditor& editor) {
    const QImage window =
        editor.DrawMainWindow(WindowWidth, WindowHeight, {0, Program.PositionCount});
    const MainLayout layout = ComputeMainLayout(WindowWidth, WindowHeight, Program.TrackCount);
    const int scale = window.width() / WindowWidth;
    return window.copy(0, layout.diagram.y * scale, window.width(), layout.diagram.height * scale);
}

ReportContent Content(const ReportArguments& args, OffscreenEditor& editor) {
    ReportContent content;
    const QString path = QFile::decodeName(args.file.c_str());
    const QString name = QFile::decodeName(std::filesystem::path(args.file).filename().c_str());
    content.title = PrintedText("Cam program " + name);
    content.path = PrintedText(path);
    content.modified = QString::fromStdString(ModificationTime(args.file));
    content.footer = PrintedText(name + ", modified " + content.modified);
    content.made = QString::fromStdString("Report of kmrtool " KMR_TOOL_VERSION ", made " +
                                          LocalTime(std::time(nullptr)));
    content.diagram = DiagramPicture(editor);
    for (unsigned n = 1; n <= std::min<unsigned>(Program.TrackCount, MaxTracks); ++n) {
        content.areas.push_back(ListCams(n));
    }
    return content;
}

int Report(const ReportArguments& args) {
    if (IsSameFile(args.file, args.out)) {
        return BadArguments("report", "-o names the program file itself");
    }
    OffscreenEditor editor("report", DiagramScale);
    if (const int status = editor.Start(args.file); status != 0) {
        return status;
    }
    QByteArray pdf;
    if (!WritePdf(Content(args, editor), pdf)) {
        std::fprintf(stderr, "kmrtool report: %s: the report cannot be made\n",
                     TerminalText(args.out).c_str());
        return 1;
    }
    return SaveOutputFile(pdf, args.out, "report");
}

}  // namespace

void AddReportCommand(CLI::App& kmrtool, int& status) {
    const auto args = std::make_shared<ReportArguments>();
    CLI::App* command = kmrtool.add_subcommand(
        "report", "A printable report of the program: its fields, diagram and areas, as a PDF.");
    command->add_option("FILE", args->file, "The program file")->required();
    command->add_option("-o", args->out, "The report to write (PDF, A4)")->required();
    command->callback([args, &status] { status = Report(*args); });
}
