/*
 * Puts a message-based window interface on top of Qt widgets. Each window lives in a table keyed
 * by a 16-bit handle, and its Qt widget keeps only that handle, looks the window up again at each
 * event and turns the event into a message. SendMessage passes a message straight to the procedure
 * chosen by the window's kind, while PostMessage queues it and wakes Qt, so either PeekMessage or
 * a Qt event loop can deliver it. Drawing goes into an off-screen image that paint events copy to
 * the screen. Destruction has two stages: a window is marked destroyed at once and its links are
 * cut on a later turn of the event loop, so code that runs procedures must check Alive again
 * afterwards.
 */
#include "platform/window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QDropEvent>
#include <QEvent>
#include <QIcon>
#include <QIconEngine>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTimer>
#include <algorithm>
#include <deque>

#include "platform/device_context.h"
#include "platform/internal.h"
#include "platform/menu.h"

namespace {

// Owns the windows by handle, including destroyed ones that ForgetWindow has not yet moved out, so
// a lookup here must also test the destroyed flag.
std::map<uint16_t, std::unique_ptr<Window>> Windows;
// Keeps destroyed Window objects allocated after they leave the table; Alive reads the flag
// through the pointer and depends on this.
std::vector<std::unique_ptr<Window>> DeadWindows;
// Held through unique_ptr because windows keep raw pointers to their class, which must not move
// when the vector grows.
std::vector<std::unique_ptr<RegisteredClass>> Classes;
std::deque<Msg> PostedMessages;
uint16_t NextHandle = 1;
// May still point at a window that has since died, so readers test it with Alive.
Window* CaptureWindow = nullptr;

// The lambda takes an unsigned char because tolower is undefined for negative values, which bytes
// above 127 can be in a plain char.
std::string Lower(std::string_view text) {
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return result;
}

// Matches without regard to case: RegisterClass stores names already lowered, so only the key
// needs lowering here.
const RegisteredClass* FindClass(std::string_view name) {
    const std::string key = Lower(name);
    for (const auto& c : Classes) {
        if (c->name == key) {
            return c.get();
        }
    }
    return nullptr;
}

bool Alive(Window* window) {
    return window != nullptr && !window->destroyed;
}

// Wakes the Qt event loop for each posted message; the message itself waits in PostedMessages
// so that PeekMessage and the loops of Qt take them in the same order.
class PostedMessageEvent : public QEvent {
  public:
    // The static local registers the type once; registering again would give a different number
    // and the comparison in MessagePump would fail.
    static QEvent::Type Kind() {
        static const auto kind = static_cast<QEvent::Type>(QEvent::registerEventType());
        return kind;
    }
    PostedMessageEvent() : QEvent(Kind()) {}
};

// Takes the oldest message, but passes over WM_QUIT when includeQuit is false and leaves it
// queued. With WM_QUIT followed by a timer message, a call with false returns the timer message
// and WM_QUIT stays for PeekMessage.
bool TakePosted(Msg* msg, bool includeQuit) {
    for (auto it = PostedMessages.begin(); it != PostedMessages.end(); ++it) {
        if (it->message == WM_QUIT && !includeQuit) {
            continue;
        }
        *msg = *it;
        PostedMessages.erase(it);
        return true;
    }
    return false;
}

// Delivers posted messages when a Qt loop is running instead of RunMessageLoop, for instance a
// nested one.
class MessagePump : public QObject {
  public:
    bool event(QEvent* e) override {
        if (e->type() != PostedMessageEvent::Kind()) {
            return QObject::event(e);
        }
        Msg msg;
        // Wake-up events and messages are not tied one to one: PeekMessage may already have taken
        // the message this event was posted for, and then the queue can be empty and nothing is
        // dispatched.
        if (TakePosted(&msg, false)) {
            DispatchMessage(&msg);
        }
        return true;
    }
};

// Made on first use and never deleted, so no destructor runs for it at exit.
MessagePump& Pump() {
    static MessagePump* pump = new MessagePump;
    return *pump;
}

// Qt leaves the button just released out of buttons(), so a WM_LBUTTONUP carries no MK_LBUTTON
// unless the caller adds it.
uintptr_t KeyState(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
    uintptr_t state = 0;
    if (buttons & Qt::LeftButton) {
        state |= MK_LBUTTON;
    }
    if (buttons & Qt::RightButton) {
        state |= MK_RBUTTON;
    }
    if (modifiers & Qt::ShiftModifier) {
        state |= MK_SHIFT;
    }
    if (modifiers & Qt::ControlModifier) {
        state |= MK_CONTROL;
    }
    return state;
}

// Returns 0 for a key with no mapping; the key handlers still send their message with that 0.
uintptr_t VirtualKey(int key) {
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) {
        // Qt numbers the function keys in sequence, so Key_F5 is 4 past Key_F1 and gives VK_F1 +
        // 4.
        return VK_F1 + static_cast<uintptr_t>(key - Qt::Key_F1);
    }
    if ((key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z)) {
        // Qt's codes for digits and letters are their ASCII codes, as are the virtual key codes,
        // so Key_A passes through as 0x41.
        return static_cast<uintptr_t>(key);
    }
    switch (key) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return VK_RETURN;
        case Qt::Key_Escape:
            return VK_ESCAPE;
        case Qt::Key_Tab:
            return VK_TAB;
        case Qt::Key_Backspace:
            return VK_BACK;
        case Qt::Key_Space:
            return VK_SPACE;
        case Qt::Key_Left:
            return VK_LEFT;
        case Qt::Key_Up:
            return VK_UP;
        case Qt::Key_Right:
            return VK_RIGHT;
        case Qt::Key_Down:
            return VK_DOWN;
        default:
            return 0;
    }
}

