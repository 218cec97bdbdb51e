// The help window: one window for the whole run, with the pages of the help source, a Back and a
// Contents button, the keyword index to choose from and a Close button (Esc and Ctrl+W too). It
// stays usable while a modal dialog is open, so that a dialog's Help button shows something one
// can read and scroll beside it, at that dialog's own section of the page.

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QSplitter>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <vector>

#include "platform/internal.h"

namespace {

// Pages by context number travel as "help:N"; the links inside them name their own targets.
constexpr char ContextScheme[] = "help";
constexpr int Gap = 8;
constexpr int NarrowestUsefulWidth = 320;

HelpPageSource PageSource = nullptr;
HelpKeywordSource KeywordSource = nullptr;
std::vector<HelpKeyword> Keywords;
bool KeywordsTaken = true;

// Made and sorted when the index first shows them rather than at start-up, which seldom opens it.
const std::vector<HelpKeyword>& SortedKeywords() {
    if (!KeywordsTaken) {
        Keywords = KeywordSource != nullptr ? KeywordSource() : std::vector<HelpKeyword>();
        std::stable_sort(Keywords.begin(), Keywords.end(), [](const auto& a, const auto& b) {
            return QString::fromStdString(a.keyword).compare(QString::fromStdString(b.keyword),
                                                             Qt::CaseInsensitive) < 0;
        });
        KeywordsTaken = true;
    }
    return Keywords;
}

// section: an anchor of the page, empty for its top.
QUrl ContextUrl(unsigned long context, const QString& section = QString()) {
    QUrl url;
    url.setScheme(ContextScheme);
    url.setPath(QString::number(context));
    if (!section.isEmpty()) {
        url.setFragment(section);
    }
    return url;
}

class HelpBrowser : public QTextBrowser {
  public:
    explicit HelpBrowser(QWidget* parent) : QTextBrowser(parent) {}

