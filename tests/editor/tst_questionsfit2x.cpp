#include "LongNameQuestions.h"
#include "OffscreenWindowWarnings.h"
#include "TestSupport.h"

// The documents' questions about a file whose name is wider than any line, on a screen of two
// device pixels a unit (QT_SCALE_FACTOR=2), where texts are drawn unhinted and wider: each stands
// within the available area with its whole text, in the three languages (tst_questionsfit: the
// same at scale 1).
class TestQuestionsFit2x : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QCOMPARE(qApp->devicePixelRatio(), 2.0);
        QuorinTest::dropOffscreenWindowWarnings();
    }

    void longNameQuestionsShowWhole_data() { QuorinTest::addLongNameQuestionTable(); }
    void longNameQuestionsShowWhole() { QuorinTest::checkLongNameQuestionShowsWhole(); }
};

QUORIN_TEST_MAIN_2X(TestQuestionsFit2x)
#include "tst_questionsfit2x.moc"
