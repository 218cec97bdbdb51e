#include "platform/drop_files.h"

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <map>
#include <vector>

#include "platform/internal.h"

namespace {

std::map<uintptr_t, std::vector<std::string>> Drops;
uintptr_t NextDrop = 1;

std::vector<std::string> LocalFiles(const QMimeData* data) {
    std::vector<std::string> files;
    if (data == nullptr || !data->hasUrls()) {
        return files;
    }
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile()) {
            files.push_back(SystemFileName(url));
        }
    }
    return files;
}

}  // namespace

void DragAcceptFiles(Window* window, int accept) {
    if (window != nullptr && !window->destroyed && window->frame != nullptr) {
        window->frame->window()->setAcceptDrops(accept != 0);
    }
}

bool OfferedFiles(const QMimeData* data) {
    return !LocalFiles(data).empty();
}

// The window system waits for the drop to be taken: the files are handed on in a posted message,
// so that what the window does with them (questions, messages) runs after the drop has ended.
bool TakeDroppedFiles(Window* window, const QMimeData* data) {
    std::vector<std::string> files = LocalFiles(data);
    if (files.empty() || window == nullptr || window->destroyed) {
        return false;
    }
    const uintptr_t drop = NextDrop++;
    Drops[drop] = std::move(files);
    PostMessage(window, WM_DROPFILES, drop, 0);
    return true;
}

int DragQueryFileCount(uintptr_t drop) {
    const auto it = Drops.find(drop);
    return it != Drops.end() ? static_cast<int>(it->second.size()) : 0;
}

std::string DragQueryFile(uintptr_t drop, int index) {
    const auto it = Drops.find(drop);
    if (it == Drops.end() || index < 0 || index >= static_cast<int>(it->second.size())) {
        return std::string();
    }
    return it->second[static_cast<size_t>(index)];
}

void DragFinish(uintptr_t drop) {
    Drops.erase(drop);
}
