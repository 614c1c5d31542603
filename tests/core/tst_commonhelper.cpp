/*
 * Checks the shared helper object: the project type signal, delayed callbacks, the colour and
 * number functions, and the lookup that tells whether the network can be reached. The signal and
 * timer tests work on the one object that helper() returns, so the wait tests end by checking that
 * no wait and no timer is left over for the next test. The pure functions are driven by data rows.
 * The reachability tests take their host from the settings, so they open a sandbox and call
 * Config::load() before they set it.
 */
#include "TestSupport.h"

#include "LoggingRules.h"
#include "MessageCapture.h"

#include "core/CommonHelper.h"
#include "core/Config.h"

#include <QSignalSpy>
#include <QTimer>

namespace {

CommonHelper* helper()
{
    return CommonHelper::getInstance();
}

// Counts the QTimer objects still parented to the helper, at any depth. pendingWaits() is the
// helper's own count; this one also finds a timer that outlives its wait.
int pendingTimers()
{
    return helper()->findChildren<QTimer*>().size();
}

} // namespace

class TestCommonHelper : public QObject
{
    Q_OBJECT
private slots:
    void projectTypeAnnouncedOnEverySet()
    {
        QSignalSpy spy(helper(), &CommonHelper::projectTypeChanged);
        helper()->setProjectType(27);
        // The same number set again still gives a signal, and a negative one is passed on as it
        // is: 27, 27, -3 make three signals.
        helper()->setProjectType(27);
        helper()->setProjectType(-3);
        QCOMPARE(spy.count(), 3);
        QCOMPARE(spy.at(0).at(0).toInt(), 27);
        QCOMPARE(spy.at(1).at(0).toInt(), 27);
        QCOMPARE(spy.at(2).at(0).toInt(), -3);
        QCOMPARE(helper()->getProjectType(), -3);
    }

    void zeroWaitRunsLaterOnce()
    {
        int runs = 0;
        helper()->wait(0, [&runs] { ++runs; });
        // Still 0 here: even a wait of 0 ms calls back from the event loop, not from inside
        // wait().
        QCOMPARE(runs, 0);
        QTRY_COMPARE(runs, 1);
        // Time for a repeating timer to fire again; a single shot leaves the count at 1.
        QTest::qWait(20);
        QCOMPARE(runs, 1);
        QCOMPARE(helper()->pendingWaits(), 0);
        QCOMPARE(pendingTimers(), 0);
    }

    void waitsEndInOrderOfExpiry()
    {
        QStringList order;
        // Started first but due last, so the list shows the order of expiry and not that of the
        // calls.
        helper()->wait(100, [&order] { order << "100 ms"; });
        helper()->wait(50, [&order] { order << "50 ms"; });
        QCOMPARE(helper()->pendingWaits(), 2);
        QTRY_COMPARE(order.size(), 2);
        QCOMPARE(order, (QStringList{"50 ms", "100 ms"}));
        QTest::qWait(20);
        QCOMPARE(order.size(), 2);
        QCOMPARE(helper()->pendingWaits(), 0);
        QCOMPARE(pendingTimers(), 0);
    }

    void callbackStartsAnotherWait()
    {
        QStringList order;
        helper()->wait(0, [&order] {
            order << "outer";
            // Must return at once, so "outer done" comes before "inner". The inner callback runs
            // after the outer one has ended, so it refers to the test's list and to nothing local
            // to the outer one.
            helper()->wait(10, [&order] { order << "inner"; });
            order << "outer done";
        });
        QTRY_COMPARE(order.size(), 3);
        QCOMPARE(order, (QStringList{"outer", "outer done", "inner"}));
        QCOMPARE(helper()->pendingWaits(), 0);
        QCOMPARE(pendingTimers(), 0);
    }

    void colorWithBrightness_data()
    {
        QTest::addColumn<QColor>("color");
        QTest::addColumn<int>("brightness");
        QTest::addColumn<QColor>("expected");
        QTest::newRow("grey stays grey") << QColor(128, 128, 128) << 200 << QColor(200, 200, 200);
        QTest::newRow("black to white") << QColor(Qt::black) << 255 << QColor(Qt::white);
        QTest::newRow("half-transparent comes back opaque")
            << QColor(255, 0, 0, 128) << 255 << QColor(255, 0, 0, 255);
        QTest::newRow("hue and saturation kept")
            << QColor::fromHsv(210, 180, 90) << 235 << QColor::fromHsv(210, 180, 235);
        QTest::newRow("darkened to black") << QColor(40, 160, 220) << 0 << QColor(0, 0, 0);
    }
    void colorWithBrightness()
    {
        QFETCH(QColor, color);
        QFETCH(int, brightness);
        QFETCH(QColor, expected);
        const QColor result = CommonHelper::colorWithBrightness(color, brightness);
        // Compared as rgba() because QColor's == also compares the colour model, and fromHsv()
        // gives another model than the RGB constructor.
        QCOMPARE(result.rgba(), expected.rgba());
        QCOMPARE(result.value(), brightness);
        QCOMPARE(result.alpha(), 255);
    }

