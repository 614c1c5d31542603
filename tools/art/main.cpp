// Draws the application's built-in pictures into res/. Usage: make_art <res folder> [path filter]
#include "ArtRegistry.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QTextStream>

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
        QImage image(piece.size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setRenderHint(QPainter::TextAntialiasing);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            piece.draw(painter, piece.size);
        }
        const QString target = res.filePath(piece.path);
        QDir().mkpath(QFileInfo(target).absolutePath());
        if (!image.save(target)) {
            QTextStream(stderr) << "cannot write " << target << "\n";
            return 1;
        }
        ++written;
    }
    QTextStream(stdout) << written << " pictures written\n";
    return 0;
}
