#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <vector>

#include "platform/internal.h"
#include "platform/window.h"

namespace {

bool TopLevel(Window* window) {
    return window != nullptr && !window->destroyed && window->frame != nullptr &&
           window->frame->isWindow();
}

bool InNormalState(const QWidget* frame) {
    return (frame->windowState() &
            (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen)) == 0;
}

// Qt takes a frame's geometry for its normal place at every move and resize while the window
// is in the normal state; a window manager that maximizes by resizing the frame first and
// telling the new state after would leave the whole screen as that place. So the frame's last
// few normal places are kept, and a window that turns maximized where it was just moved and
// resized to goes back to where it was before that change: Qt delivers one change of the frame
// as a resize and a move, so at most one place in between mixes the old and the new.
class NormalPlaceKeeper : public QObject {
  public:
    explicit NormalPlaceKeeper(QWidget* frame) : QObject(frame) { frame->installEventFilter(this); }

    QRect Place() const { return places_.empty() ? QRect() : places_.back(); }
    void SetPlace(const QRect& place) { places_.assign(1, place); }

  protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        const auto* frame = static_cast<const QWidget*>(object);
        const QRect now = frame->geometry();
        if (event->type() == QEvent::Move || event->type() == QEvent::Resize) {
            if (InNormalState(frame) && now != Place()) {
                if (places_.size() == KeptPlaces) {
                    places_.erase(places_.begin());
                }
                places_.push_back(now);
            }
        } else if (event->type() == QEvent::WindowStateChange && !InNormalState(frame) &&
                   places_.size() >= 2 && places_.back() == now) {
            places_.pop_back();
            const QRect between = places_.back();
            if (places_.size() >= 2 && Mixes(between, places_[places_.size() - 2], now)) {
                places_.pop_back();
            }
        }
        return false;
    }

  private:
    static constexpr std::size_t KeptPlaces = 3;

    static bool Mixes(const QRect& between, const QRect& before, const QRect& after) {
        return (between.topLeft() == before.topLeft() && between.size() == after.size()) ||
               (between.topLeft() == after.topLeft() && between.size() == before.size());
    }

    std::vector<QRect> places_;
};

// Without a meta-object of its own, the keeper is told from the frame's other children by its
// C++ type.
NormalPlaceKeeper* KeeperOf(QWidget* frame) {
    for (QObject* child : frame->children()) {
        if (auto* keeper = dynamic_cast<NormalPlaceKeeper*>(child)) {
            return keeper;
        }
    }
    return nullptr;
}

}  // namespace

void KeepNormalPlace(QWidget* frame) {
    if (KeeperOf(frame) == nullptr) {
        new NormalPlaceKeeper(frame);
    }
}

int GetWindowPlacement(Window* window, WindowPlacement* placement) {
    if (!TopLevel(window) || placement == nullptr) {
        return 0;
    }
    QWidget* frame = window->frame;
    const NormalPlaceKeeper* keeper = KeeperOf(frame);
    QRect normal = frame->geometry();
    if (!InNormalState(frame)) {
        normal = keeper != nullptr && keeper->Place().isValid() ? keeper->Place()
                                                                : frame->normalGeometry();
    }
    placement->normalPosition = RectOf(normal);
    placement->showCommand = frame->isMaximized()   ? SW_SHOWMAXIMIZED
                             : frame->isMinimized() ? SW_SHOWMINIMIZED
                                                    : SW_SHOWNORMAL;
    return 1;
}

int SetWindowPlacement(Window* window, const WindowPlacement* placement) {
    if (!TopLevel(window) || placement == nullptr) {
        return 0;
    }
    QWidget* frame = window->frame;
    const Rect& r = placement->normalPosition;
    frame->setWindowState(Qt::WindowNoState);
    frame->setGeometry(r.left, r.top, std::max(r.right - r.left, 0), std::max(r.bottom - r.top, 0));
    if (NormalPlaceKeeper* keeper = KeeperOf(frame)) {
        keeper->SetPlace(frame->geometry());
    }
    if (placement->showCommand == SW_SHOWMAXIMIZED) {
        // Shown at once when visible, else when it is next shown.
        frame->setWindowState(Qt::WindowMaximized);
    }
    return 1;
}

std::vector<Rect> GetScreenWorkAreas() {
    std::vector<Rect> areas;
    for (const QScreen* screen : QGuiApplication::screens()) {
        areas.push_back(RectOf(screen->availableGeometry()));
    }
    return areas;
}

int SetMinimumClientSize(Window* window, int width, int height) {
    if (!TopLevel(window) || window->widget == nullptr) {
        return 0;
    }
    window->widget->setMinimumSize(std::max(width, 0), std::max(height, 0));
    // The frame's own minimum follows from its layout (menu bar and client) at once, so that a
    // window smaller than that grows now rather than at the next event.
    if (QLayout* layout = window->frame->layout()) {
        layout->activate();
    }
    return 1;
}
