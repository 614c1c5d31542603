/*
 * Keeps the picture list in a function-local static, so it exists before any static initialiser
 * adds to it.
 */
#include "ArtRegistry.h"

std::vector<ArtPiece>& artPieces()
{
    static std::vector<ArtPiece> pieces;
    return pieces;
}

bool registerArt(const QString& path, QSize size, std::function<void(QPainter&, const QSize&)> draw)
{
    artPieces().push_back({path, size, std::move(draw)});
    return true;
}