// Goes through int16_t so that negative positions, which occur while the mouse is captured outside
// the window, keep their sign bits: x = -3 is packed as 0xFFFD, and a receiver casting back to
// int16_t gets -3. Fractions are dropped, so 12.7 becomes 12.
intptr_t MouseLong(const QPointF& position) {
    return MakeLong(static_cast<uint16_t>(static_cast<int16_t>(position.x())),
                    static_cast<uint16_t>(static_cast<int16_t>(position.y())));
}

// The client area of a window. It shows the window's surface image and forwards input, size and
// close events to the window procedure.
class SurfaceWidget : public QWidget {
  public:
    SurfaceWidget(Window* window, QWidget* parent) : QWidget(parent), handle_(window->handle) {
        // Without tracking, Qt reports moves only while a button is held, and WM_MOUSEMOVE would
        // be missing for plain hovering.
        setMouseTracking(true);
        setFocusPolicy(Qt::ClickFocus);
        // Qt then does not clear the background before a paint, so paintEvent has to cover the
        // whole exposed region itself, with the image or with a fill.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

  protected:
    // Works in two steps: WM_PAINT lets the procedure bring the surface up to date if part of it
    // is invalid, then the exposed region is copied from the surface. An expose with nothing
    // invalid only copies.
    void paintEvent(QPaintEvent* event) override {
        if (!Alive(Target())) {
            return;
        }
        if (!Target()->updateRegion.isEmpty()) {
            // While this is set, InvalidateRect records the area but does not ask Qt for another
            // update from inside the paint.
            Target()->inPaintEvent = true;
            SendMessage(Target(), WM_PAINT, 0, 0);
            // The procedure may have destroyed the window while handling WM_PAINT, so the handle
            // is looked up again before each further use.
            if (Alive(Target())) {
                Target()->inPaintEvent = false;
            }
        }
        if (!Alive(Target())) {
            return;
        }
        // A rectangle at a time: clipped to a plain rectangle, Qt copies the pixels at once
        // instead of filling the region line by line on its thread pool.
        QPainter painter(this);
        // The surface is null until something is drawn on it; until then the background colour is
        // filled in and no image is needed.
        const QImage& surface = Target()->surface;
        for (const QRect& r : event->region()) {
            painter.setClipRect(r);
            if (surface.isNull()) {
                painter.fillRect(r, SurfaceFill(Target()));
            } else {
                painter.drawImage(r.topLeft(), surface, r);
            }
        }
    }
    void resizeEvent(QResizeEvent*) override {
        if (!Alive(Target())) {
            return;
        }
        // The surface takes its new size before the invalidation, which covers surfaceSize, and
        // before WM_SIZE, so a procedure drawing in answer to it has the new area.
        ResizeSurface(Target(), width(), height());
        InvalidateRect(Target(), nullptr, 1);
        SendMessage(Target(), WM_SIZE, SIZE_RESTORED,
                    MakeLong(static_cast<uint16_t>(width()), static_cast<uint16_t>(height())));
    }
    void mouseMoveEvent(QMouseEvent* e) override { Mouse(WM_MOUSEMOVE, e); }
    void mousePressEvent(QMouseEvent* e) override {
        // Buttons other than left and right send no message.
        if (e->button() == Qt::LeftButton) {
            Mouse(WM_LBUTTONDOWN, e);
        } else if (e->button() == Qt::RightButton) {
            Mouse(WM_RBUTTONDOWN, e);
        }
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton) {
            Mouse(WM_LBUTTONUP, e);
        } else if (e->button() == Qt::RightButton) {
            Mouse(WM_RBUTTONUP, e);
        }
    }
    void keyPressEvent(QKeyEvent* e) override {
        if (!Alive(Target())) {
            return;
        }
        // A dialog gets the first chance at the key; when DialogKey returns true, the procedure
        // sees no key message.
        if (Target()->kind == WindowKind::Dialog && DialogKey(Target(), e->key())) {
            return;
        }
        const unsigned message = (e->modifiers() & Qt::AltModifier) ? WM_SYSKEYDOWN : WM_KEYDOWN;
        SendMessage(Target(), message, VirtualKey(e->key()), 1);
    }
    void closeEvent(QCloseEvent* e) override {
        // Ignoring the event stops Qt from closing the widget, which leaves the decision to the
        // procedure. By default SC_CLOSE leads to WM_CLOSE and that to DestroyWindow.
        e->ignore();
        if (Alive(Target())) {
            SendMessage(Target(), WM_SYSCOMMAND, SC_CLOSE, 0);
        }
    }
    void enterEvent(QEnterEvent*) override {
        if (Alive(Target())) {
            ApplyCursor(Target());
        }
    }

  private:
    void Mouse(unsigned message, QMouseEvent* e) {
        if (Alive(Target())) {
            SendMessage(Target(), message, KeyState(e->buttons(), e->modifiers()),
                        MouseLong(e->position()));
        }
    }
    // Resolved by handle at every event: the widget may outlive its window until Qt deletes it.
    Window* Target() const { return WindowFromHandle(handle_); }
    uint16_t handle_;
};

