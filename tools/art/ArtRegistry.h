#pragma once

#include <QPainter>
#include <QSize>
#include <QString>

#include <functional>
#include <vector>

// One picture of the built-in resources: its path under res/, its pixel size and how to draw it.
struct ArtPiece
{
    QString path;
    QSize size;
    std::function<void(QPainter&, const QSize&)> draw;
};

std::vector<ArtPiece>& artPieces();

// Registers a picture at static-initialisation time: static const bool x = registerArt(...);
bool registerArt(const QString& path, QSize size, std::function<void(QPainter&, const QSize&)> draw);
