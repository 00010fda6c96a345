// Makes one thumbnail the way the thumbnail step does (release, load, fit, save at quality
// 75), so bench/run.sh can time it and measure its memory against other tools.

#include "imaging/Img.h"
#include "imaging/modExif.h"

#include <QFileInfo>

#include <cstdio>
#include <cstdlib>
#include <exception>

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 5) {
        std::fprintf(stderr, "usage: %s PHOTO THUMB [BOX_WIDTH BOX_HEIGHT]\n", argv[0]);
        return 2;
    }
    const QString photo = QString::fromLocal8Bit(argv[1]), thumb = QString::fromLocal8Bit(argv[2]);
    const int width = argc == 5 ? std::atoi(argv[3]) : 200, height = argc == 5 ? std::atoi(argv[4]) : 200;
    Img::JpegQuality = 75;
    Img::ReleaseImage();
    if (!Img::LoadImageFile(photo)) {
        std::fprintf(stderr, "cannot load %s\n", argv[1]);
        return 1;
    }
    Img::ResizeToFit(width, height);
    try {
        Img::SaveImage(thumb);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
    }
    modExif::ShutdownGdiPlus();
    return QFileInfo::exists(thumb) ? 0 : 1;
}
