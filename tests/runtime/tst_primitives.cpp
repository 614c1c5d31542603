/*
 * Checks the values, types and evaluation order that the interpreter gives for operator, math,
 * random and counter blocks. A test turns a JSON array into a block, hands it straight to the
 * interpreter's evalCmd, and compares the outcome, mostly as one text that holds both type and
 * value. The block tables are created once and stay alive for the whole class, while init gives
 * each test function and data row a new Scratch and an empty order list. Evaluation order is made
 * visible by a small primitive that a test adds to the interpreter's own table.
 */
#include "BlockTestSupport.h"
#include "RunFixture.h"
#include "TestSupport.h"

#include "blocks/Block.h"
#include "runtime/Scratch.h"
#include "runtime/Interpreter.h"
#include "runtime/Primitives.h"

#include <QHash>

#include <cmath>
#include <memory>

namespace {

// A value as "type:value", reals in their shortest exact form.
QString describe(const QVariant& value)
{
    // An invalid QVariant is what a block without a value yields here, and it gets its own word so
    // that it can't be mistaken for an empty text, which reads "QString:".
    if (!value.isValid())
        return QStringLiteral("null");
    // The shortest form that still reads back as the same double keeps near misses apart:
    // 0.5000000000000001 does not collapse into 0.5, so rows can pin exact results.
    if (value.userType() == QMetaType::Double)
        return QStringLiteral("double:") + QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    // The type name is part of the text, so an int 3 ("int:3") does not pass where a double 3
    // ("double:3") is expected.
    return QString::fromLatin1(value.typeName()) + QLatin1Char(':') + value.toString();
}

} // namespace