  protected:
    QVariant loadResource(int type, const QUrl& url) override {
        if (url.scheme() != ContextScheme) {
            return QTextBrowser::loadResource(type, url);
        }
        bool ok = false;
        const unsigned long context = url.path().toULong(&ok);
        const std::string html = ok && PageSource != nullptr ? PageSource(context) : std::string();
        if (html.empty()) {
            return QString("<p>No help for topic %1.</p>").arg(url.path().toHtmlEscaped());
        }
        return QString::fromStdString(html);
    }
};

class HelpWindow : public QWidget {
  public:
    HelpWindow() : QWidget(nullptr, Qt::Window) {
        setObjectName("help");
        setWindowTitle("Help");
        auto* buttons = new QHBoxLayout;
        contents_ = AddButton(buttons, "contents", "&Contents");
        search_ = AddButton(buttons, "search", "&Search");
        back_ = AddButton(buttons, "back", "&Back");
        buttons->addStretch();
        QPushButton* close = AddButton(buttons, "close", "Close");
        back_->setEnabled(false);

        index_ = new QWidget(this);
        auto* indexLayout = new QVBoxLayout(index_);
        indexLayout->setContentsMargins(0, 0, 0, 0);
        auto* prompt = new QLabel("Type a word or choose one:", index_);
        keyword_ = new QLineEdit(index_);
        keyword_->setObjectName("keyword");
        list_ = new QListWidget(index_);
        list_->setObjectName("keywords");
        prompt->setBuddy(keyword_);
        indexLayout->addWidget(prompt);
        indexLayout->addWidget(keyword_);
        indexLayout->addWidget(list_);
        keyword_->installEventFilter(this);

        browser_ = new HelpBrowser(this);
        browser_->setObjectName("page");
        auto* splitter = new QSplitter(this);
        splitter->addWidget(index_);
        splitter->addWidget(browser_);
        splitter->setStretchFactor(1, 1);
        splitter->setSizes({200, 400});
        index_->hide();

        auto* layout = new QVBoxLayout(this);
        layout->addLayout(buttons);
        layout->addWidget(splitter);
        resize(600, 450);

        connect(close, &QPushButton::clicked, this, &QWidget::close);
        for (const QKeySequence& keys :
             {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
            connect(new QShortcut(keys, this), &QShortcut::activated, this, &QWidget::close);
        }
        connect(contents_, &QPushButton::clicked, [this] { ShowPage(ContextUrl(0)); });
        connect(search_, &QPushButton::clicked, [this] { ShowIndex(); });
        connect(back_, &QPushButton::clicked, browser_, &QTextBrowser::backward);
        connect(browser_, &QTextBrowser::backwardAvailable, back_, &QPushButton::setEnabled);
        connect(keyword_, &QLineEdit::textEdited, [this](const QString& text) { Filter(text); });
        connect(keyword_, &QLineEdit::returnPressed, [this] { ShowChosen(list_->currentItem()); });
        connect(list_, &QListWidget::itemActivated, [this](QListWidgetItem* i) { ShowChosen(i); });
        connect(list_, &QListWidget::itemClicked, [this](QListWidgetItem* i) { ShowChosen(i); });
    }

    void ShowPage(const QUrl& url) {
        if (browser_->source() == url) {
            browser_->reload();
        } else {
            browser_->setSource(url);
        }
    }

    void ShowIndex() {
        FillIndex();
        index_->show();
        keyword_->clear();
        Filter(QString());
        keyword_->setFocus();
    }

    std::string PlainText() const { return browser_->toPlainText().toStdString(); }

    bool HasPage() const { return !browser_->source().isEmpty(); }

  protected:
    // The window the help was asked from gets the keys back, as the dialog a Help button is in.
    void closeEvent(QCloseEvent* event) override {
        QWidget::closeEvent(event);
        QWindow* from = windowHandle() != nullptr ? windowHandle()->transientParent() : nullptr;
        if (from != nullptr && from->isVisible()) {
            from->requestActivate();
        }
    }

    // Up and Down in the word field walk the list, as in any searchable index.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == keyword_ && event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Up || key == Qt::Key_Down) {
                MoveCurrent(key == Qt::Key_Down ? 1 : -1);
                return true;
            }
        }
        return QWidget::eventFilter(watched, event);
    }

  private:
    QPushButton* AddButton(QHBoxLayout* row, const char* name, const char* text) {
        auto* button = new QPushButton(text, this);
        button->setObjectName(name);
        button->setAutoDefault(false);
        row->addWidget(button);
        return button;
    }

    void FillIndex() {
        const std::vector<HelpKeyword>& keywords = SortedKeywords();
        if (list_->count() == static_cast<int>(keywords.size())) {
            return;
        }
        list_->clear();
        for (const HelpKeyword& k : keywords) {
            auto* item = new QListWidgetItem(QString::fromStdString(k.keyword), list_);
            item->setData(Qt::UserRole, QString::fromStdString(k.page));
            item->setToolTip(QString::fromStdString(k.title));
        }
    }

    // Keeps the words that begin with the text typed so far, the first of them chosen.
    void Filter(const QString& text) {
        QListWidgetItem* first = nullptr;
        for (int i = 0; i < list_->count(); ++i) {
            QListWidgetItem* item = list_->item(i);
            const bool match = item->text().startsWith(text.trimmed(), Qt::CaseInsensitive);
            item->setHidden(!match);
            if (match && first == nullptr) {
                first = item;
            }
        }
        list_->setCurrentItem(first);
    }

    void MoveCurrent(int step) {
        int row = list_->currentRow();
        for (int i = row + step; i >= 0 && i < list_->count(); i += step) {
            if (!list_->item(i)->isHidden()) {
                list_->setCurrentRow(i);
                return;
            }
        }
    }

    void ShowChosen(QListWidgetItem* item) {
        if (item != nullptr && !item->isHidden()) {
            ShowPage(QUrl(item->data(Qt::UserRole).toString()));
        }
    }

    QPushButton* contents_;
    QPushButton* search_;
    QPushButton* back_;
    QWidget* index_;
    QLineEdit* keyword_;
    QListWidget* list_;
    HelpBrowser* browser_;
};

QPointer<HelpWindow> Help;
QPointer<QWidget> PlacedBeside;

