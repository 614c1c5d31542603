// Which of the robot's rejections the links answer and which they hold, step by step: a repeat of
// a rejection answered, the rejections of a transfer given up, the end of a hold by the robot's
// other answer or by the wait running out, and a connection closed.
#include "TestSupport.h"

#include "net/RejectionFilter.h"

#include <QStringList>

namespace {

// Beyond reach: only the steps decide.
constexpr int kWaitMs = 600000;

} // namespace

class TestRejectionFilter : public QObject
{
    Q_OBJECT
private slots:
    void verdicts_data()
    {
        // Steps: "reject" (the verdict is noted: answer or held), "answered" (the robot answered
        // otherwise), "wait out" (the wait ran out: noted whether a rejection was held), "abandon"
        // (a transfer given up), "reset", "forget" (the connection closed).
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("noted");
        QTest::newRow("a rejection, then its repeat")
            << QStringList{"reject", "reject", "answered", "reject"} << QStringList{"answer", "held", "answer"};
        QTest::newRow("a rejection held, then another: one repeats, the other answers")
            << QStringList{"reject", "reject", "reject", "reject"} << QStringList{"answer", "held", "answer", "held"};
        QTest::newRow("the wait runs out: the rejection held answers")
            << QStringList{"reject", "reject", "wait out", "reject", "reject"}
            << QStringList{"answer", "held", "taken", "held", "answer"};
        QTest::newRow("the robot's other answer ends the chance of a repeat")
            << QStringList{"reject", "answered", "reject"} << QStringList{"answer", "answer"};
        QTest::newRow("a transfer given up: every rejection held until the robot answers otherwise")
            << QStringList{"abandon", "reject", "reject", "reject", "answered", "reject"}
            << QStringList{"held", "held", "held", "answer"};
        QTest::newRow("a transfer given up: once the wait runs out, a repeat and an answer again")
            << QStringList{"abandon", "reject", "reject", "wait out", "reject", "reject", "wait out", "reject", "reject"}
            << QStringList{"held", "held", "taken", "held", "answer", "none", "held", "answer"};
        QTest::newRow("reset drops the rejection held, not the chance of a repeat")
            << QStringList{"reject", "reject", "reset", "wait out", "reject", "reject"}
            << QStringList{"answer", "held", "none", "held", "answer"};
        QTest::newRow("a closed connection brings nothing more")
            << QStringList{"reject", "forget", "reject", "abandon", "forget", "reject"}
            << QStringList{"answer", "answer", "answer"};
    }
    void verdicts()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, noted);
        int answeredHeld = 0;
        Net::RejectionFilter filter([&answeredHeld] { ++answeredHeld; });
        QStringList seen;
        for (const QString& step : steps) {
            if (step == QLatin1String("reject")) {
                const bool held = filter.rejected(kWaitMs) == Net::RejectionFilter::Held;
                seen << QString::fromLatin1(held ? "held" : "answer");
                QCOMPARE(filter.holding(), held);
                QCOMPARE(filter.waiting(), held);
            } else if (step == QLatin1String("wait out")) {
                seen << QString::fromLatin1(filter.takeHeld() ? "taken" : "none");
                QVERIFY(!filter.holding() && !filter.waiting());
            } else if (step == QLatin1String("answered")) {
                filter.answered();
            } else if (step == QLatin1String("abandon")) {
                filter.abandon();
            } else if (step == QLatin1String("reset")) {
                filter.reset();
            } else if (step == QLatin1String("forget")) {
                filter.forget();
            }
        }
        QCOMPARE(seen, noted);
        // The link's own wait took what was held; the filter's never ran out.
        QCOMPARE(answeredHeld, 0);
    }

    // The filter's own wait running out hands the rejection held to the link, once; what comes
    // after it is judged as after a wait of the link's.
    void ownWaitRunsOut()
    {
        int answeredHeld = 0;
        Net::RejectionFilter filter([&answeredHeld] { ++answeredHeld; });
        filter.abandon();
        QCOMPARE(filter.rejected(10), Net::RejectionFilter::Held);
        QTRY_COMPARE(answeredHeld, 1);
        QVERIFY(!filter.holding() && !filter.waiting());
        QCOMPARE(filter.rejected(kWaitMs), Net::RejectionFilter::Held);
        QCOMPARE(filter.rejected(kWaitMs), Net::RejectionFilter::Answer);
        QCOMPARE(answeredHeld, 1);
    }
};

QUORIN_TEST_MAIN(TestRejectionFilter)
#include "tst_rejectionfilter.moc"