// The operator and math reporters, evaluated outside a run: no executor, so no run-feedback
// steps.
class TestPrimitives : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { m_tables = std::make_unique<QuorinTest::BlockTables>(); }

    // Qt Test calls this before each data row as well, so a counter, a primitive or an order list
    // changed by one row does not reach the next.
    void init()
    {
        m_scratch = std::make_unique<Scratch>();
        m_order.clear();
    }

    void cleanup() { m_scratch.reset(); }

    // Some rows worth tracing: -7 % 3 leaves -1, whose sign differs from the divisor's, so 3 is
    // added and the result is 2. 5.5 % 2.5 becomes 5 % 2, which is 1, and a divisor of 0.4
    // truncates to 0 and gives nan. The text "0.1" is not equal to the number 0.1 because single
    // precision changes it, while 0.5 survives exactly. Nan counts as greater than 1, and a half
    // rounds upwards, so -2.5 gives -2.
    void operators_data()
    {
        // The JSON text also serves as the row name, so a failure names the expression itself, and
        // two rows with the same expression would share a name.
        QTest::addColumn<QString>("reporter");
        QTest::addColumn<QString>("result");

        // clang-format off
        const QList<QPair<const char*, const char*>> rows = {
            {R"(["+", 1.5, "2"])",                      "double:3.5"},
            {R"(["+", "abc", 1])",                      "double:1"},
            {R"(["-", 1, 3])",                          "double:-2"},
            {R"(["*", "2", 2.5])",                      "double:5"},
            {R"(["/", 1, 0])",                          "double:inf"},
            {R"(["/", -1, 0])",                         "double:-inf"},
            {R"(["/", 0, 0])",                          "double:nan"},
            {R"(["randomFrom:to:", 5, 5])",             "double:5"},
            // Comparison: texts by their single-precision value, so two words are equal.
            {R"(["<", "2", "10"])",                     "bool:true"},
            {R"(["=", "abc", "xyz"])",                  "bool:true"},
            {R"(["=", "abc", 0])",                      "bool:true"},
            {R"(["=", "0.1", ["+", 0.1, 0]])",          "bool:false"},
            {R"(["=", "0.5", 0.5])",                    "bool:true"},
            {R"([">", 3, "2.5"])",                      "bool:true"},
            {R"(["<", ["/", 0, 0], 1])",                "bool:false"},
            {R"([">", ["/", 0, 0], 1])",                "bool:true"},
            {R"(["&", "yes", 1])",                      "bool:true"},
            {R"(["&", true, "False"])",                 "bool:false"},
            {R"(["|", "", "0"])",                       "bool:false"},
            {R"(["|", 0, "no"])",                       "bool:true"},
            {R"(["not", "FALSE"])",                     "bool:true"},
            {R"(["abs", -3])",                          "double:3"},
            {R"(["sqrt", 9])",                          "double:3"},
            {R"(["sqrt", -1])",                         "double:nan"},
            {R"(["concatenate:with:", "ab", 1.5])",     "QString:ab1.5"},
            {R"(["letter:of:", 1, "abc"])",             "QString:a"},
            {R"(["letter:of:", 0.5, "abc"])",           "QString:a"},
            {R"(["letter:of:", 3, "abc"])",             "QString:c"},
            {R"(["letter:of:", 0, "abc"])",             "QString:"},
            {R"(["letter:of:", 4, "abc"])",             "QString:"},
            {R"(["letter:of:", ["/", 0, 0], "abc"])",   "QString:"},
            {R"(["stringLength:", ""])",                "int:0"},
            {R"(["stringLength:", "héllo"])",           "int:5"},
            // Modulo: operands truncated first, a non-zero result takes the divisor's sign.
            {R"(["%", 7, 3])",                          "double:1"},
            {R"(["%", -7, 3])",                         "double:2"},
            {R"(["%", 7, -3])",                         "double:-2"},
            {R"(["%", -7, -3])",                        "double:-1"},
            {R"(["%", 5.5, 2.5])",                      "double:1"},
            {R"(["%", -6.9, 4])",                       "double:2"},
            {R"(["%", -6, 3])",                         "double:0"},
            {R"(["%", 5, 0])",                          "double:nan"},
            {R"(["%", 5, 0.4])",                        "double:nan"},
            {R"(["%", 5, "abc"])",                      "double:nan"},
            {R"(["%", ["/", 0, 0], 3])",                "double:0"},
            {R"(["%", -1e30, -1])",                     "double:0"},
            {R"(["%", 1e30, 7])",                       "double:1"},
            {R"(["rounded", 2.5])",                     "int:3"},
            {R"(["rounded", -2.5])",                    "int:-2"},
            {R"(["rounded", -2.6])",                    "int:-3"},
            {R"(["rounded", -0.5])",                    "int:0"},
            {R"(["rounded", ["/", 0, 0]])",             "int:0"},
            {R"(["rounded", ["/", 1, 0]])",             "int:0"},
            {R"(["rounded", 1e20])",                    "int:2147483647"},
            // Math functions, angles in degrees, nothing rounded.
            {R"(["computeFunction:of:", "sin", 180])",  "double:1.2246467991473532e-16"},
            {R"(["computeFunction:of:", "cos", 60])",   "double:0.5000000000000001"},
            {R"(["computeFunction:of:", "tan", 45])",   "double:0.9999999999999999"},
            {R"(["computeFunction:of:", "asin", 1])",   "double:90"},
            {R"(["computeFunction:of:", "acos", 0.5])", "double:60.00000000000001"},
            {R"(["computeFunction:of:", "atan", 1])",   "double:45"},
            {R"(["computeFunction:of:", "log", 1000])", "double:2.9999999999999996"},
            {R"(["computeFunction:of:", "log", 100])",  "double:2"},
            {R"(["computeFunction:of:", "ln", 1])",     "double:0"},
            {R"(["computeFunction:of:", "e ^", 1])",    "double:2.718281828459045"},
            {R"(["computeFunction:of:", "10 ^", 3])",   "double:1000"},
            {R"(["computeFunction:of:", "abs", -2])",   "double:2"},
            {R"(["computeFunction:of:", "sqrt", 16])",  "double:4"},
            {R"(["computeFunction:of:", "floor", -1.5])", "int:-2"},
            {R"(["computeFunction:of:", "ceiling", 1.2])", "int:2"},
            {R"(["computeFunction:of:", "int", -1.7])", "int:-1"},
            {R"(["computeFunction:of:", "int", ["/", 1, 0]])", "int:0"},
            {R"(["computeFunction:of:", "floor", -1e20])", "int:-2147483648"},
            {R"(["computeFunction:of:", "Sin", 90])",   "int:0"},
            {R"(["createCloneOf"])",                    "null"},
            {R"(["deleteClone"])",                      "null"},
            {R"(["whenCloned"])",                       "null"},
            {R"(["NOOP"])",                             "null"},
        };
        // clang-format on
        for (const auto& row : rows)
            QTest::newRow(row.first) << QString::fromUtf8(row.first) << QString::fromLatin1(row.second);
    }

    void operators()
    {
        QFETCH(QString, reporter);
        QFETCH(QString, result);
        // The test owns the block and frees it at the end of the row, after evalCmd has used it
        // through a plain pointer.
        std::unique_ptr<Block> block(QuorinTest::expressionFromJson(reporter));
        QVERIFY(block);
        QCOMPARE(describe(m_scratch->m_pInterp->evalCmd(block.get())), result);
    }

    // The whole column says whether both bounds are whole numbers, in which case the draws must be
    // whole too; one fractional bound, as in 0.5 to 1, makes the draws fractional.
    void randomStaysWithinItsBounds_data()
    {
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("to");
        QTest::addColumn<bool>("whole");
        QTest::newRow("1 to 6") << 1.0 << 6.0 << true;
        // Bounds in falling order have to give the same range as 1 to 6, which is why the check
        // below uses qMin and qMax.
        QTest::newRow("6 to 1") << 6.0 << 1.0 << true;
        QTest::newRow("-2 to 2") << -2.0 << 2.0 << true;
        QTest::newRow("0.5 to 1") << 0.5 << 1.0 << false;
    }

    void randomStaysWithinItsBounds()
    {
        QFETCH(double, from);
        QFETCH(double, to);
        QFETCH(bool, whole);
        // arg() writes 6.0 as "6" and 0.5 as "0.5", so whole bounds reach the block without a
        // decimal point.
        const QString json = QStringLiteral(R"(["randomFrom:to:", %1, %2])").arg(from).arg(to);
        std::unique_ptr<Block> block(QuorinTest::expressionFromJson(json));
        QSet<double> seen;
        // With an even draw from six values, the chance that 500 draws miss one of them is far
        // below one in a billion, so the count of distinct values below is a stable check.
        for (int i = 0; i < 500; ++i) {
            const QVariant value = m_scratch->m_pInterp->evalCmd(block.get());
            // Even whole draws are doubles, so a switch to an integer result would fail here.
            QCOMPARE(value.userType(), int(QMetaType::Double));
            const double number = value.toDouble();
            QVERIFY2(number >= qMin(from, to) && number <= qMax(from, to), qPrintable(QString::number(number)));
            if (whole)
                QCOMPARE(std::floor(number), number);
            seen.insert(number);
        }
        // Both bounds belong to the range: -2 to 2 must show |2 - (-2)| + 1 = 5 distinct values.
        // For fractional draws, more than 100 distinct values out of 500 rule out a result that
        // sticks to a few steps.
        if (whole)
            QCOMPARE(seen.size(), int(std::fabs(to - from)) + 1);
        else
            QVERIFY(seen.size() > 100);
    }

    // The first increment is there to show that the block reports no value. The clear then
    // discards it, so two more increments give 2, not 3, whatever the counter held before.
    void counterKeepsItsValue()
    {
        std::unique_ptr<Block> clear(QuorinTest::stackFromJson(R"([["CLR_COUNT"]])"));
        std::unique_ptr<Block> increment(QuorinTest::stackFromJson(R"([["INCR_COUNT"]])"));
        std::unique_ptr<Block> count(QuorinTest::stackFromJson(R"([["COUNT"]])"));
        Interpreter::Interpreter* interpreter = m_scratch->m_pInterp;
        QCOMPARE(describe(interpreter->evalCmd(increment.get())), QStringLiteral("null"));
        interpreter->evalCmd(clear.get());
        interpreter->evalCmd(increment.get());
        interpreter->evalCmd(increment.get());
        QCOMPARE(describe(interpreter->evalCmd(count.get())), QStringLiteral("int:2"));
        // A second read must give 2 again, since reporting the count must not change it.
        QCOMPARE(describe(interpreter->evalCmd(count.get())), QStringLiteral("int:2"));
    }

    // Operands are evaluated in a fixed order, and some not at all: a robot sensor among them
    // sends a request only when it is evaluated.
    void operandsEvaluatedInOrderAndOnlyWhenNeeded_data()
    {
        QTest::addColumn<QString>("reporter");
        QTest::addColumn<QString>("order");
        // A name absent from the expected order means the operand was not evaluated; here the
        // first false settles the result, so "b" must not appear.
        QTest::newRow("and, first false") << R"(["&", ["tag", "a", false], ["tag", "b", true]])" << "a";
        QTest::newRow("and, first true") << R"(["&", ["tag", "a", true], ["tag", "b", true]])" << "a b";
        QTest::newRow("or, first true") << R"(["|", ["tag", "a", true], ["tag", "b", false]])" << "a";
        QTest::newRow("or, first false") << R"(["|", ["tag", "a", 0], ["tag", "b", false]])" << "a b";
        // The position comes first in the JSON but is evaluated second, so the expected order is
        // the reverse of the written one.
        QTest::newRow("letter of: the text first") << R"(["letter:of:", ["tag", "position", 1], ["tag", "text", "x"]])"
                                                   << "text position";
        QTest::newRow("minus: left to right") << R"(["-", ["tag", "a", 1], ["tag", "b", 2]])" << "a b";
        QTest::newRow("compare: left to right") << R"(["<", ["tag", "a", 1], ["tag", "b", 2]])" << "a b";
        QTest::newRow("math function: name, then operand") << R"(["computeFunction:of:", ["tag", "name", "abs"], ["tag", "x", 1]])"
                                                           << "name x";
        // The tag reports "cube", which names no function, and evaluation must stop there without
        // touching x.
        QTest::newRow("unknown math function: no operand") << R"(["computeFunction:of:", ["tag", "name", "cube"], ["tag", "x", 1]])"
                                                           << "name";
    }

    void operandsEvaluatedInOrderAndOnlyWhenNeeded()
    {
        QFETCH(QString, reporter);
        QFETCH(QString, order);
        // ["tag", name, value]: writes its name and reports its value.
        Interpreter::Interpreter* interpreter = m_scratch->m_pInterp;
        // The primitive goes into the table of this row's Scratch and disappears with it in
        // cleanup, so the pointers it captures are not used after the row.
        interpreter->m_primTable.insert(QStringLiteral("tag"), [this, interpreter](Block* block) {
            // The name is noted before the value is fetched, so m_order shows the order in which
            // the tags were entered.
            m_order.append(interpreter->arg(block, 0, 0).toString());
            return interpreter->arg(block, 1, 0);
        });
        std::unique_ptr<Block> block(QuorinTest::expressionFromJson(reporter));
        interpreter->evalCmd(block.get());
        QCOMPARE(m_order.join(QLatin1Char(' ')), order);
    }

    void compareIsStatic()
    {
        // The comparison used by "<", "=" and ">" is a function of the two values alone.
        QCOMPARE(Interpreter::Primitives::compare(QVariant(1), QVariant(true)), 0);
        // An invalid value counts as 0 in a comparison.
        QCOMPARE(Interpreter::Primitives::compare(QVariant(), QVariant(0.0)), 0);
        // 1e39 is above the largest single-precision number, about 3.4e38, and is expected to
        // count as 0, not as something larger than 0.
        QCOMPARE(Interpreter::Primitives::compare(QVariant(QStringLiteral("1e39")), QVariant(0)), 0);
        // Both texts become the number 3, so their differing characters do not matter.
        QCOMPARE(Interpreter::Primitives::compare(QVariant(QStringLiteral("3")), QVariant(QStringLiteral("3.0"))), 0);
        // "x" is no number and counts as 0, so -1 is the smaller value and the result is -1.
        QCOMPARE(Interpreter::Primitives::compare(QVariant(-1), QVariant(QStringLiteral("x"))), -1);
    }

private:
    // Declared before m_scratch so that it is destroyed after it: members go in reverse order, and
    // the tables then outlast a Scratch that is still alive.
    std::unique_ptr<QuorinTest::BlockTables> m_tables;
    std::unique_ptr<Scratch> m_scratch;
    QStringList m_order;
};

QUORIN_TEST_MAIN(TestPrimitives)
#include "tst_primitives.moc"