// A menu bar takes its extension button's icon from the style as it is made, and reading that
// small picture loads every image format plugin (0.7 ms and 0.4 MB of a start-up) for a button
// that only a menu bar too narrow for its items shows. The icon stands in for the style's own
// and fetches it when it is first asked for its pixels or size.
class ExtensionIconEngine : public QIconEngine {
  public:
    explicit ExtensionIconEngine(QStyle* style) : style_(style) {}
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        Icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return Icon().actualSize(size, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return Icon().pixmap(size, mode, state);
    }
    // QIcon::pixmap with a pixel ratio takes a logical size, hence the division: 32 by 32 at scale
    // 2 asks for 16 by 16 at ratio 2.
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override {
        return Icon().pixmap(size / scale, scale, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return Icon().availableSizes(mode, state);
    }
    bool isNull() override { return Icon().isNull(); }
    // The copy shares the style pointer and takes along an icon already fetched.
    QIconEngine* clone() const override { return new ExtensionIconEngine(*this); }

  private:
    // Fetches at most once. If the style is gone by then, icon_ stays empty, and fetched_ is set
    // all the same so that there is no second try.
    const QIcon& Icon() {
        if (!fetched_ && style_ != nullptr) {
            icon_ = style_->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton);
        }
        fetched_ = true;
        return icon_;
    }
    // Becomes null when the style is deleted, so an icon that outlives the style comes out empty
    // instead of reaching a freed object.
    QPointer<QStyle> style_;
    QIcon icon_;
    bool fetched_ = false;
};

// The application's own style: the one Qt chose, with two savings. It hands out that icon in
// place of the style's own, and it lets alike push buttons share their drawn panel. The style keeps
// a panel in the pixmap cache under a key that names the palette object, not its colours, and each
// widget given a palette of its own holds an object of its own: the track buttons, all of one
// colour, each drew theirs afresh. A panel asked for in the colours of the last one is drawn with
// that palette object, the same colours under the same key.
class ThriftyStyle : public QProxyStyle {
  public:
    using QProxyStyle::QProxyStyle;
    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option,
                       const QWidget* widget) const override {
        if (icon == SP_ToolBarHorizontalExtensionButton && option == nullptr) {
            return QIcon(new ExtensionIconEngine(baseStyle()));
        }
        return QProxyStyle::standardIcon(icon, option, widget);
    }
    // Only the panel of a push button is changed; other elements, and options that are not button
    // options, go through untouched.
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
        if (element != PE_PanelButtonCommand || button == nullptr) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        // Equal brushes say nothing of the group the colours are taken from.
        if (!(button->palette == panelPalette_) ||
            button->palette.currentColorGroup() != panelPalette_.currentColorGroup()) {
            // Only the latest palette is remembered. For buttons coloured red, red, grey, red, the
            // second reuses the first one's palette object, the grey one replaces it, and the last
            // red one replaces it again.
            panelPalette_ = button->palette;
        }
        // The option belongs to the caller and is const, so the palette is swapped in a copy.
        QStyleOptionButton shared(*button);
        shared.palette = panelPalette_;
        QProxyStyle::drawPrimitive(element, &shared, painter, widget);
    }

  private:
    // Mutable because Qt declares drawPrimitive const, yet the palette must last from one call to
    // the next.
    mutable QPalette panelPalette_;
};

// Can be called for each window with a menu: once the application style is a ThriftyStyle, the
// cast succeeds and nothing changes. The wrapped style is a new instance made from the current
// style's name.
void UseThriftyStyle() {
    if (dynamic_cast<ThriftyStyle*>(QApplication::style()) == nullptr) {
        QApplication::setStyle(
            new ThriftyStyle(QStyleFactory::create(QApplication::style()->name())));
    }
}

// The one-pixel border of a child window, in the text colour as a plain box frame draws it, and
// the client area inside it a pixel further in, where the parent shows between the two. Four
// filled edges cost a small part of a frame's outlined rectangle, which Qt strokes as a path.
class BorderFrame : public QWidget {
  public:
    using QWidget::QWidget;

  protected:
    void paintEvent(QPaintEvent*) override {
        const QColor colour = palette().color(QPalette::WindowText);
        const int w = width(), h = height();
        QPainter painter(this);
        painter.fillRect(0, 0, w, 1, colour);
        painter.fillRect(0, h - 1, w, 1, colour);
        // The side edges start below the top row and end above the bottom one, so the corners are
        // filled once. In a 10 by 6 frame they cover rows 1 to 4; at a height of 2 or less the two
        // horizontal edges are already everything.
        if (h > 2) {
            painter.fillRect(0, 1, 1, h - 2, colour);
            painter.fillRect(w - 1, 1, 1, h - 2, colour);
        }
    }
    void resizeEvent(QResizeEvent*) override {
        for (QObject* child : children()) {
            if (child->isWidgetType()) {
                // Two pixels go on each side, so a 100 by 50 frame gives its client a 96 by 46
                // area at (2, 2).
                static_cast<QWidget*>(child)->setGeometry(rect().adjusted(2, 2, -2, -2));
            }
        }
    }
};

// The outer widget of a top-level window with a menu bar above its client area.
class MenuFrame : public QMainWindow {
  public:
    explicit MenuFrame(Window* window) : handle_(window->handle) {}

  protected:
    void closeEvent(QCloseEvent* e) override {
        // The title bar belongs to this outer widget and not to the surface inside it, so the
        // close request arrives here and needs the same treatment as in SurfaceWidget.
        e->ignore();
        if (Alive(Target())) {
            SendMessage(Target(), WM_SYSCOMMAND, SC_CLOSE, 0);
        }
    }
    void dragEnterEvent(QDragEnterEvent* e) override {
        // An enter or move event that is not accepted tells Qt the drag is refused, so only drags
        // that OfferedFiles recognises go on to dropEvent.
        if (OfferedFiles(e->mimeData())) {
            e->acceptProposedAction();
        }
    }
    void dragMoveEvent(QDragMoveEvent* e) override {
        if (OfferedFiles(e->mimeData())) {
            e->acceptProposedAction();
        }
    }
    void dropEvent(QDropEvent* e) override {
        if (TakeDroppedFiles(Target(), e->mimeData())) {
            e->acceptProposedAction();
        }
    }
    // An active window whose children hold no focus takes the keys itself.
    void keyPressEvent(QKeyEvent* e) override {
        if (Alive(Target())) {
            const unsigned message =
                (e->modifiers() & Qt::AltModifier) ? WM_SYSKEYDOWN : WM_KEYDOWN;
            SendMessage(Target(), message, VirtualKey(e->key()), 1);
        }
    }

