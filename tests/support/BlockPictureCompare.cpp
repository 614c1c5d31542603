/*
 * Draws an area of a scene, or takes layout lines, and either records the result as a reference or
 * checks it against the recorded one. Both compare functions take the same path: fonts first, then
 * the choice between recording and comparing. Recording ends in a skip, so such a run does not
 * pass as a comparison. The QtTest macros return only from the function they stand in, so a caller
 * with more steps must ask currentTestFailed() itself.
 */
#include "BlockPictureCompare.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QGraphicsScene>
#include <QPainter>
#include <QtTest>

#include "TestSupport.h"

#include "core/CSS.h"

namespace QuorinTest {

namespace {

// Pixels whose largest channel difference exceeds the tolerance; the largest difference seen.
int differingPixels(const QImage& a, const QImage& b, int tolerance, int* p_pLargest)
{
    // Reads the lines as raw 32-bit pixels and takes the bounds from the first image: both must
    // have the same size and a 32-bit format, which compareBlockPicture sees to before the call.
    // Alpha is not compared.
    int count = 0;
    *p_pLargest = 0;
    for (int y = 0; y < a.height(); ++y) {
        const QRgb* lineA = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const QRgb* lineB = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            // For (10, 20, 30) against (10, 50, 28) the differences are 0, 30 and 2, so d is 30
            // and the pixel counts at a tolerance of 24; a difference of exactly 24 would not.
            const int d = qMax(qMax(qAbs(qRed(lineA[x]) - qRed(lineB[x])), qAbs(qGreen(lineA[x]) - qGreen(lineB[x]))),
                               qAbs(qBlue(lineA[x]) - qBlue(lineB[x])));
            *p_pLargest = qMax(*p_pLargest, d);
            if (d > tolerance)
                ++count;
        }
    }
    return count;
}

// References are recorded and compared with the tests' own fonts only (tests/CMakeLists.txt sets
// them for these tests): with the machine's fonts every text would differ.
void verifyTestFonts()
{
    // QFontInfo names the font actually matched, not the one asked for, so a substitute for a
    // missing font shows here.
    const QString family = QFontInfo(CSS::font()).family();
    QVERIFY2(qEnvironmentVariable("FONTCONFIG_FILE").endsWith(QStringLiteral("/fixtures/fonts/fonts.conf"))
                 && family == QLatin1String("DejaVu Sans"),
             qPrintable(QStringLiteral("drawn in %1; block pictures are drawn with the tests' fonts: "
                                       "FONTCONFIG_FILE=tests/fixtures/fonts/fonts.conf (ctest sets it), "
                                       "fonts-dejavu-core and fonts-noto-cjk installed (tools/install-deps.sh)")
                            .arg(family)));
}

} // namespace

QString blockReferencePath(const QString& name)
{
    return fixturesDir() + QStringLiteral("/blocks/") + name;
}

bool updatingBlockReferences()
{
    return qEnvironmentVariableIntValue("QUORIN_UPDATE_REFERENCES") == 1;
}

QImage renderBlocks(QGraphicsScene& scene, const QRectF& source, qreal zoom, qreal devicePixelRatio)
{
    // An area of 100 x 50 at zoom 1.5 gives a target of 150 x 75; at a device pixel ratio of 2 the
    // image has 300 x 150 pixels.
    const QSizeF target = source.size() * zoom;
    QImage image((target * devicePixelRatio).toSize(), QImage::Format_ARGB32_Premultiplied);
    // Set before the painter starts, so that it draws in target units. Without it a ratio of 2
    // would leave the drawing in the top-left quarter.
    image.setDevicePixelRatio(devicePixelRatio);
    // A new QImage holds uninitialised memory; pixels that the scene leaves bare must be the same
    // on every run.
    image.fill(Qt::white);
    QPainter painter(&image);
    scene.render(&painter, QRectF(QPointF(0, 0), target), source);
    return image;
}

void compareBlockLayout(const QStringList& layout, const QString& name)
{
    verifyTestFonts();
    // Without this return, a run with the wrong fonts would go on and could record them as the
    // reference.
    if (QTest::currentTestFailed())
        return;
    QFile file(blockReferencePath(name));
    if (updatingBlockReferences()) {
        QDir().mkpath(QFileInfo(file).path());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Text));
        file.write(layout.join(QLatin1Char('\n')).toUtf8() + '\n');
        QSKIP("reference recorded");
    }
    QVERIFY2(file.open(QIODevice::ReadOnly | QIODevice::Text), qPrintable(file.fileName()));
    // Skipping empty parts drops the newline written at the end. It would drop empty layout lines
    // too, so a layout must not contain them.
    const QStringList expected = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The shared lines come before the sizes, so that a failure shows the first line that differs
    // rather than just two counts.
    for (int i = 0; i < qMin(expected.size(), layout.size()); ++i)
        QCOMPARE(layout.at(i), expected.at(i));
    QCOMPARE(layout.size(), expected.size());
}

void compareBlockPicture(QGraphicsScene& scene, const QRectF& source, qreal zoom, const QString& name,
                         qreal devicePixelRatio)
{
    verifyTestFonts();
    if (QTest::currentTestFailed())
        return;
    const QImage picture = renderBlocks(scene, source, zoom, devicePixelRatio);
    const QString path = blockReferencePath(name);
    if (updatingBlockReferences()) {
        QDir().mkpath(QFileInfo(path).path());
        QVERIFY(picture.save(path));
        QSKIP("reference recorded");
    }
    QImage expected(path);
    QVERIFY2(!expected.isNull(), qPrintable(path));
    // The loaded file may come in another pixel format, which differingPixels would misread.
    expected = expected.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QCOMPARE(picture.size(), expected.size());
    int largest = 0;
    // The limit below grows with the area: 400 x 300 pixels allow 120000 / 2000 = 60 differing
    // ones, and a picture under 2000 pixels allows none.
    const int differing = differingPixels(picture, expected, 24, &largest);
    // A few edge pixels may round the other way; no shape, shadow or text may move.
    if (differing > picture.width() * picture.height() / 2000) {
        // Saved before QFAIL, which leaves the function.
        picture.save(QDir::temp().filePath(QFileInfo(name).completeBaseName() + QStringLiteral("-actual.png")));
        QFAIL(qPrintable(QStringLiteral("%1 pixels differ by more than 24 (largest %2)").arg(differing).arg(largest)));
    }
}

} // namespace QuorinTest
