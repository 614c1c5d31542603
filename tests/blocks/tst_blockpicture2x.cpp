#include "BlockPictureCompare.h"
#include "BlockTestSupport.h"
#include "LentScripts.h"
#include "TestSupport.h"

#include "core/LanguageChanger.h"
#include "blocks/Block.h"
#include "blocks/BlockArg.h"
#include "project/ProjectIO.h"
#include "project/ScratchSprite.h"
#include "project/ScratchStage.h"

#include <QGraphicsScene>
#include <QScopeGuard>

#include <memory>

// Blocks on screens of two device pixels per unit, as QT_SCALE_FACTOR=2 makes them (a 2732 x 1536
// screen at scale 2). Glyphs are drawn there from their unhinted outlines, where at one pixel per
// unit they are hinted onto whole pixels; the texts of slots must stand as they do at scale 1.
namespace {

const int kColor = 0x4A6CD4;

} // namespace

class TestBlockPicture2x : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QCOMPARE(qApp->devicePixelRatio(), 2.0);
        m_tables = std::make_unique<QuorinTest::BlockTables>();
        LanguageChanger::getInstance()->setLanguage(LanguageChanger::English);
    }

    void slotTextStandsInTheMiddle_data()
    {
        QTest::addColumn<QString>("letter");
        QTest::addColumn<QString>("text");
        QTest::newRow("drop-down, Latin") << "m" << "A";
        QTest::newRow("drop-down, Chinese") << "m" << "自动";
        QTest::newRow("number with a drop-down") << "d" << "90";
        QTest::newRow("text, Latin") << "s" << "HH";
        QTest::newRow("text, Chinese") << "s" << "中中";
    }

    // As many device pixels above the text's ink as below it, to a pixel.
    void slotTextStandsInTheMiddle()
    {
        QFETCH(QString, letter);
        QFETCH(QString, text);
        BlockArg slot(letter, kColor, letter != QLatin1String("m"), QStringLiteral("menu"), nullptr);
        slot.setArgValue(text, QString());
        const bool white = letter == QLatin1String("m");
        const QPair<int, int> margins = QuorinTest::inkMargins(
            &slot, slot.textRect().adjusted(2, 0, -2, 0),
            [white](QRgb c) {
                // The text colours: white on drop-downs, rgb(67, 67, 67) on the white of editable slots.
                return white ? qRed(c) > 200 && qGreen(c) > 200
                             : qAlpha(c) > 200 && qRed(c) < 110 && qGreen(c) < 110 && qBlue(c) < 110;
            },
            2.0);
        QVERIFY2(margins.first >= 0, "no text drawn");
        QVERIFY2(qAbs(margins.first - margins.second) <= 1,
                 qPrintable(QStringLiteral("%1 above, %2 below").arg(margins.first).arg(margins.second)));
    }

    void dropDownPicture_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("reference");
        QTest::newRow("English") << int(LanguageChanger::English) << "dropdowns-en-200.png";
        QTest::newRow("Simplified Chinese") << int(LanguageChanger::SChinese) << "dropdowns-zh-200.png";
    }

    // Palette blocks with drop-downs and number slots, as recorded at this scale.
    void dropDownPicture()
    {
        QFETCH(int, language);
        QFETCH(QString, reference);
        LanguageChanger::getInstance()->setLanguage(static_cast<LanguageChanger::eLanguage>(language));
        const auto english = qScopeGuard([] { LanguageChanger::getInstance()->setLanguage(LanguageChanger::English); });
        QGraphicsScene scene;
        qreal y = 10;
        for (const char* selector : {"t5_startSmallMotor:", "t5_closeDevice:", "t5_speaker:", "t5_micphone:"}) {
            Block* block = QuorinTest::blockFromRow(QString::fromLatin1(selector));
            QVERIFY(block);
            block->setPos(10, y);
            scene.addItem(block);
            y += 40;
        }
        QuorinTest::compareBlockPicture(scene, QRectF(0, 0, 380, y), 1.0, reference, 2.0);
    }

    // Procedure definitions of a Scratch 2.0 project, each parameter's name in its shape (a
    // hexagon for truth values), as recorded at this scale.
    void procedurePicture()
    {
        std::unique_ptr<ScratchStage> stage(ProjectIO().decodeProjectFromZipFile(
            QuorinTest::fixturesDir() + QStringLiteral("/sb2/procedures-number-number-boolean.sb2")));
        QVERIFY(stage);
        QGraphicsScene scene;
        const QuorinTest::LentScripts scripts(scene, stage->m_sprites.first()->scripts());
        QuorinTest::compareBlockPicture(scene, scripts.pictureArea(), 1.0,
                                        QStringLiteral("procedures-number-number-boolean-200.png"), 2.0);
    }

private:
    std::unique_ptr<QuorinTest::BlockTables> m_tables;
};

QUORIN_TEST_MAIN_2X(TestBlockPicture2x)
#include "tst_blockpicture2x.moc"
