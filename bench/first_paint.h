#pragma once

// Ends a program at the first paint of its main window and tells the start-up benchmark,
// which started it, when that was and how much memory the program held then: one line
// "MONOTONIC_SECONDS RESIDENT_KIB" on the file descriptor that KMR_FIRST_PAINT_FD names. The
// program exits there and then, without its teardown, which is no part of its start-up.

#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QWidget>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <utility>

#include "tests/support/resident_memory.h"

class FirstPaintProbe : public QObject {
  public:
    // isMainWindow tells the main window among the program's top-level widgets.
    explicit FirstPaintProbe(std::function<bool(const QWidget*)> isMainWindow)
        : isMainWindow_(std::move(isMainWindow)) {
        QCoreApplication::instance()->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (!seen_ && event->type() == QEvent::Paint && object->isWidgetType() &&
            isMainWindow_(static_cast<QWidget*>(object)->window())) {
            seen_ = true;
            // Reported once the paint of the whole window is done and shown.
            QMetaObject::invokeMethod(this, &FirstPaintProbe::Report, Qt::QueuedConnection);
        }
        return false;
    }

  private:
    void Report() {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        const char* fd = std::getenv("KMR_FIRST_PAINT_FD");
        if (fd != nullptr) {
            const std::string line =
                std::to_string(static_cast<double>(now.tv_sec) + now.tv_nsec / 1e9) + " " +
                std::to_string(StatusKiB("VmRSS")) + "\n";
            [[maybe_unused]] const ssize_t written = write(std::atoi(fd), line.data(), line.size());
        }
        _exit(0);
    }

    std::function<bool(const QWidget*)> isMainWindow_;
    bool seen_ = false;
};
