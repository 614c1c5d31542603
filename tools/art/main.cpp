// Draws the application's built-in pictures into res/. Usage: make_art <res folder> [path filter]
#include "ArtRegistry.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QTextStream>

#include <png.h>

#include <cstdio>
#include <memory>

namespace {

// Writes the picture as an 8-bit RGBA PNG whose rows are stored unfiltered, at the strongest
// compression: the application decodes such files faster at start-up than adaptively filtered
// ones (no Paeth unfiltering), and for this kind of artwork they are no larger.
bool savePng(const QImage& picture, const QString& path)
{
    const QImage rgba = picture.convertToFormat(QImage::Format_RGBA8888);
    const std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(QFile::encodeName(path).constData(), "wb"),
                                                      &std::fclose);
    if (!file)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file.get());
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(png, 9);
    png_set_IHDR(png, info, rgba.width(), rgba.height(), 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < rgba.height(); ++y)
        png_write_row(png, rgba.constScanLine(y));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        QTextStream(stderr) << "usage: make_art <res folder> [filter]\n";
        return 2;
    }
    const QDir res(QString::fromLocal8Bit(argv[1]));
    const QString filter = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    int written = 0;
    for (const ArtPiece& piece : artPieces()) {
        if (!filter.isEmpty() && !piece.path.contains(filter))
            continue;
        // Each picture at the size it is shown, and at twice that as "name@2x.png" for screens
        // of high density (Qt picks that file for them).
        for (const int scale : {1, 2}) {
            QImage image(piece.size * scale, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            {
                QPainter painter(&image);
                painter.setRenderHint(QPainter::Antialiasing);
                painter.setRenderHint(QPainter::TextAntialiasing);
                painter.setRenderHint(QPainter::SmoothPixmapTransform);
                painter.scale(scale, scale);
                piece.draw(painter, piece.size);
            }
            const QFileInfo file(res.filePath(piece.path));
            const QString target = scale == 1 ? file.filePath()
                                              : file.path() + QLatin1Char('/') + file.completeBaseName()
                                                    + QStringLiteral("@2x.") + file.suffix();
            QDir().mkpath(file.absolutePath());
            if (!savePng(image, target)) {
                QTextStream(stderr) << "cannot write " << target << "\n";
                return 1;
            }
            ++written;
        }
    }
    QTextStream(stdout) << written << " pictures written\n";
    return 0;
}