  private:
    // Resolved by handle at every event: the widget may outlive its window until Qt deletes it.
    Window* Target() const { return WindowFromHandle(handle_); }
    uint16_t handle_;
};

// A program shows its main class's icon for all of its windows: the first top-level window
// with a class icon gives it to the program, so dialogs, message boxes and help carry it too.
void ApplyClassIcon(Window* window, QWidget* frame) {
    if (window->windowClass->info.icon.empty()) {
        return;
    }
    const QImage image = IconImage(window->windowClass->info.icon);
    if (image.isNull()) {
        return;
    }
    const QIcon icon(QPixmap::fromImage(image));
    frame->setWindowIcon(icon);
    // Only the first icon reaches the application; later windows with a class icon change just
    // their own frame.
    if (QApplication::windowIcon().isNull()) {
        QApplication::setWindowIcon(icon);
    }
}

// Sends WM_DESTROY to a window before its children, while both are still alive, and sets the
// destroyed flag last. Set earlier, it would make SendMessage drop WM_DESTROY and ReleaseCapture
// leave the mouse grabbed.
void DestroyTree(Window* window) {
    SendMessage(window, WM_DESTROY, 0, 0);
    // Walks a copy because a procedure may call DestroyWindow on a child, which erases it from the
    // real list. Such a child is then skipped by the Alive test.
    for (Window* child : std::vector<Window*>(window->children)) {
        if (Alive(child)) {
            DestroyTree(child);
        }
    }
    for (auto& [id, timer] : window->timers) {
        // Deletion is deferred because this may run inside the timer's own callback. Should the
        // timer fire once more before that, its handle lookup finds no live window.
        timer->deleteLater();
    }
    window->timers.clear();
    if (CaptureWindow == window) {
        ReleaseCapture();
    }
    window->destroyed = true;
}

// Until the deferred step runs, the handle stays in the table, so NewWindow cannot give it to
// another window in the meantime.
void ForgetWindow(uint16_t handle) {
    // Forgotten later, so that a procedure that destroys its own window can still return.
    QTimer::singleShot(0, [handle] {
        const auto it = Windows.find(handle);
        if (it == Windows.end()) {
            return;
        }
        // The object itself stays, marked destroyed, so that a call with a pointer kept from
        // before finds a dead window and does nothing, as with a stale handle; only its pixels
        // and links go.
        Window* dead = it->second.get();
        // Painting has to end before the image goes, since a QPainter must not outlast the device
        // it draws on.
        EndSurfacePainting(dead);
        dead->surface = QImage();
        dead->updateRegion = QRegion();
        dead->children.clear();
        dead->parent = nullptr;
        DeadWindows.push_back(std::move(it->second));
        Windows.erase(it);
    });
}

// A null parent gives a null widget, which in Qt means a top-level one.
QWidget* ParentWidget(Window* parent) {
    return parent != nullptr ? parent->widget.data() : nullptr;
}

// Builds one of three shapes: a menu frame around the surface, a border frame around it, or the
// bare surface. In each, widget is the client area and frame is the outermost widget, the one that
// is moved, shown and deleted; for the bare surface they are the same object.
Window* CreateSurfaceWindow(const RegisteredClass* windowClass, std::string_view text,
                            uint32_t style, Window* parent, int id) {
    Window* window = NewWindow(WindowKind::Surface, parent, id);
    window->windowClass = windowClass;
    window->proc = windowClass->info.proc;
    window->style = style;
    window->cursor = windowClass->info.cursor;
    if (windowClass->info.background != nullptr) {
        window->hasBackground = true;
        window->background = ToQColor(BrushColour(windowClass->info.background));
    }
    // A window with a parent but without WS_CHILD becomes a top-level widget. It is still in the
    // parent's child list, so it is destroyed along with the parent.
    const bool child = (style & WS_CHILD) != 0 && parent != nullptr;
    QWidget* surface = nullptr;
    if (!child && !windowClass->info.menu.empty()) {
        // Has to come before menuBar() creates the bar, which asks the style for its extension
        // icon while being made.
        UseThriftyStyle();
        auto* frame = new MenuFrame(window);
        surface = MakeSurfaceWidget(window, frame);
        frame->setCentralWidget(surface);
        window->menu = LoadMenu(windowClass->info.menu, window, frame->menuBar());
        window->frame = frame;
    } else if (child && (style & WS_BORDER) != 0) {
        auto* frame = new BorderFrame(ParentWidget(parent));
        surface = MakeSurfaceWidget(window, frame);
        window->frame = frame;
    } else {
        surface = MakeSurfaceWidget(window, child ? ParentWidget(parent) : nullptr);
        window->frame = surface;
    }
    window->widget = surface;
    window->frame->setWindowTitle(FromText(text));
    if (!child) {
        ApplyClassIcon(window, window->frame);
        KeepNormalPlace(window->frame);
    }
    return window;
}

}  // namespace

