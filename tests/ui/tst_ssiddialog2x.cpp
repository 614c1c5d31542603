#include "OffscreenWindowWarnings.h"
#include "PanelShapeCheck.h"
#include "TestSupport.h"

#include "ui/SsidDialog.h"

// The hotspot dialog on screens of two device pixels per unit, as QT_SCALE_FACTOR=2 makes them.
class TestSsidDialog2x : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QCOMPARE(qApp->devicePixelRatio(), 2.0);
        QuorinTest::dropOffscreenWindowWarnings();
    }

    // Where the desktop does not composite, the window is cut to its panel in whole units. No
    // device pixel that the panel paints is cut away with them: the thin border along the
    // rounded corners, finer than a unit, stays whole instead of breaking into dashes.
    void cutToItsPanelWhole()
    {
        QuorinTest::CompositingScope notComposited(false);
        SsidDialog dialog(QStringLiteral("title"), QStringLiteral("ssid"), QStringLiteral("pwd"));
        const QString problem = QuorinTest::shownCutToPanelProblem(&dialog, QStringLiteral("m_pPanel"));
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }
};

QUORIN_TEST_MAIN_2X(TestSsidDialog2x)
#include "tst_ssiddialog2x.moc"
