#include "LastingMessages.h"
#include "OffscreenWindowWarnings.h"
#include "PanelShapeCheck.h"
#include "TestSupport.h"
#include "ToastTextChecks.h"

#include "widgets/MessageDialog.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScopeGuard>
#include <QScreen>

// Toasts on screens of two device pixels per unit, as QT_SCALE_FACTOR=2 makes them: texts are drawn
// unhinted and wider there.
class TestMessageDialog2x : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QCOMPARE(qApp->devicePixelRatio(), 2.0);
        QuorinTest::dropOffscreenWindowWarnings();
    }

    // The messages that stay until clicked hold every line of their text, the kept name whole,
    // with long project names in the three languages (tst_messagedialog: the same at scale 1).
    void lastingMessagesShowWhole_data() { QuorinTest::addLastingMessageTable(); }
    void lastingMessagesShowWhole() { QuorinTest::checkLastingMessageShowsWhole(); }

    // Thai followed by emoji and other long words wrap between whole characters, every line within
    // the box; texts larger than the screen scroll within it; a name just wider than a line shows
    // whole (tst_messagedialog: the same at scale 1).
    void mixedScriptsWrapWhole_data() { QuorinTest::addMixedScriptTable(); }
    void mixedScriptsWrapWhole() { QuorinTest::checkMixedScriptsWrapWhole(); }
    void largeTextsScrollWhole_data() { QuorinTest::addLargeTextTable(); }
    void largeTextsScrollWhole() { QuorinTest::checkLargeTextScrollsWhole(); }
    void nameJustWiderThanALineShowsWhole() { QuorinTest::checkNameJustWiderThanALine(); }

    // Where the desktop does not composite, a box grown for its text is cut to its picture in
    // whole units, the rounded corners of the taller box left out and no device pixel that the
    // picture paints cut away.
    void grownBoxIsCutToItsPictureWhole()
    {
        const QuorinTest::CompositingScope notComposited(false);
        QWidget window;
        window.setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
        MessageDialog::setDefaultParent(&window);
        const auto reset = qScopeGuard([] { MessageDialog::setDefaultParent(nullptr); });
        MessageDialog::lastingWarning(QStringLiteral("文件在保存时被其他程序修改了。原来的文件保留为 "
                                                     "Unit 3 - Robot lights and sounds - final version for class "
                                                     "5B.kept-qEUVdBO0.sb2。\n保存时发现其他程序的文件，已保留为 "
                                                     ".quorin-save-3f9a0c7d12e4b856-48213-kQ7vXbTz/new。"),
                                      &window);
        QPointer<MessageDialog> toast = window.findChild<MessageDialog*>();
        QVERIFY(toast);
        const auto done = qScopeGuard([&toast] { delete toast.data(); });
        QVERIFY2(toast->boxOnScreen().height() > 80, qPrintable(QString::number(toast->boxOnScreen().height())));
        const QString problem = QuorinTest::shownCutToPanelProblem(toast, QStringLiteral("MessageDialog-box"));
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }
};

QUORIN_TEST_MAIN_2X(TestMessageDialog2x)
#include "tst_messagedialog2x.moc"
