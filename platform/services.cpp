#include "platform/services.h"

#include <QAbstractButton>
#include <QApplication>
#include <QColorDialog>
#include <QCursor>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <map>

#include "platform/internal.h"
#include "resources/images.h"

struct CursorData {
    int id;
    QCursor shape;
};

namespace {

Cursor Shown = nullptr;
// The tip shown at a refused field. It is a label of its own, not Qt's tooltip: that one hides
// on the first Leave event, and the tip appears under the pointer of the click that was
// refused, so it would vanish at once.
QPointer<QLabel> FieldTip;
constexpr int FieldTipMilliseconds = 10000;

// A click anywhere, or the time, takes the tip away, as a tooltip goes.
class FieldTipCloser : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonPress && FieldTip != nullptr) {
            FieldTip->deleteLater();
        }
        return QObject::eventFilter(watched, event);
    }
};

// Below the field, on the screen (a long tip may reach beyond a small dialog); above the field
// where the screen ends below it. Global coordinates.
QPoint FieldTipPlace(const QWidget* field, QSize size) {
    const QScreen* screen = field->screen();
    const QRect room =
        screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1 << 15, 1 << 15);
    QPoint at = field->mapToGlobal(QPoint(0, field->height() + 1));
    if (at.y() + size.height() > room.bottom() + 1) {
        at.setY(field->mapToGlobal(QPoint(0, 0)).y() - size.height() - 1);
    }
    at.setX(std::max(room.left(), std::min(at.x(), room.right() + 1 - size.width())));
    at.setY(std::max(room.top(), at.y()));
    return at;
}

QMessageBox::Icon BoxIcon(unsigned flags) {
    switch (flags & 0xF0) {
        case MB_ICONSTOP:
            return QMessageBox::Critical;
        case MB_ICONQUESTION:
            return QMessageBox::Question;
        case MB_ICONEXCLAMATION:
            return QMessageBox::Warning;
        case MB_ICONINFORMATION:
            return QMessageBox::Information;
        default:
            return QMessageBox::NoIcon;
    }
}

struct BoxButton {
    QMessageBox::StandardButton button;
    int answer;
};

std::vector<BoxButton> BoxButtons(unsigned flags) {
    switch (flags & 0x0F) {
        case MB_OKCANCEL:
            return {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
        case MB_YESNOCANCEL:
            return {{QMessageBox::Yes, IDYES},
                    {QMessageBox::No, IDNO},
                    {QMessageBox::Cancel, IDCANCEL}};
        case MB_YESNO:
            return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
        default:
            return {{QMessageBox::Ok, IDOK}};
    }
}

// Esc, or closing the box, gives the answer that changes nothing: Cancel, else No (a question
// must never be answered Yes by Esc), else the only button.
const BoxButton& EscapeButton(const std::vector<BoxButton>& buttons) {
    for (int answer : {IDCANCEL, IDNO}) {
        for (const BoxButton& b : buttons) {
            if (b.answer == answer) {
                return b;
            }
        }
    }
    return buttons.front();
}

int ShowMessageBox(Window* owner, const MessageBoxRecord& record) {
    QMessageBox box(BoxIcon(record.flags), QString::fromStdString(record.caption),
                    QString::fromStdString(record.text), QMessageBox::NoButton, OwnerWidget(owner));
    const std::vector<BoxButton> buttons = BoxButtons(record.flags);
    for (const BoxButton& b : buttons) {
        box.addButton(b.button);
    }
    const size_t defaultIndex = (record.flags >> 8) & 0x0F;
    box.setDefaultButton(buttons[std::min(defaultIndex, buttons.size() - 1)].button);
    const BoxButton& escape = EscapeButton(buttons);
    box.setEscapeButton(escape.button);
    box.exec();
    for (const BoxButton& b : buttons) {
        if (box.clickedButton() == box.button(b.button)) {
            return b.answer;
        }
    }
    return escape.answer;
}

// One entry per (description, pattern) pair of the "|"-separated filter. Qt reads the pattern from
// the description's last brackets, so a description that already shows its pattern is taken as
// it is; every list ends with all files, so that a file of another name can be chosen too.
QStringList QtFilters(std::string_view filter) {
    const QStringList parts = FromText(filter).split('|');
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty()) {
            continue;
        }
        const QString patterns = QString(parts[i + 1]).replace(';', ' ').trimmed();
        if (parts[i].trimmed().endsWith("(" + patterns + ")")) {
            filters << parts[i].trimmed();
        } else {
            filters << parts[i].trimmed() + " (" + patterns + ")";
        }
    }
    filters << "All files (*)";
    return filters;
}