    void clamp_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("low");
        QTest::addColumn<int>("high");
        QTest::addColumn<int>("expected");
        QTest::newRow("above") << 5 << 0 << 3 << 3;
        QTest::newRow("below") << -7 << 0 << 3 << 0;
        QTest::newRow("inside") << 2 << 0 << 3 << 2;
        // With crossed limits the upper one wins, as if it were applied last: 2 is raised to 5,
        // then cut to 1.
        QTest::newRow("low above high") << 2 << 5 << 1 << 1;
        QTest::newRow("empty range") << 0 << 0 << -1 << -1;
        QTest::newRow("motor speed") << 150 << -100 << 100 << 100;
        QTest::newRow("value and low swapped") << 0 << 5 << 3 << 3;
        QTest::newRow("low and value swapped") << 5 << 0 << 3 << 3;
    }
    void clamp()
    {
        QFETCH(int, value);
        QFETCH(int, low);
        QFETCH(int, high);
        QFETCH(int, expected);
        QCOMPARE(::clamp(value, low, high), expected);
    }

    void intervalMap_data()
    {
        QTest::addColumn<QList<int>>("args"); // inLow, inHigh, outLow, outHigh, value
        QTest::addColumn<int>("expected");
        // 20 + (125 - 90) * (31 - 20) / (161 - 90) = 20 + 385 / 71 = 25.42, and the fraction is
        // dropped.
        QTest::newRow("25.42 truncated") << QList<int>{90, 161, 20, 31, 125} << 25;
        QTest::newRow("16.5 truncated") << QList<int>{95, 257, 14, 19, 176} << 16;
        QTest::newRow("below range") << QList<int>{95, 257, 14, 19, 10} << 14;
        QTest::newRow("at low edge") << QList<int>{95, 257, 14, 19, 95} << 14;
        QTest::newRow("at high edge") << QList<int>{95, 257, 14, 19, 257} << 19;
        QTest::newRow("above range") << QList<int>{95, 257, 14, 19, 1000} << 19;
        // A range of 10..10 has no slope, as it would divide by zero; the result is 0 although the
        // output range is 1..5.
        QTest::newRow("empty input range") << QList<int>{10, 10, 1, 5, 3} << 0;
        QTest::newRow("-1.5 toward zero") << QList<int>{0, 10, 0, -5, 3} << -1;
        // 3 is already above inHigh 0, so the result is outHigh 5; a straight line through both
        // ends would give 3.8.
        QTest::newRow("reversed input range") << QList<int>{10, 0, 1, 5, 3} << 5;
        QTest::newRow("reversed output range") << QList<int>{0, 10, 20, 10, 5} << 15;
    }
    void intervalMap()
    {
        QFETCH(QList<int>, args);
        QFETCH(int, expected);
        QCOMPARE(::intervalMap(args[0], args[1], args[2], args[3], args[4]), expected);
    }

    void reachabilityHostIsASetting()
    {
        QuorinTest::SandboxScope sandbox;
        Config::load();
        QCOMPARE(CommonHelper::reachabilityHost(), CommonHelper::DefaultReachabilityHost);
        Config::setValue(CommonHelper::ReachabilityHostKey, "localhost");
        QCOMPARE(CommonHelper::reachabilityHost(), QStringLiteral("localhost"));
    }

    // Only names that the machine settles itself: "localhost" from the hosts file, and a name
    // that is not a valid host name at all, so no lookup leaves the machine.
    void reachability_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("reachable");
        QTest::addColumn<QString>("debugLine");
        QTest::newRow("localhost") << "localhost" << true << "Lookup successful:";
        QTest::newRow("invalid name") << "no such host.invalid" << false << "Lookup failed:";
    }
    void reachability()
    {
        QFETCH(QString, host);
        QFETCH(bool, reachable);
        QFETCH(QString, debugLine);
        QuorinTest::SandboxScope sandbox;
        Config::load();
        Config::setValue(CommonHelper::ReachabilityHostKey, host);

        MessageCapture capture;
        // Turns on the debug lines that the capture is searched for. The spy is in place before
        // the lookup starts, so its signal cannot be missed.
        LoggingRules rules(QStringLiteral("quorin.core.debug=true"));
        QSignalSpy spy(helper(), &CommonHelper::sigLookUpHostResult);
        helper()->checkNetWorkOnline();
        QTRY_COMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toBool(), reachable);
        QVERIFY(capture.contains(debugLine));
        QTest::qWait(20);
        QCOMPARE(spy.count(), 1);
    }
};

QUORIN_TEST_MAIN(TestCommonHelper)
#include "tst_commonhelper.moc"
