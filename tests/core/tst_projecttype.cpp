/*
 * Pins down how a project type code maps to a robot family, a model name and a sub-command value,
 * and how a numeric version code turns into text. The mapping functions take the type as an
 * argument, so their tables can run in any order. The version text also depends on the current
 * type held by the CommonHelper singleton, so those tests set it before asking, and it is put back
 * to 0 afterwards.
 */
#include "TestSupport.h"

#include "core/CommonHelper.h"
#include "core/ProjectType.h"

#include <climits>

class TestProjectType : public QObject
{
    Q_OBJECT
private slots:
    // QTest runs this after each test function and each data row, even one that a failed QCOMPARE
    // ended early, so a type set on the shared helper does not reach the next row.
    void cleanup() { CommonHelper::getInstance()->setProjectType(0); }

    // One row per edge of each range of the model table.
    void models_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("family");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("subCommand");
        // Codes with no model of their own, negative and extreme ones included, expect the
        // fallback: family 1, the bare series name without a number, and sub-command 2.
        QTest::newRow("INT_MIN") << INT_MIN << 1 << "Tarsel" << 2;
        QTest::newRow("-1") << -1 << 1 << "Tarsel" << 2;
        QTest::newRow("0") << 0 << 1 << "Tarsel" << 2;
        QTest::newRow("7") << 7 << 1 << "Tarsel" << 2;
        QTest::newRow("8") << 8 << 1 << "Tarsel 0" << 0x07;
        QTest::newRow("9") << 9 << 1 << "Tarsel" << 2;
        QTest::newRow("10") << 10 << 1 << "Tarsel 9" << 2;
        QTest::newRow("11") << 11 << 1 << "Tarsel" << 2;
        QTest::newRow("12") << 12 << 2 << "Ferrow 0" << 0x12;
        QTest::newRow("13") << 13 << 1 << "Tarsel" << 2;
        QTest::newRow("14") << 14 << 2 << "Ferrow 3" << 2;
        QTest::newRow("16") << 16 << 2 << "Ferrow 5" << 2;
        // Code 17 is a gap inside the series, so the offset shifts by one: 16 gives model 5 (16 -
        // 11), while 18 gives model 6 (18 - 12).
        QTest::newRow("17") << 17 << 1 << "Tarsel" << 2;
        QTest::newRow("18") << 18 << 2 << "Ferrow 6" << 2;
        QTest::newRow("21") << 21 << 2 << "Ferrow 9" << 2;
        QTest::newRow("22") << 22 << 1 << "Tarsel" << 2;
        QTest::newRow("24") << 24 << 1 << "Tarsel" << 2;
        QTest::newRow("25") << 25 << 1 << "Tarsel 3" << 2;
        QTest::newRow("27") << 27 << 1 << "Tarsel 5" << 2;
        QTest::newRow("30") << 30 << 1 << "Tarsel 8" << 2;
        QTest::newRow("31") << 31 << 1 << "Tarsel" << 2;
        QTest::newRow("32") << 32 << 3 << "Brannic 0" << 2;
        QTest::newRow("41") << 41 << 3 << "Brannic 9" << 2;
        QTest::newRow("42") << 42 << 4 << "Orvo 0" << 2;
        // Codes 43 and 44 alone in this series expect 0x52; the rows for 42 and 45 hold both edges
        // at 2.
        QTest::newRow("43") << 43 << 4 << "Orvo 1" << 0x52;
        QTest::newRow("44") << 44 << 4 << "Orvo 2" << 0x52;
        QTest::newRow("45") << 45 << 4 << "Orvo 3" << 2;
        QTest::newRow("51") << 51 << 4 << "Orvo 9" << 2;
        QTest::newRow("52") << 52 << 5 << "Vona 0" << 0x22;
        QTest::newRow("54") << 54 << 5 << "Vona 2" << 0x22;
        QTest::newRow("55") << 55 << 5 << "Vona 3" << 2;
        QTest::newRow("61") << 61 << 5 << "Vona 9" << 2;
        QTest::newRow("62") << 62 << 1 << "Tarsel" << 2;
        QTest::newRow("72") << 72 << 1 << "Tarsel" << 2;
        QTest::newRow("73") << 73 << 1 << "Tarsel 1" << 0x07;
        QTest::newRow("74") << 74 << 1 << "Tarsel" << 2;
        QTest::newRow("75") << 75 << 1 << "Tarsel 2" << 0x07;
        QTest::newRow("76") << 76 << 2 << "Ferrow 1" << 0x12;
        QTest::newRow("77") << 77 << 2 << "Ferrow 2" << 0x12;
        // Codes 78 and 79 carry an S suffix, which keeps their names distinct from the plain
        // "Tarsel 3" of code 25 and "Tarsel 4" of code 26.
        QTest::newRow("78") << 78 << 1 << "Tarsel 3S" << 2;
        QTest::newRow("79") << 79 << 1 << "Tarsel 4S" << 2;
        QTest::newRow("80") << 80 << 1 << "Tarsel" << 2;
        QTest::newRow("170") << 170 << 1 << "Tarsel" << 2;
        QTest::newRow("INT_MAX") << INT_MAX << 1 << "Tarsel" << 2;
    }
    void models()
    {
        QFETCH(int, type);
        QFETCH(int, family);
        QFETCH(QString, name);
        QFETCH(int, subCommand);
        QCOMPARE(getRobotFamily(type), family);
        QCOMPARE(mapProjectTypeName(type), name);
        // The free function and the helper's method must agree, so both are held to the same
        // expected name.
        QCOMPARE(CommonHelper::getInstance()->mapProjectTypeName(type), name);
        QCOMPARE(getSubCommandBit(type), subCommand);
    }

    // Models 0 to 9 of each series, in the order of their codes.
    void seriesOrder_data()
    {
        QTest::addColumn<QString>("series");
        QTest::addColumn<QList<int>>("types");
        // The position in the list is the model number: index 1 is code 73, so "Tarsel 1" is
        // expected. The codes are not in ascending order, and sorting them would break the row.
        QTest::newRow("Tarsel") << "Tarsel" << QList<int>{8, 73, 75, 25, 26, 27, 28, 29, 30, 10};
        QTest::newRow("Ferrow") << "Ferrow" << QList<int>{12, 76, 77, 14, 15, 16, 18, 19, 20, 21};
        QTest::newRow("Brannic") << "Brannic" << QList<int>{32, 33, 34, 35, 36, 37, 38, 39, 40, 41};
        QTest::newRow("Orvo") << "Orvo" << QList<int>{42, 43, 44, 45, 46, 47, 48, 49, 50, 51};
        QTest::newRow("Vona") << "Vona" << QList<int>{52, 53, 54, 55, 56, 57, 58, 59, 60, 61};
    }
    void seriesOrder()
    {
        QFETCH(QString, series);
        QFETCH(QList<int>, types);
        for (int model = 0; model < types.size(); ++model)
            QCOMPARE(mapProjectTypeName(types.at(model)), series + QLatin1Char(' ') + QString::number(model));
    }

    void versionText_data()
    {
        QTest::addColumn<int>("currentType");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("27: 10000") << 27 << 10000 << "1.1.0.0";
        // From 10000 to 19999 the last four digits supply the two final parts: 10305 leaves 305,
        // so 3 and 5, without zero padding.
        QTest::newRow("27: 10305") << 27 << 10305 << "1.1.3.5";
        QTest::newRow("27: 10100") << 27 << 10100 << "1.1.1.0";
        QTest::newRow("27: 19999") << 27 << 19999 << "1.1.99.99";
        // From 20000 upwards the text stays the same, whatever the remaining digits are.
        QTest::newRow("27: 20000") << 27 << 20000 << "2.0.0.0";
        QTest::newRow("27: 35000") << 27 << 35000 << "2.0.0.0";
        QTest::newRow("27: INT_MAX") << 27 << INT_MAX << "2.0.0.0";
        // Below 10000 the text is empty, negative codes included.
        QTest::newRow("27: 9999") << 27 << 9999 << "";
        QTest::newRow("27: 0") << 27 << 0 << "";
        QTest::newRow("27: -10305") << 27 << -10305 << "";
        QTest::newRow("170: 10305") << 170 << 10305 << "1.1.3.5";
        QTest::newRow("78: 20000") << 78 << 20000 << "2.0.0.0";
        // Code 13 has no model of its own but falls back to family 1, so it still gets a version
        // text; the rows below, of families 2 to 5, expect none for codes in the same ranges.
        QTest::newRow("13: 10001") << 13 << 10001 << "1.1.0.1";
        QTest::newRow("12: 10305") << 12 << 10305 << "";
        QTest::newRow("32: 10305") << 32 << 10305 << "";
        QTest::newRow("42: 20000") << 42 << 20000 << "";
        QTest::newRow("52: 19999") << 52 << 19999 << "";
        QTest::newRow("77: 10000") << 77 << 10000 << "";
    }
    void versionText()
    {
        QFETCH(int, currentType);
        QFETCH(int, code);
        QFETCH(QString, text);
        // getStringofVersion receives only the version code, so the type has to be set first.
        CommonHelper::getInstance()->setProjectType(currentType);
        QCOMPARE(getStringofVersion(code), text);
    }

    // Both calls use the same version code within one test, with no cleanup between them, so a
    // result remembered from the first type would fail the second comparison.
    void versionTextFollowsCurrentType()
    {
        CommonHelper::getInstance()->setProjectType(32);
        QCOMPARE(getStringofVersion(10305), QString());
        CommonHelper::getInstance()->setProjectType(27);
        QCOMPARE(getStringofVersion(10305), QStringLiteral("1.1.3.5"));
    }
};

// The moc output is included after this because the Q_OBJECT class is defined in a source file,
// not a header.
QUORIN_TEST_MAIN(TestProjectType)
#include "tst_projecttype.moc"