// Returns the top-level widget around the owner, so a dialog owned by a child window attaches to
// the whole window.
QWidget* OwnerWidget(Window* owner) {
    return owner != nullptr && owner->frame != nullptr ? owner->frame->window() : nullptr;
}

// The length is passed on because a string_view need not end in a NUL.
QString FromText(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Red sits in the lowest byte: 0x00FF8040 gives red 0x40, green 0x80 and blue 0xFF.
QColor ToQColor(uint32_t colour) {
    return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                  static_cast<int>((colour >> 16) & 0xFF));
}

// The inverse of ToQColor; alpha is dropped. Pure red comes out as 0x000000FF.
uint32_t FromQColor(const QColor& colour) {
    return static_cast<uint32_t>(colour.red()) | (static_cast<uint32_t>(colour.green()) << 8) |
           (static_cast<uint32_t>(colour.blue()) << 16);
}

QWidget* MakeSurfaceWidget(Window* window, QWidget* parent) {
    return new SurfaceWidget(window, parent);
}

QColor SurfaceFill(const Window* window) {
    return window->hasBackground ? window->background : QColor(Qt::white);
}

// Allocates the surface on first use at the size ResizeSurface recorded, filled with the
// background, so windows that are never drawn on cost no pixels.
QImage& MadeSurface(Window* window) {
    if (window->surface.isNull()) {
        window->surface = QImage(window->surfaceSize, QImage::Format_RGB32);
        window->surface.fill(SurfaceFill(window));
    }
    return window->surface;
}

void ResizeSurface(Window* window, int width, int height) {
    // Kept at 1 by 1 or more because a QImage of zero width or height is null, which here means
    // not made yet.
    const QSize size(std::max(width, 1), std::max(height, 1));
    if (window->surfaceSize == size) {
        return;
    }
    window->surfaceSize = size;
    // With no pixels yet, recording the size is enough; MadeSurface will use it.
    if (window->surface.isNull()) {
        return;
    }
    EndSurfacePainting(window);
    // Old pixels stay at the top left and the rest gets the background. From 40 by 30 to 60 by 20,
    // the left 40 columns keep their top 20 rows and the right 20 columns are filled.
    QImage image(size, QImage::Format_RGB32);
    image.fill(SurfaceFill(window));
    QPainter painter(&image);
    painter.drawImage(0, 0, window->surface);
    // Ended before the assignment because copying a QImage that is still being painted on forces a
    // deep copy instead of sharing the pixels.
    painter.end();
    window->surface = image;
}

Window* NewWindow(WindowKind kind, Window* parent, int id) {
    // Skips 0, which stands for no window, and handles still in the table. After 65535 the 16-bit
    // counter wraps to 0 and moves on to the next free number.
    while (NextHandle == 0 || Windows.count(NextHandle) != 0) {
        ++NextHandle;
    }
    auto window = std::make_unique<Window>();
    window->handle = NextHandle++;
    window->kind = kind;
    window->parent = parent;
    window->id = id;
    if (parent != nullptr) {
        // The parent only links to the child; the table owns it.
        parent->children.push_back(window.get());
    }
    Window* result = window.get();
    Windows[result->handle] = std::move(window);
    return result;
}

// Climbs from the widget through its parents, so focus on an inner part of a control still
// resolves to the window. It compares client widgets, not frames.
Window* WindowOfWidget(QWidget* widget) {
    for (QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
        for (auto& [handle, window] : Windows) {
            if (!window->destroyed && window->widget == w) {
                return window.get();
            }
        }
    }
    return nullptr;
}

void ApplyCursor(Window* window) {
    // Controls are left with the cursor Qt gives them.
    if (window->widget != nullptr && window->kind != WindowKind::Control) {
        window->widget->setCursor(CursorShape(window->cursor));
    }
}

// Returns 0 for a null procedure or a name already taken in whatever case: after "Main", "MAIN" is
// refused.
int RegisterClass(const WindowClass& windowClass) {
    if (windowClass.proc == nullptr || FindClass(windowClass.name) != nullptr) {
        return 0;
    }
    auto entry = std::make_unique<RegisteredClass>();
    entry->name = Lower(windowClass.name);
    entry->info = windowClass;
    Classes.push_back(std::move(entry));
    return 1;
}

int UnregisterClass(std::string_view name) {
    const std::string key = Lower(name);
    for (auto it = Classes.begin(); it != Classes.end(); ++it) {
        if ((*it)->name == key) {
            // Windows point at their class, so a live one blocks the removal; destroyed ones do
            // not count.
            for (auto& [handle, window] : Windows) {
                if (!window->destroyed && window->windowClass == it->get()) {
                    return 0;  // still in use
                }
            }
            // The class owns its background brush, as a registered class does.
            DeleteObject((*it)->info.background);
            Classes.erase(it);
            return 1;
        }
    }
    return 0;
}

