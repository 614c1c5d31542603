/*
 * Checks by project type whether a controller version counts as compatible and may take a firmware
 * update, and how versions are written as dotted text. Each slot ending in _data fills a table,
 * and Qt Test runs its partner once per row. The compatibility checks and the dotted forms get all
 * their input as arguments. The hex text conversion takes only the text, so the project type is
 * set on the CommonHelper singleton before the call and reset after the row.
 */
#include "TestSupport.h"

#include "core/CommonHelper.h"
#include "update/VersionCheck.h"

class TestVersionCheck : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this after each row, even one that failed and returned early, so a type set by
    // coreboxVersionHex() does not reach the next row.
    void cleanup() { CommonHelper::getInstance()->setProjectType(27); }

    void compatibility_data()
    {
        QTest::addColumn<int>("projectType");
        QTest::addColumn<int>("version");
        QTest::addColumn<bool>("compatible");
        QTest::addColumn<bool>("firmwareUpdate");

        // The version holds one part per byte, the first in the highest: 0x04080102 is 4.8.1.2.
        // Comparing the whole numbers therefore orders versions, and 0x04080101 falls one short.
        QTest::newRow("8 one below its floor") << 8 << 0x04080101 << false << false;
        QTest::newRow("8 at its floor") << 8 << 0x04080102 << true << false;
        QTest::newRow("73 at its floor") << 73 << 0x04080102 << true << false;
        QTest::newRow("75 far above its floor") << 75 << 0x7FFFFFFF << true << false;
        QTest::newRow("8 small code") << 8 << 10181 << false << false;
        QTest::newRow("25 one below") << 25 << 10180 << false << false;
        QTest::newRow("25 at floor") << 25 << 10181 << true << true;
        QTest::newRow("27 one below") << 27 << 10180 << false << false;
        QTest::newRow("27 at floor") << 27 << 10181 << true << true;
        QTest::newRow("30 above floor") << 30 << 20000 << true << true;
        QTest::newRow("10 one below") << 10 << 10135 << false << false;
        QTest::newRow("10 at floor") << 10 << 10136 << true << false;
        QTest::newRow("10 far above") << 10 << 0x7FFFFFFF << true << false;
        // A type without a floor accepts even version 0, for both questions.
        QTest::newRow("12 not listed, zero") << 12 << 0 << true << true;
        QTest::newRow("12 not listed, negative") << 12 << -5 << true << true;
        QTest::newRow("31 not listed") << 31 << 1 << true << true;
        // -1 is 0xFFFFFFFF, the largest unsigned version: never too old, not even for a
        // firmware update of the types that take none.
        QTest::newRow("8 minus one") << 8 << -1 << true << true;
        QTest::newRow("10 minus one") << 10 << -1 << true << true;
        QTest::newRow("27 minus one") << 27 << -1 << true << true;
        // A negative code other than -1 is a large unsigned number too.
        QTest::newRow("27 large unsigned") << 27 << -2 << true << true;
        // As unsigned, -2 is 0xFFFFFFFE: far above the floor, so compatible, yet type 75 still
        // gets no firmware update. Only -1 lifts that.
        QTest::newRow("75 large unsigned") << 75 << -2 << true << false;
    }

    void compatibility()
    {
        QFETCH(int, projectType);
        QFETCH(int, version);
        QFETCH(bool, compatible);
        QFETCH(bool, firmwareUpdate);
        QCOMPARE(checkCoreboxVersionCompatiable(projectType, version), compatible);
        QCOMPARE(checkFrimwareUpdateVersionCompatiable(projectType, version), firmwareUpdate);
    }

    void coreboxVersionHex_data()
    {
        QTest::addColumn<int>("projectType");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");

        QTest::newRow("8 four parts") << 8 << "4.8.1.2" << "04.08.01.02";
        QTest::newRow("8 two digits and 255") << 8 << "10.255.0.3" << "0A.FF.00.03";
        // A part keeps its low byte only: 300 is 0x12C, shown as 2C. In the same way -1 becomes FF
        // below.
        QTest::newRow("8 low byte of 300") << 8 << "1.300" << "01.2C";
        QTest::newRow("8 empty part") << 8 << "1..2" << "01.00.02";
        QTest::newRow("8 not a number") << 8 << "x" << "00";
        // Empty text gives four zero parts, whereas text that is not a number gives a single 00.
        QTest::newRow("8 empty text") << 8 << "" << "00.00.00.00";
        QTest::newRow("8 five parts") << 8 << "1.2.3.4.5" << "01.02.03.04.05";
        QTest::newRow("73 trailing dot") << 73 << "4.8." << "04.08.00";
        QTest::newRow("75 negative part") << 75 << "-1.16" << "FF.10";
        QTest::newRow("27 unchanged") << 27 << "1.1.1.81" << "1.1.1.81";
        QTest::newRow("27 empty stays empty") << 27 << "" << "";
        QTest::newRow("10 unchanged") << 10 << "x..y" << "x..y";
    }

    void coreboxVersionHex()
    {
        QFETCH(int, projectType);
        QFETCH(QString, text);
        QFETCH(QString, shown);
        CommonHelper::getInstance()->setProjectType(projectType);
        QCOMPARE(toCoreboxVersionHex(text), shown);
    }

    void dottedForms_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("decimal");
        QTest::addColumn<QString>("hexadecimal");

        QTest::newRow("controller floor") << 0x04080102 << "04.08.01.02" << "04.08.01.02";
        // This row tells the two forms apart, since bytes below 10 look alike in both. Decimal
        // parts are padded to two digits, not three.
        QTest::newRow("mixed bytes") << 0x0A0BFF10 << "10.11.255.16" << "0A.0B.FF.10";
        QTest::newRow("zero") << 0 << "00.00.00.00" << "00.00.00.00";
        QTest::newRow("minus one") << -1 << "255.255.255.255" << "FF.FF.FF.FF";
    }

    void dottedForms()
    {
        QFETCH(int, value);
        QFETCH(QString, decimal);
        QFETCH(QString, hexadecimal);
        QCOMPARE(toDottedDec(value), decimal);
        QCOMPARE(toDottedHex(value), hexadecimal);
    }
};

QUORIN_TEST_MAIN(TestVersionCheck)
#include "tst_versioncheck.moc"