Cursor MakeCursor(int id) {
    switch (id) {
        case IDC_ARROW:
            return new CursorData{id, QCursor(Qt::ArrowCursor)};
        case IDC_WAIT:
            return new CursorData{id, QCursor(Qt::WaitCursor)};
        case IDC_CROSS:
            return new CursorData{id, QCursor(Qt::CrossCursor)};
        default:
            break;
    }
    const CursorResource* resource = FindCursor(id);
    if (resource == nullptr ||
        resource->pixels.size() < static_cast<size_t>(resource->width * resource->height)) {
        return nullptr;
    }
    QImage image(reinterpret_cast<const uchar*>(resource->pixels.data()), resource->width,
                 resource->height, resource->width * 4, QImage::Format_ARGB32);
    return new CursorData{
        id, QCursor(QPixmap::fromImage(image.copy()), resource->hotX, resource->hotY)};
}

}  // namespace

QCursor CursorShape(Cursor cursor) {
    return cursor != nullptr ? cursor->shape : QCursor(Qt::ArrowCursor);
}

int MessageBox(Window* owner, std::string_view text, std::string_view caption, unsigned flags) {
    const MessageBoxRecord record{std::string(text), std::string(caption), flags};
    int answer = IDOK;
    if (TakeMessageBoxAnswer(record, &answer)) {
        return answer;
    }
    return ShowMessageBox(owner, record);
}

void MessageBeep(unsigned type) {
    RecordBeep(type);
    QApplication::beep();
}

// The tip belongs to the field (it goes with the dialog) and sits just below it.
void ShowDlgItemTip(Window* dialog, int id, std::string_view text) {
    RecordControlTip(ControlTipRecord{id, std::string(text)});
    Window* control = GetDlgItem(dialog, id);
    QWidget* field = control != nullptr ? control->widget.data() : nullptr;
    if (field == nullptr) {
        return;
    }
    HideFieldTip();
    QWidget* top = field->window();
    // A window of its own over the dialog, so that a long tip is not cut by a small dialog; it
    // belongs to the dialog and goes with it.
    auto* tip = new QLabel(FromText(text), top, Qt::ToolTip | Qt::FramelessWindowHint);
    tip->setObjectName(QStringLiteral("fieldTip"));
    tip->setPalette(QToolTip::palette());
    tip->setFont(QToolTip::font());
    tip->setBackgroundRole(QPalette::ToolTipBase);
    tip->setForegroundRole(QPalette::ToolTipText);
    tip->setAutoFillBackground(true);
    tip->setFrameShape(QFrame::Box);
    tip->setMargin(2);
    tip->adjustSize();
    tip->move(FieldTipPlace(field, tip->size()));
    tip->raise();
    tip->show();
    FieldTip = tip;
    qApp->installEventFilter(new FieldTipCloser(tip));
    QTimer::singleShot(FieldTipMilliseconds, tip, &QObject::deleteLater);
    if (auto* edit = qobject_cast<QLineEdit*>(field)) {
        QObject::connect(edit, &QLineEdit::textEdited, tip, &QObject::deleteLater);
    }
}