// Returns null for an unknown class, and also when the procedure destroys the window during
// WM_CREATE.
Window* CreateWindow(std::string_view className, std::string_view text, uint32_t style, int x,
                     int y, int width, int height, Window* parent, int id) {
    Window* window = nullptr;
    const std::string name = Lower(className);
    if (name == "button" || name == "scrollbar") {
        window = NewWindow(WindowKind::Control, parent, id);
        window->style = style;
        const ControlKind kind =
            name == "button" ? ((style & BS_DEFPUSHBUTTON) != 0 ? ControlKind::DefaultPushButton
                                                                : ControlKind::PushButton)
                             : ((style & SBS_VERT) != 0 ? ControlKind::VerticalScrollBar
                                                        : ControlKind::HorizontalScrollBar);
        MakeControl(window, kind, text, StyleNone, ParentWidget(parent));
        window->frame = window->widget;
        if (name == "button") {
            // A push button fills its whole rectangle, so that its rounded corners do not show
            // the parent's background (black under the track buttons).
            QPalette palette = window->widget->palette();
            palette.setColor(QPalette::Window, ToQColor(GetSysColor(COLOR_BTNFACE)));
            window->widget->setPalette(palette);
            window->widget->setAutoFillBackground(true);
        }
    } else {
        const RegisteredClass* windowClass = FindClass(className);
        if (windowClass == nullptr) {
            return nullptr;
        }
        window = CreateSurfaceWindow(windowClass, text, style, parent, id);
    }
    const QRect box(x, y, std::max(width, 0), std::max(height, 0));
    if (window->kind == WindowKind::Control) {
        PlaceControl(window, box, StyleNone);
    } else {
        window->frame->setGeometry(box);
    }
    if (window->kind == WindowKind::Surface) {
        // Qt holds back resize events until a widget is shown, so the size is recorded here. It
        // must precede the invalidation, which covers surfaceSize, and WM_CREATE.
        ResizeSurface(window, window->widget->width(), window->widget->height());
        InvalidateRect(window, nullptr, 1);
        ApplyCursor(window);
        SendMessage(window, WM_CREATE, 0, 0);
    }
    if (Alive(window) && (style & WS_VISIBLE) != 0) {
        window->frame->show();
    }
    return Alive(window) ? window : nullptr;
}

// Procedures run first, then the window leaves its parent's list and the widgets are hidden.
// Returns 0 if the window was already dead, so a second call has no effect.
int DestroyWindow(Window* window) {
    if (!Alive(window)) {
        return 0;
    }
    DestroyTree(window);
    if (window->parent != nullptr) {
        auto& siblings = window->parent->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), window), siblings.end());
    }
    if (window->frame != nullptr) {
        window->frame->hide();
        // Deferred because the call often comes from an event handler of this very widget, for
        // example closeEvent.
        window->frame->deleteLater();
    }
    std::vector<uint16_t> handles;
    // Collects the handles of the whole subtree now, while the child lists are still linked;
    // ForgetWindow clears them later.
    std::vector<Window*> pending{window};
    while (!pending.empty()) {
        Window* w = pending.back();
        pending.pop_back();
        handles.push_back(w->handle);
        pending.insert(pending.end(), w->children.begin(), w->children.end());
    }
    for (uint16_t handle : handles) {
        // Messages still queued for the window would reach it after it is freed.
        std::erase_if(PostedMessages, [handle](const Msg& m) {
            return m.window != nullptr && m.window->handle == handle;
        });
        ForgetWindow(handle);
    }
    return 1;
}

// Returns whether the window was visible before, not whether the call worked. Showing a hidden
// window sends WM_SHOWWINDOW with 1 and returns 0; showing it again sends no such message and
// returns 1.
int ShowWindow(Window* window, int command) {
    if (!Alive(window)) {
        return 0;
    }
    const int wasVisible = window->frame->isVisible() ? 1 : 0;
    const bool show = command != SW_HIDE;
    if (show != (wasVisible != 0)) {
        SendMessage(window, WM_SHOWWINDOW, show ? 1 : 0, 0);
    }
    // The procedure may have destroyed the window in answer to WM_SHOWWINDOW.
    if (!Alive(window)) {
        return wasVisible;
    }
    if (!show) {
        window->frame->hide();
    } else if (command == SW_SHOWMINIMIZED) {
        window->frame->showMinimized();
    } else if (command == SW_SHOWMAXIMIZED) {
        window->frame->showMaximized();
    } else {
        window->frame->show();
    }
    // Showing a top-level window normally also makes it the active one, so its keys reach it.
    if (command == SW_SHOWNORMAL && window->frame->isWindow()) {
        window->frame->activateWindow();
    }
    return wasVisible;
}

int IsWindowVisible(Window* window) {
    // Qt counts a widget inside a hidden parent as not visible, so this can be 0 for a child that
    // was itself shown.
    return Alive(window) && window->frame->isVisible() ? 1 : 0;
}

int MoveWindow(Window* window, int x, int y, int width, int height, int repaint) {
    if (!Alive(window)) {
        return 0;
    }
    window->frame->setGeometry(x, y, std::max(width, 0), std::max(height, 0));
    if (repaint != 0 && window->kind != WindowKind::Control) {
        InvalidateRect(window, nullptr, 1);
    }
    return 1;
}

int SetWindowPos(Window* window, int x, int y, int width, int height) {
    return MoveWindow(window, x, y, width, height, 1);
}

// Returns the earlier state: 1 if the window was disabled before the call, 0 if it was enabled.
int EnableWindow(Window* window, int enable) {
    if (!Alive(window)) {
        return 0;
    }
    const int wasDisabled = window->frame->isEnabled() ? 0 : 1;
    window->frame->setEnabled(enable != 0);
    return wasDisabled;
}

int IsWindowEnabled(Window* window) {
    return Alive(window) && window->frame->isEnabled() ? 1 : 0;
}

void SetWindowText(Window* window, std::string_view text) {
    if (!Alive(window)) {
        return;
    }
    // WM_SETTEXT carries a bare pointer read up to a NUL, which a string_view may lack; the copy
    // supplies it and lives until the send returns.
    const std::string copy(text);
    SendMessage(window, WM_SETTEXT, 0, reinterpret_cast<intptr_t>(copy.c_str()));
}

