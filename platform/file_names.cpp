#include "platform/file_names.h"

#include <QFile>
#include <QUrl>
#include <algorithm>
#include <vector>

#include "platform/internal.h"

#ifndef _WIN32
#include <dirent.h>
#include <sys/stat.h>
#endif

namespace {

std::string Bytes(const QByteArray& bytes) {
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

#ifndef _WIN32

constexpr std::string_view Replacement = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

bool Exists(const std::string& path) {
    struct stat status {};
    return lstat(path.c_str(), &status) == 0;
}

// The entry of folder whose name Qt shows as the given text; the text itself when there is no
// such entry or more than one (a new name, or one that cannot be told apart).
std::string EntryShownAs(const std::string& folder, const std::string& shown) {
    DIR* directory = opendir(folder.empty() ? "." : folder.c_str());
    if (directory == nullptr) {
        return shown;
    }
    const QString text = QFile::decodeName(QByteArray::fromStdString(shown));
    std::vector<std::string> matches;
    while (const dirent* entry = readdir(directory)) {
        if (QFile::decodeName(entry->d_name) == text) {
            matches.emplace_back(entry->d_name);
        }
    }
    closedir(directory);
    return matches.size() == 1 ? matches.front() : shown;
}

// A name that came back from Qt's text with U+FFFD in place of bytes it could not decode: each
// such part of the path is matched against the entries of its folder.
std::string Resolved(const std::string& name) {
    if (name.find(Replacement) == std::string::npos || Exists(name)) {
        return name;
    }
    std::string path;
    size_t start = 0;
    while (start <= name.size()) {
        const size_t end = std::min(name.find('/', start), name.size());
        const std::string part = name.substr(start, end - start);
        const std::string folder = path;
        path += part.find(Replacement) == std::string::npos ? part : EntryShownAs(folder, part);
        if (end < name.size()) {
            path += '/';
        }
        start = end + 1;
    }
    return path;
}

#else

std::string Resolved(const std::string& name) {
    return name;
}

#endif

}  // namespace

std::string FileNameText(std::string_view systemName) {
    return Bytes(FileNameQString(systemName).toUtf8());
}

std::string SystemFileName(const QString& name) {
    return Resolved(Bytes(QFile::encodeName(name)));
}

std::string SystemFileName(const QUrl& url) {
#ifndef _WIN32
    // The URL keeps the bytes percent-encoded where they are no text; decoding the path gives
    // them back as they are.
    if (url.host().isEmpty() || url.host() == "localhost") {
        const QString encoded = url.path(QUrl::FullyEncoded);
        return Resolved(Bytes(QByteArray::fromPercentEncoding(encoded.toLatin1())));
    }
#endif
    return SystemFileName(url.toLocalFile());
}

QString FileNameQString(std::string_view systemName) {
    return QFile::decodeName(
        QByteArray(systemName.data(), static_cast<qsizetype>(systemName.size())));
}
