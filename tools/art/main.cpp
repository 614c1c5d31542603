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
            if (!image.save(target)) {
                QTextStream(stderr) << "cannot write " << target << "\n";
                return 1;
            }
            ++written;
        }
    }
    QTextStream(stdout) << written << " pictures written\n";
    return 0;
}