int GetWindowText(Window* window, char* buffer, int size) {
    if (!Alive(window) || buffer == nullptr || size <= 0) {
        return 0;
    }
    return static_cast<int>(SendMessage(window, WM_GETTEXT, static_cast<uintptr_t>(size),
                                        reinterpret_cast<intptr_t>(buffer)));
}

Window* GetParent(Window* window) {
    return Alive(window) ? window->parent : nullptr;
}

// Looks through ancestors at whatever depth, starting above the window itself, so a window is not
// its own child. A null window gives 0.
int IsChild(Window* parent, Window* window) {
    for (Window* w = window != nullptr ? window->parent : nullptr; w != nullptr; w = w->parent) {
        if (w == parent) {
            return 1;
        }
    }
    return 0;
}

int GetDlgCtrlID(Window* window) {
    return Alive(window) ? window->id : 0;
}

// Searches direct children only and returns the first live one with the id.
Window* GetDlgItem(Window* window, int id) {
    if (!Alive(window)) {
        return nullptr;
    }
    for (Window* child : window->children) {
        if (Alive(child) && child->id == id) {
            return child;
        }
    }
    return nullptr;
}

Window* SetFocus(Window* window) {
    Window* previous = GetFocus();
    if (Alive(window) && window->widget != nullptr) {
        QWidget* top = window->widget->window();
        // Keyboard focus takes effect only in the active window, so the enclosing top-level window
        // is activated first if it is visible.
        if (top != nullptr && !top->isActiveWindow() && top->isVisible()) {
            top->activateWindow();
        }
        window->widget->setFocus(Qt::OtherFocusReason);
    }
    return previous;
}

Window* GetFocus() {
    QWidget* focus = QApplication::focusWidget();
    return focus != nullptr ? WindowOfWidget(focus) : nullptr;
}

uint16_t WindowHandle(Window* window) {
    return Alive(window) ? window->handle : 0;
}

// Null for a destroyed window even while it is still in the table; the widget and timer callbacks
// rely on this.
Window* WindowFromHandle(uint16_t handle) {
    auto it = Windows.find(handle);
    return it != Windows.end() && !it->second->destroyed ? it->second.get() : nullptr;
}

// Runs the procedure before returning, so after a send the caller must assume the window may be
// gone. A null or dead window gives 0.
intptr_t SendMessage(Window* window, unsigned message, uintptr_t wParam, intptr_t lParam) {
    if (!Alive(window)) {
        return 0;
    }
    switch (window->kind) {
        case WindowKind::Control:
            return ControlProc(window, message, wParam, lParam);
        case WindowKind::Dialog:
            return DialogWindowProc(window, message, wParam, lParam);
        case WindowKind::Surface:
            break;
    }
    return window->proc(window, message, wParam, lParam);
}

// A null window is accepted: the message is queued and PeekMessage returns it, but DispatchMessage
// drops it. A dead window is refused with 0.
int PostMessage(Window* window, unsigned message, uintptr_t wParam, intptr_t lParam) {
    if (window != nullptr && !Alive(window)) {
        return 0;
    }
    PostedMessages.push_back(Msg{window, message, wParam, lParam});
    QCoreApplication::postEvent(&Pump(), new PostedMessageEvent);
    return 1;
}

// Queued behind the messages already posted, with the exit code in wParam. No wake-up event goes
// with it, since MessagePump passes over WM_QUIT and only PeekMessage takes it out.
void PostQuitMessage(int exitCode) {
    PostedMessages.push_back(Msg{nullptr, WM_QUIT, static_cast<uintptr_t>(exitCode), 0});
}

intptr_t DefWindowProc(Window* window, unsigned message, uintptr_t wParam, intptr_t lParam) {
    (void)lParam;
    switch (message) {
        case WM_PAINT: {
            PaintStruct paint;
            BeginPaint(window, &paint);
            EndPaint(window, &paint);
            return 0;
        }
        case WM_SYSCOMMAND:
            // The low four bits are masked off before comparing, so SC_CLOSE + 3 still counts as a
            // close.
            if ((wParam & 0xFFF0) == SC_CLOSE) {
                // Sent as a separate message so that a procedure can keep its window open by
                // handling WM_CLOSE and not passing it on here.
                SendMessage(window, WM_CLOSE, 0, 0);
            }
            return 0;
        case WM_CLOSE:
            DestroyWindow(window);
            return 0;
        case WM_SETTEXT:
            if (Alive(window) && lParam != 0) {
                window->frame->setWindowTitle(
                    QString::fromUtf8(reinterpret_cast<const char*>(lParam)));
            }
            return 1;
        case WM_GETTEXT: {
            if (!Alive(window) || lParam == 0 || wParam == 0) {
                return 0;
            }
            const QByteArray text = window->frame->windowTitle().toUtf8();
            // wParam is the buffer size including the terminator. A 12-byte title with wParam 8
            // copies 7 bytes, puts the NUL at index 7 and returns 7.
            const auto count = std::min<qsizetype>(text.size(), static_cast<qsizetype>(wParam) - 1);
            char* buffer = reinterpret_cast<char*>(lParam);
            std::copy_n(text.constData(), count, buffer);
            buffer[count] = '\0';
            return count;
        }
        default:
            return 0;
    }
}

