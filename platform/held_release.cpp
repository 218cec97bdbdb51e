/*
 * Runs one pass of Qt's event loop with a filter on the whole application, which sees an event
 * before its receiver does, swallows a matching mouse release and notes that in a flag for the
 * caller.
 */
#include "platform/held_release.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMouseEvent>

#include "platform/internal.h"

namespace {

class ReleaseHolder : public QObject {
  public:
    explicit ReleaseHolder(Window* dialog) : dialog(dialog) {}

    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() != QEvent::MouseButtonRelease) {
            return false;
        }
        const auto* mouse = static_cast<QMouseEvent*>(event);
        auto* widget = qobject_cast<QWidget*>(object);
        if (mouse->button() != Qt::LeftButton || widget == nullptr) {
            return false;
        }
        Window* control = WindowOfWidget(widget);
        // A release outside the control's rectangle passes, because Qt takes it as a cancelled
        // press and sends no click.
        if (control == nullptr || control->kind != WindowKind::Control ||
            IsChild(dialog, control) == 0 ||
            !widget->rect().contains(mouse->position().toPoint())) {
            return false;
        }
        // The button never sees the swallowed release, so it is raised here; setDown sends no
        // click.
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            button->setDown(false);
        }
        held = true;
        return true;
    }

    Window* dialog;
    bool held = false;
};

}  // namespace

int HandleEventsHoldingControlRelease(Window* dialog) {
    ReleaseHolder holder(dialog);
    qApp->installEventFilter(&holder);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    qApp->removeEventFilter(&holder);
    return holder.held ? 1 : 0;
}
