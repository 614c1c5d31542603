#include "LongNameQuestions.h"
#include "OffscreenWindowWarnings.h"
#include "TestSupport.h"

// The documents' questions about a file whose name is wider than any line: each stands within the
// screen's available area with its whole text, in the three languages (tst_questionsfit2x: the
// same at scale 2).
class TestQuestionsFit : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QuorinTest::dropOffscreenWindowWarnings(); }

    void longNameQuestionsShowWhole_data() { QuorinTest::addLongNameQuestionTable(); }
    void longNameQuestionsShowWhole() { QuorinTest::checkLongNameQuestionShowsWhole(); }
};

QUORIN_TEST_MAIN(TestQuestionsFit)
#include "tst_questionsfit.moc"