int PeekMessage(Msg* msg) {
    // Qt's events are processed only when nothing is queued. MessagePump may dispatch messages
    // posted during that call, so the result can still be 0 although messages were handled.
    if (PostedMessages.empty()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    return TakePosted(msg, true) ? 1 : 0;
}

intptr_t DispatchMessage(const Msg* msg) {
    if (msg == nullptr || msg->window == nullptr) {
        return 0;
    }
    return SendMessage(msg->window, msg->message, msg->wParam, msg->lParam);
}

// Returns the code given to PostQuitMessage. With an idle function the loop never sleeps and calls
// it whenever no message is waiting; without one it blocks until Qt has events.
int RunMessageLoop(void (*idle)()) {
    for (;;) {
        Msg msg;
        if (PeekMessage(&msg) != 0) {
            if (msg.message == WM_QUIT) {
                return static_cast<int>(msg.wParam);
            }
            DispatchMessage(&msg);
        } else if (idle != nullptr) {
            idle();
        } else {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
    }
}

void GetClientRect(Window* window, Rect* rect) {
    *rect = Rect{};
    if (Alive(window) && window->widget != nullptr) {
        rect->right = window->widget->width();
        rect->bottom = window->widget->height();
    }
}

void GetWindowRect(Window* window, Rect* rect) {
    *rect = Rect{};
    if (!Alive(window)) {
        return;
    }
    QWidget* frame = window->frame;
    // Both cases give screen coordinates: a top-level window includes its title bar and borders,
    // while a child is just its own rectangle mapped to the screen.
    const QRect outer = frame->isWindow() ? frame->frameGeometry()
                                          : QRect(frame->mapToGlobal(QPoint(0, 0)), frame->size());
    *rect = RectOf(outer);
}

void ClientToScreen(Window* window, Point* point) {
    if (Alive(window)) {
        const QPoint p = window->widget->mapToGlobal(QPoint(point->x, point->y));
        *point = Point{p.x(), p.y()};
    }
}

void ScreenToClient(Window* window, Point* point) {
    if (Alive(window)) {
        const QPoint p = window->widget->mapFromGlobal(QPoint(point->x, point->y));
        *point = Point{p.x(), p.y()};
    }
}

void InvalidateRect(Window* window, const Rect* rect, int erase) {
    if (!Alive(window) || window->kind == WindowKind::Control) {
        return;
    }
    // Rect leaves out its right and bottom edges, but a QRect built from two points includes them,
    // hence the -1: 0 to 10 covers pixels 0 to 9.
    const QRect area = rect == nullptr ? QRect(QPoint(0, 0), window->surfaceSize)
                                       : QRect(QPoint(rect->left, rect->top),
                                               QPoint(rect->right - 1, rect->bottom - 1));
    window->updateRegion += area;
    // Once an erase is asked for, later calls without it do not cancel it.
    window->eraseBackground = window->eraseBackground || erase != 0;
    if (!window->inPaintEvent) {
        window->widget->update(area);
    }
}

void ValidateRect(Window* window, const Rect* rect) {
    if (!Alive(window)) {
        return;
    }
    if (rect == nullptr) {
        window->updateRegion = QRegion();
    } else {
        window->updateRegion -=
            QRect(QPoint(rect->left, rect->top), QPoint(rect->right - 1, rect->bottom - 1));
    }
    // The erase request is kept while part of the window remains invalid and lapses with the last
    // of it.
    if (window->updateRegion.isEmpty()) {
        window->eraseBackground = false;
    }
}

// Sends WM_PAINT at once, so the surface is redrawn now; the screen follows with the paint event
// InvalidateRect requested from Qt.
void UpdateWindow(Window* window) {
    if (Alive(window) && window->kind != WindowKind::Control && !window->updateRegion.isEmpty()) {
        SendMessage(window, WM_PAINT, 0, 0);
    }
}

// A dead or null window leaves the capture where it is; ReleaseCapture is the way to end it.
Window* SetCapture(Window* window) {
    Window* previous = CaptureWindow;
    if (Alive(window)) {
        if (Alive(previous) && previous != window) {
            previous->widget->releaseMouse();
        }
        window->widget->grabMouse();
        CaptureWindow = window;
    }
    return previous;
}

void ReleaseCapture() {
    if (Alive(CaptureWindow)) {
        CaptureWindow->widget->releaseMouse();
    }
    // Cleared even if the window has died, so no stale pointer stays behind.
    CaptureWindow = nullptr;
}

Window* GetCapture() {
    return Alive(CaptureWindow) ? CaptureWindow : nullptr;
}

void GetCursorPos(Point* point) {
    const QPoint p = QCursor::pos();
    *point = Point{p.x(), p.y()};
}

void SetCursorPos(int x, int y) {
    QCursor::setPos(x, y);
}

int SetTimer(Window* window, int id, unsigned milliseconds) {
    if (!Alive(window)) {
        return 0;
    }
    // Setting an id again replaces the running timer instead of adding a second one.
    KillTimer(window, id);
    auto* timer = new QTimer;
    const uint16_t handle = window->handle;
    // Captures the handle, not the pointer, so a timeout after the window's destruction finds
    // nothing and sends nothing.
    QObject::connect(timer, &QTimer::timeout, [handle, id] {
        if (Window* w = WindowFromHandle(handle)) {
            SendMessage(w, WM_TIMER, static_cast<uintptr_t>(id), 0);
        }
    });
    timer->start(static_cast<int>(milliseconds));
    window->timers[id] = timer;
    // Id 0 is valid, but a result of 0 means failure, so 1 is returned for it; the timer is still
    // stored and reported under id 0.
    return id == 0 ? 1 : id;
}

int KillTimer(Window* window, int id) {
    if (!Alive(window)) {
        return 0;
    }
    auto it = window->timers.find(id);
    if (it == window->timers.end()) {
        return 0;
    }
    // Stopped at once so no further WM_TIMER arrives, but deleted later because a procedure may
    // kill the timer while handling its timeout.
    it->second->stop();
    it->second->deleteLater();
    window->timers.erase(it);
    return 1;
}
