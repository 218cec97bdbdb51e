// Writes the program icon in the sizes of the desktop's icon theme, drawn from "ICON_1":
// make_icons FOLDER writes FOLDER/NxN/apps/NAME.png.

#include <QImage>
#include <QString>
#include <cstdio>
#include <filesystem>

#include "resources/images.h"

namespace {

constexpr int Sizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

// Whole multiples keep the pixels of the drawing sharp; other sizes are smoothed.
QImage Scaled(const QImage& image, int size) {
    const bool whole = size % image.width() == 0;
    return image.scaled(size, size, Qt::IgnoreAspectRatio,
                        whole ? Qt::FastTransformation : Qt::SmoothTransformation);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: make_icons FOLDER NAME\n", stderr);
        return 1;
    }
    const ImageResource* icon = FindIcon("ICON_1");
    if (icon == nullptr) {
        std::fputs("make_icons: no ICON_1\n", stderr);
        return 1;
    }
    const QImage image(reinterpret_cast<const uchar*>(icon->pixels.data()), icon->width,
                       icon->height, icon->width * 4, QImage::Format_ARGB32);
    for (const int size : Sizes) {
        const std::filesystem::path folder = std::filesystem::path(argv[1]) /
                                             (std::to_string(size) + "x" + std::to_string(size)) /
                                             "apps";
        std::filesystem::create_directories(folder);
        const std::filesystem::path file = folder / (std::string(argv[2]) + ".png");
        if (!Scaled(image, size).save(QString::fromStdString(file.string()), "PNG")) {
            std::fprintf(stderr, "make_icons: cannot write %s\n", file.c_str());
            return 1;
        }
    }
    return 0;
}
