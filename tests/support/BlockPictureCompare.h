#pragma once

#include <QImage>
#include <QRectF>
#include <QString>
#include <QStringList>

class QGraphicsScene;

namespace QuorinTest {

// Block layouts and pictures compared with references recorded from earlier builds in
// tests/fixtures/blocks; QUORIN_UPDATE_REFERENCES=1 records them anew. Pictures are compared
// within a small tolerance, so that a few edge pixels may round the other way. Both are drawn with
// the tests' own fonts (tests/fixtures/fonts/fonts.conf, which ctest names in FONTCONFIG_FILE):
// elsewhere they fail.

QString blockReferencePath(const QString& name);
bool updatingBlockReferences();

// The area of the scene at the zoom, on white, on an image of the device pixel ratio.
QImage renderBlocks(QGraphicsScene& scene, const QRectF& source, qreal zoom, qreal devicePixelRatio = 1);

// Compares lines with the reference file of that name, or records them.
void compareBlockLayout(const QStringList& layout, const QString& name);
// Compares the rendered area with the reference picture of that name, or records it.
void compareBlockPicture(QGraphicsScene& scene, const QRectF& source, qreal zoom, const QString& name,
                         qreal devicePixelRatio = 1);

} // namespace QuorinTest