// Help asked for while a modal dialog runs belongs beside that dialog, whichever window the
// request names as its owner.
QWidget* TopLevelOf(Window* owner) {
    if (QWidget* modal = QApplication::activeModalWidget()) {
        return modal;
    }
    if (owner == nullptr || owner->frame == nullptr) {
        return QApplication::activeWindow();
    }
    return owner->frame->window();
}

// A dialog's section of a page carries the dialog's template name as its anchor. A dialog whose
// Help names its owner asks from the modal dialog in front all the same.
QString SectionOf(Window* owner) {
    Window* asking = owner != nullptr && owner->kind == WindowKind::Dialog
                         ? owner
                         : WindowOfWidget(QApplication::activeModalWidget());
    return asking != nullptr && asking->kind == WindowKind::Dialog ? FromText(asking->templateName)
                                                                   : QString();
}

// Beside the owner where the screen has room, on the side with more of it; narrower rather
// than over the owner, as long as the pages stay readable.
void PlaceBeside(QWidget* help, QWidget* owner) {
    const QRect outer = owner->frameGeometry();
    QScreen* screen = owner->screen() != nullptr ? owner->screen() : QApplication::primaryScreen();
    const QRect area = screen->availableGeometry();
    const QMargins frame(help->geometry().left() - help->frameGeometry().left(),
                         help->geometry().top() - help->frameGeometry().top(),
                         help->frameGeometry().right() - help->geometry().right(),
                         help->frameGeometry().bottom() - help->geometry().bottom());
    const int wanted = help->width() + frame.left() + frame.right();
    const int height = std::min(help->height() + frame.top() + frame.bottom(), area.height());
    const int roomRight = area.right() - outer.right() - Gap;
    const int roomLeft = outer.left() - area.left() - Gap;
    const bool right = roomRight >= wanted || roomRight >= roomLeft;
    const int room = right ? roomRight : roomLeft;
    int width = wanted;
    if (room < wanted && room >= NarrowestUsefulWidth) {
        width = room;
    }
    int x = right ? outer.right() + 1 + Gap : outer.left() - Gap - width;
    x = std::clamp(x, area.left(), std::max(area.left(), area.right() + 1 - width));
    const int y =
        std::clamp(outer.top(), area.top(), std::max(area.top(), area.bottom() + 1 - height));
    help->setGeometry(x + frame.left(), y + frame.top(), width - frame.left() - frame.right(),
                      height - frame.top() - frame.bottom());
}

// A window of the chain of a modal dialog is not blocked by it: the help window joins the chain
// of whatever top-level window is in front.
void JoinChainOf(QWidget* top) {
    if (Help == nullptr || top == nullptr || top == Help) {
        return;
    }
    Help->winId();
    top->winId();
    if (Help->windowHandle() != nullptr && top->windowHandle() != nullptr) {
        Help->windowHandle()->setTransientParent(top->windowHandle());
    }
}

}  // namespace

void SetHelpPageSource(HelpPageSource source) {
    PageSource = source;
}

void SetHelpKeywordSource(HelpKeywordSource source) {
    KeywordSource = source;
    Keywords.clear();
    KeywordsTaken = false;
}

void ShowHelp(Window* owner, unsigned long context, HelpView view) {
    if (Help == nullptr) {
        Help = new HelpWindow;
    }
    QWidget* top = TopLevelOf(owner);
    if (top != nullptr && (!Help->isVisible() || PlacedBeside != top)) {
        PlaceBeside(Help, top);
        PlacedBeside = top;
    }
    JoinChainOf(top);
    if (view == HelpView::Index) {
        if (!Help->HasPage()) {
            Help->ShowPage(ContextUrl(0));
        }
        Help->ShowIndex();
    } else {
        Help->ShowPage(ContextUrl(context, context != 0 ? SectionOf(owner) : QString()));
    }
    Help->show();
    Help->raise();
}

void QuitHelp() {
    if (Help != nullptr) {
        Help->close();
    }
}

void KeepHelpUsableBeside(QWidget* modalDialog) {
    if (Help != nullptr && Help->isVisible()) {
        JoinChainOf(modalDialog);
    }
}

std::string HelpWindowText() {
    if (Help == nullptr || !Help->isVisible()) {
        return std::string();
    }
    return Help->PlainText();
}