QLabel* ShownFieldTip() {
    return FieldTip != nullptr && FieldTip->isVisible() ? FieldTip.data() : nullptr;
}

void HideFieldTip() {
    delete FieldTip.data();
}

// A loaded cursor is shared, as the system's are: the same number gives the same cursor for the
// whole run, so loading one at every paint costs nothing.
Cursor LoadCursor(int id) {
    // Never freed: a cursor may be shown until the very end.
    static auto* const loaded = new std::map<int, Cursor>;
    const auto it = loaded->find(id);
    if (it != loaded->end()) {
        return it->second;
    }
    const Cursor cursor = MakeCursor(id);
    if (cursor != nullptr) {
        (*loaded)[id] = cursor;
    }
    return cursor;
}

Cursor SetCursor(Cursor cursor) {
    const Cursor previous = Shown;
    Shown = cursor;
    if (cursor == nullptr) {
        while (QApplication::overrideCursor() != nullptr) {
            QApplication::restoreOverrideCursor();
        }
    } else if (QApplication::overrideCursor() != nullptr) {
        QApplication::changeOverrideCursor(cursor->shape);
    } else {
        QApplication::setOverrideCursor(cursor->shape);
    }
    return previous;
}

// Shared cursors stay loaded; destroying one only tells whether it could go.
int DestroyCursor(Cursor cursor) {
    return cursor == nullptr || cursor == Shown ? 0 : 1;
}

Cursor ShownCursor() {
    return Shown;
}

int GetOpenFileName(OpenFileName* request) {
    FileDialogRecord record{std::string(request->filter),
                            std::string(request->defaultExtension),
                            std::string(request->title),
                            request->file,
                            request->flags,
                            {}};
    for (const QString& f : QtFilters(request->filter)) {
        record.shownFilters.push_back(f.toStdString());
    }
    std::string path;
    bool ok = false;
    if (TakeFileDialogAnswer(record, &path, &ok)) {
        if (ok) {
            request->file = path;
        }
        return ok ? 1 : 0;
    }
    QFileDialog dialog(OwnerWidget(request->owner), FromText(request->title),
                       FileNameQString(request->file));
    dialog.setNameFilters(QtFilters(request->filter));
    dialog.setDefaultSuffix(FromText(request->defaultExtension));
    const bool saving = (request->flags & OFN_OVERWRITEPROMPT) != 0;
    dialog.setAcceptMode(saving ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(saving || (request->flags & OFN_FILEMUSTEXIST) == 0
                           ? QFileDialog::AnyFile
                           : QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !saving);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return 0;
    }
    request->file = SystemFileName(dialog.selectedFiles().front());
    return 1;
}

int ChooseColor(ChooseColour* request) {
    ColorRef colour = 0;
    bool ok = false;
    if (TakeColourAnswer(*request, &colour, &ok)) {
        if (ok) {
            request->result = colour;
        }
        return ok ? 1 : 0;
    }
    for (int i = 0; i < 16; ++i) {
        QColorDialog::setCustomColor(i, ToQColor(request->customColours[i]));
    }
    const QColor chosen =
        QColorDialog::getColor(ToQColor(request->initial), OwnerWidget(request->owner));
    if (!chosen.isValid()) {
        return 0;
    }
    request->result = FromQColor(chosen);
    return 1;
}

int WinHelp(Window* owner, std::string_view helpFile, unsigned command, unsigned long data) {
    RecordHelpRequest(HelpRequest{std::string(helpFile), command, data});
    switch (command) {
        case HELP_CONTEXT:
            ShowHelp(owner, data, HelpView::Page);
            return 1;
        case HELP_INDEX:
            ShowHelp(owner, 0, HelpView::Page);
            return 1;
        case HELP_PARTIALKEY:
            ShowHelp(owner, 0, HelpView::Index);
            return 1;
        case HELP_QUIT:
            QuitHelp();
            return 1;
        default:
            return 0;
    }
}
