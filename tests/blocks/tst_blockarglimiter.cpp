/*
 * Exercises the limits on what a user may type into a block's argument slots, through
 * BlockArgLimiter for a selector and index, and through the LimiterItemBase classes directly.
 * Table-driven tests feed texts in and compare either acceptance or the exact refusal text. The
 * limiter sets and the language are process-wide state shared by the tests, so initTestCase must
 * fill the table before the others look anything up. The expected texts are Simplified Chinese,
 * except in the test that switches languages, which switches back at its end.
 */
#include "TestSupport.h"

#include "core/LanguageChanger.h"
#include "blocks/LimiterLangListener.h"
#include "blocks/BlockArgLimiter.h"
#include "blocks/LimiterItemBase.h"

#include <memory>

namespace {

// Stands for acceptance in a result column. It is not empty, so a refusal that sets no message
// yields an empty string and cannot pass for an acceptance.
const QString Accepted = QStringLiteral("accepted");

// Chooses which item limiterKinds() builds. Rows carry it as int and the test casts it back, so
// the enum needs no registration with Qt's meta-type system to be used as a test column.
enum LimiterKind { Less, Great, MinMax, CharLen, ByteLen, NotEmpty, Or, RegExp };

// Runs one check on the shared set of a position: "" accepts, otherwise the refusal message.
QString check(const QString& selector, int argIndex, const QString& text, bool atEditEnd)
{
    // The same position gives back the same object each time, as rebuildKeepsSharedSets()
    // confirms, so this pointer is borrowed and must not be deleted here.
    BlockArgLimiter* limiter = BlockArgLimiter::create(selector, argIndex);
    // A position without limits turns into a readable mismatch in the caller's comparison instead
    // of a null dereference.
    if (!limiter)
        return QStringLiteral("no limiter");
    // An accepted text leaves the previous message in place, so without this clear a refusal that
    // set no message would report one left by an earlier row.
    limiter->m_message.clear();
    // The two checks differ. isValidate judges a text still being typed, checkEditCompleted the
    // finished one, and the same text can pass one and fail the other.
    const bool ok = atEditEnd ? limiter->checkEditCompleted(text) : limiter->isValidate(text);
    // Acceptance comes back as the Accepted text, so one string comparison covers both the verdict
    // and the reason for a refusal.
    return ok ? Accepted : limiter->m_message;
}

} // namespace

// Qt Test runs initTestCase first and then the other private slots in order of declaration. A slot
// whose name ends in _data is not a test itself: it fills the rows for the slot of the same name
// without the suffix, which then runs once per row.
class TestBlockArgLimiter : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // This has to come before initialize(). The "+" position 0 does have limits later on, as a
        // row of limits() shows, so the null here comes from the table not being filled yet and
        // not from an unknown position.
        QVERIFY(!BlockArgLimiter::create(QStringLiteral("+"), 0));
        BlockArgLimiter::initialize();
        // The refusal texts written out in limits_data() are in this language, so the result must
        // not depend on the language the test process starts with.
        LanguageChanger::getInstance()->setLanguage(LanguageChanger::SChinese);
    }

    void limits_data()
    {
        // Column names and types must match the QFETCH lines in limits(), and each row has to
        // stream its values in this same order.
        QTest::addColumn<QString>("selector");
        QTest::addColumn<int>("argIndex");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("atEditEnd");
        QTest::addColumn<QString>("result");

        // Reported when the form of the text is refused, ahead of the range. In
        // t0_startSmallMotor: slot 2, "101" has a good form and gets "0 ~ 100", while "1.5" gets
        // this text. Length counts as form too: eight digits reach the range check, nine do not.
        const QString integer = QStringLiteral("整型数值类型");
        const QString twoDecimals = QStringLiteral("两位小数数值类型");
        // The slot that uses this text, t9_smart_light: index 2, refuses a second decimal such as
        // "0.15" and also a minus sign, so "-1" is a matter of form there and not of range.
        const QString oneDecimal = QStringLiteral("一位小数数值类型");
        // The limit counts bytes, and a Chinese character takes three in UTF-8. Six make 18 and
        // pass, six plus one letter make 19 and still pass, and seven make 21 and are refused.
        const QString display = QStringLiteral("最多输入6个汉字或19个字母");
        const QString notEmpty = QStringLiteral("不能为空");
        // Zero is judged by value and not by spelling: "0", "0.00", "-0" and a lone "." are
        // refused with this text when editing ends. An empty divisor gets the notEmpty text
        // instead, so the emptiness check has to come first.
        const QString notZero = QStringLiteral("不能为0");
        const bool typing = false;
        // Some limits wait for this moment because a half-typed number may still be completed.
        // "0.5" in t5_micphone: passes while typing and is refused at the end with "1 ~ 60"; a
        // lone "-" in wait:elapsed:from: behaves likewise. Other slots have no end check, so a
        // motor value of 500 passes there.
        const bool end = true;

        // Each row names a position, a text, the moment of the check and the expected outcome.
        // Similar selectors may differ: t9_micphone: refuses an empty text while typing, and the
        // t9_startMotor: slot refuses a lone minus that t0_startSmallMotor: lets through. The
        // slack rows pin the tolerance of the end check: 60.000000001 is 1e-9 above the bound and
        // passes, 60.0000001 is 1e-7 above and fails.
        const struct { const char* tag; const char* selector; int index; QString text; bool atEnd; QString result; } rows[] = {
            // signed integer 0..100
            {"motor empty",          "t0_startSmallMotor:", 2, "",            typing, Accepted},
            {"motor minus",          "t0_startSmallMotor:", 2, "-",           typing, Accepted},
            {"motor 0",              "t0_startSmallMotor:", 2, "0",           typing, Accepted},
            {"motor 100",            "t0_startSmallMotor:", 2, "100",         typing, Accepted},
            {"motor -5",             "t0_startSmallMotor:", 2, "-5",          typing, "0 ~ 100"},
            {"motor 101",            "t0_startSmallMotor:", 2, "101",         typing, "0 ~ 100"},
            {"motor 1.5",            "t0_startSmallMotor:", 2, "1.5",         typing, integer},
            {"motor 8 digits",       "t0_startSmallMotor:", 2, "12345678",    typing, "0 ~ 100"},
            {"motor 9 digits",       "t0_startSmallMotor:", 2, "123456789",   typing, integer},
            {"motor letters",        "t0_startSmallMotor:", 2, "1a",          typing, integer},
            {"motor no end check",   "t0_startSmallMotor:", 2, "500",         end,    Accepted},
            {"two motors port 5",    "t0_startTowSmallMotor:", 5, "101",      typing, "0 ~ 100"},
            {"t5 motor",             "t5_startTowMotor:",   7, "99",          typing, Accepted},
            // signed integer -100..100
            {"speed -100",           "t5_startBigMotor:",   1, "-100",        typing, Accepted},
            {"speed -101",           "t9_startSmallMotor:", 1, "-101",        typing, "-100 ~ 100"},
            {"all motors 100",       "t0_startAllSmallMotor:", 1, "100",      typing, Accepted},
            // unsigned integer
            {"t9 motor -5",          "t9_startMotor:",      3, "-5",          typing, integer},
            {"t9 motor -",           "t9_startMotor:",      3, "-",           typing, integer},
            {"smart motor 90",       "t9_smartMotor:",      2, "90",          typing, Accepted},
            {"smart motor 91",       "t9_smartMotor:",      2, "91",          typing, "0 ~ 90"},
            {"smart motor -1",       "t9_smartMotor:",      2, "-1",          typing, integer},
            {"light 255",            "t9_smart_light:",     5, "255",         typing, Accepted},
            {"light 256",            "t9_smart_light:",     3, "256",         typing, "0 ~ 255"},
            {"repeat 99999",         "doRepeat",            0, "99999",       typing, Accepted},
            {"repeat 100000",        "doRepeat",            0, "100000",      typing, "0 ~ 99999"},
            {"repeat 2.5",           "doRepeat",            0, "2.5",         typing, integer},
            // two decimals with ranges
            {"t9 mic empty",         "t9_micphone:",        1, "",            typing, "1 ~ 60"},
            {"t9 mic 1",             "t9_micphone:",        1, "1",           typing, Accepted},
            {"t9 mic 60",            "t9_micphone:",        1, "60",          typing, Accepted},
            {"t9 mic point",         "t9_micphone:",        1, ".",           typing, "1 ~ 60"},
            {"t5 mic 0.5 typing",    "t5_micphone:",        1, "0.5",         typing, Accepted},
            {"t5 mic 0.5 at end",    "t5_micphone:",        1, "0.5",         end,    "1 ~ 60"},
            {"t5 mic 1 at end",      "t5_micphone:",        1, "1",           end,    Accepted},
            {"t5 mic 60.01",         "t5_micphone:",        1, "60.01",       typing, "1 ~ 60"},
            {"t5 mic 3 decimals",    "t5_micphone:",        1, "1.234",       typing, twoDecimals},
            {"wait minus typing",    "wait:elapsed:from:",  0, "-",           typing, Accepted},
            {"wait minus at end",    "wait:elapsed:from:",  0, "-",           end,    "0.01 ~ 60"},
            {"wait 0.01 at end",     "wait:elapsed:from:",  0, "0.01",        end,    Accepted},
            {"wait below, in slack", "wait:elapsed:from:",  0, "0.009999999", end,    Accepted},
            {"wait above, in slack", "wait:elapsed:from:",  0, "60.000000001", end,   Accepted},
            {"wait beyond slack",    "wait:elapsed:from:",  0, "60.0000001",  end,    "0.01 ~ 60"},
            {"wait -1 typing",       "wait:elapsed:from:",  0, "-1",          typing, "0.01 ~ 60"},
            // one decimal
            {"light 0.1 at end",     "t9_smart_light:",     2, "0.1",         end,    Accepted},
            {"light 0 at end",       "t9_smart_light:",     2, "0",           end,    "0.1 ~ 60"},
            {"light 0 typing",       "t9_smart_light:",     2, "0",           typing, Accepted},
            {"light 0.15",           "t9_smart_light:",     2, "0.15",        typing, oneDecimal},
            {"light -1",             "t9_smart_light:",     2, "-1",          typing, oneDecimal},
            // operands
            {"plus point",           "+",                   0, ".",           typing, Accepted},
            {"minus -12.5",          "-",                   1, "-12.5",       typing, Accepted},
            {"times letters",        "*",                   0, "x",           typing, twoDecimals},
            {"less than 3 decimals", "<",                   1, "0.125",       typing, twoDecimals},
            // the optional point lets up to ten digits through
            {"equals 10 digits",     "=",                   0, "1234567890",  typing, Accepted},
            {"equals 11 digits",     "=",                   0, "12345678901", typing, twoDecimals},
            {"greater empty",        ">",                   1, "",            end,    Accepted},
            {"dividend empty",       "/",                   0, "",            end,    Accepted},
            // divisor at edit end: not empty, then not zero
            {"divisor empty",        "/",                   1, "",            end,    notEmpty},
            {"divisor 0",            "/",                   1, "0",           end,    notZero},
            {"divisor 0.00",         "/",                   1, "0.00",        end,    notZero},
            {"divisor -0",           "/",                   1, "-0",          end,    notZero},
            {"divisor point",        "/",                   1, ".",           end,    notZero},
            {"divisor point typing", "/",                   1, ".",           typing, Accepted},
            {"divisor 0.01",         "/",                   1, "0.01",        end,    Accepted},
            {"divisor -3",           "/",                   1, "-3",          end,    Accepted},
            // display text: at most 19 UTF-8 bytes
            {"6 hanzi",              "t5_display-string:",  0, "六个汉字六个",  typing, Accepted},
            {"7 hanzi",              "t9_display-string:",  0, "六个汉字六个字", typing, display},
            {"19 letters",           "t5_display-string:",  0, QString(19, 'a'), typing, Accepted},
            {"20 letters",           "t9_display-string:",  0, QString(20, 'a'), typing, display},
            {"6 hanzi and a letter", "t9_display-string:",  0, "六个汉字六个a", typing, Accepted},
            {"blank counts",         "t5_display-string:",  0, QString(20, ' '), typing, display},
            // a pasted line break or tab: the limits refuse control characters
            {"repeat 7 and newline", "doRepeat",            0, "7\n",         typing, integer},
            {"motor newline inside", "t5_startMotor:",      3, "3\n0",        typing, integer},
            {"wait 2 and newline",   "wait:elapsed:from:",  0, "2\n",         end,    "0.01 ~ 60"},
            {"display two lines",    "t5_display-string:",  0, "hi\nyou",     typing, display},
            {"display tab",          "t5_display-string:",  0, "a\tb",        typing, display},
        };
        // The tag names the row in a failure report, so it should stay distinct. The stream order
        // follows the columns added above.
        for (const auto& row : rows)
            QTest::newRow(row.tag) << QString(row.selector) << row.index << row.text << row.atEnd << row.result;
    }
    void limits()
    {
        QFETCH(QString, selector);
        QFETCH(int, argIndex);
        QFETCH(QString, text);
        QFETCH(bool, atEditEnd);
        QFETCH(QString, result);
        // The comparison is on the exact text, so a refusal for the wrong reason, such as range
        // instead of form, fails as well.
        QCOMPARE(check(selector, argIndex, text, atEditEnd), result);
    }

    // Near misses of positions that do have limits. t9_smart_light: is limited at 2, 3 and 5 but
    // not at 0, "/" at 0 and 1 but not at 2, and "DoRepeat" shows that selectors are matched with
    // regard to case.
    void positionsWithoutLimits_data()
    {
        QTest::addColumn<QString>("selector");
        QTest::addColumn<int>("argIndex");
        QTest::newRow("smart light index 0") << "t9_smart_light:" << 0;
        QTest::newRow("smart motor's direction menu") << "t9_smartMotor:" << 1;
        QTest::newRow("divide index 2") << "/" << 2;
        QTest::newRow("unknown selector") << "forward:" << 0;
        QTest::newRow("case differs") << "DoRepeat" << 0;
    }
    void positionsWithoutLimits()
    {
        QFETCH(QString, selector);
        QFETCH(int, argIndex);
        QVERIFY(!BlockArgLimiter::create(selector, argIndex));
        // value() gives an empty inner table for an unknown selector and inserts nothing, whereas
        // operator[] on the table would add an entry and upset the counts in tableSize(). The line
        // also shows that the create() call above left no entry behind.
        QVERIFY(!g_Limiters.value(selector).contains(argIndex));
    }

    // Guards against positions being lost or added unnoticed. The outer table has one entry per
    // selector and each inner one has an entry per limited argument, so "/" counts once in the
    // first number and twice in the second. A deliberate change to the table needs both numbers
    // updated.
    void tableSize()
    {
        int entries = 0;
        // qAsConst keeps the range loop from detaching, and so copying, the shared global
        // container.
        for (const auto& bySelector : qAsConst(g_Limiters))
            entries += bySelector.size();
        QCOMPARE(g_Limiters.size(), 25);
        QCOMPARE(entries, 37);
    }

    // m_message is written on refusal and not cleared on acceptance, so it describes the latest
    // refusal and not the latest check. Callers should read it just after a check returned false.
    void messageStaysUntilNextRefusal()
    {
        BlockArgLimiter* limiter = BlockArgLimiter::create(QStringLiteral("doRepeat"), 0);
        QVERIFY(!limiter->isValidate(QStringLiteral("100000")));
        QCOMPARE(limiter->m_message, QStringLiteral("0 ~ 99999"));
        QVERIFY(limiter->isValidate(QStringLiteral("12")));
        QCOMPARE(limiter->m_message, QStringLiteral("0 ~ 99999"));
        QVERIFY(!limiter->isValidate(QStringLiteral("1.5")));
        QCOMPARE(limiter->m_message, QStringLiteral("整型数值类型"));
    }

    // Checks that a language change replaces the texts inside the limiter sets while the set
    // objects stay the same, so a pointer obtained before the switch remains usable after it.
    void rebuildKeepsSharedSets()
    {
        BlockArgLimiter* divisor = BlockArgLimiter::create(QStringLiteral("/"), 1);
        QVERIFY(divisor);
        QCOMPARE(BlockArgLimiter::create(QStringLiteral("/"), 1), divisor);
        // Sharing is per position, not per selector: the dividend and the divisor have separate
        // sets, which is why only the divisor refuses zero.
        QVERIFY(BlockArgLimiter::create(QStringLiteral("/"), 0) != divisor);

        QVERIFY(!divisor->checkEditCompleted(QStringLiteral("0")));
        QCOMPARE(divisor->m_message, QStringLiteral("不能为0"));

        // The start-up listener rebuilds the table after the switch.
        LimiterLangListener listener;
        // The listener must already exist at this point, since it reacts to the switch itself.
        LanguageChanger::getInstance()->setLanguage(LanguageChanger::English);
        QCOMPARE(BlockArgLimiter::create(QStringLiteral("/"), 1), divisor);
        // The rebuild does not touch a message already reported. The Chinese text stays until the
        // next refusal, which then brings the English one.
        QCOMPARE(divisor->m_message, QStringLiteral("不能为0"));
        QVERIFY(!divisor->checkEditCompleted(QString()));
        QCOMPARE(divisor->m_message, QStringLiteral("Can't be empty"));
        // Together with the empty text above and the three decimals below, this reaches three
        // different refusals of one set, so its end checks and its typing check are both seen in
        // the new language.
        QVERIFY(!divisor->checkEditCompleted(QStringLiteral("-0")));
        QCOMPARE(divisor->m_message, QStringLiteral("Can't be 0"));
        QVERIFY(!divisor->isValidate(QStringLiteral("1.234")));
        QCOMPARE(divisor->m_message, QStringLiteral("Two decimal numeric types"));

        // The remaining English texts are checked through other positions, which shows that the
        // switch reaches more than the set held in the divisor pointer.
        QCOMPARE(check(QStringLiteral("t0_startSmallMotor:"), 2, QStringLiteral("1.5"), false),
                 QStringLiteral("Integer numeric type"));
        QCOMPARE(check(QStringLiteral("t9_smart_light:"), 2, QStringLiteral("0.15"), false),
                 QStringLiteral("A decimal numeric type"));
        QCOMPARE(check(QStringLiteral("t5_display-string:"), 0, QString(20, 'a'), false),
                 QStringLiteral("A maximum of 6 Chinese characters or 19 letters"));
        // Ranges read the same in every language.
        QCOMPARE(check(QStringLiteral("t0_startSmallMotor:"), 2, QStringLiteral("101"), false), QStringLiteral("0 ~ 100"));

        // A second switch with the same listener and the same old pointer shows that the rebuild
        // can be repeated.
        LanguageChanger::getInstance()->setLanguage(LanguageChanger::TChinese);
        QVERIFY(!divisor->checkEditCompleted(QStringLiteral("0")));
        QCOMPARE(divisor->m_message, QStringLiteral("不能為0"));
        // Later tests expect Simplified Chinese again. The switch has to happen while the listener
        // is still in scope, so that the texts in the table follow it.
        LanguageChanger::getInstance()->setLanguage(LanguageChanger::SChinese);
    }

    // A typed text that replaces one the limits refuse (a file's): taken when it is shorter in
    // UTF-8 bytes, refused when it is not; a text the limits accept replaces anything.
    void typedTextAfterARefusedOne_data()
    {
        QTest::addColumn<QString>("selector");
        QTest::addColumn<int>("argIndex");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("result");
        const QString display = QStringLiteral("最多输入6个汉字或19个字母");
        const QString long35 = QStringLiteral("a text longer than nineteen letters");
        // 35 letters less the last one. Both texts exceed the 19 bytes allowed, so the outcome
        // between them rests on which is shorter.
        const QString long34 = long35.chopped(1);
        QTest::newRow("one letter less") << "t5_display-string:" << 0 << long35 << long34 << Accepted;
        QTest::newRow("a letter more") << "t5_display-string:" << 0 << long34 << long35 << display;
        QTest::newRow("a letter for another") << "t5_display-string:" << 0 << long35 << long34 + QStringLiteral("x")
                                              << display;
        // Both texts have 35 characters, but the new one takes 34 + 3 = 37 bytes against 35.
        // Counting characters would call them equal; counting bytes shows the text has grown.
        QTest::newRow("a Chinese character for a letter, more bytes")
            << "t5_display-string:" << 0 << long35 << long34 + QStringLiteral("长") << display;
        // The new text is 20 bytes, still one over the limit, yet it is taken because it is
        // shorter than the 35 before it. This lets a user cut an overlong text down step by step.
        QTest::newRow("a part cut out") << "t5_display-string:" << 0 << long35 << QStringLiteral("a text than nineteen")
                                        << Accepted;
        QTest::newRow("within the limit") << "t5_display-string:" << 0 << long35 << QStringLiteral("short") << Accepted;
        // 19 letters are within the limit, so the allowance for refused texts does not apply and
        // the twentieth letter is refused as usual.
        QTest::newRow("growing a text that keeps the limit")
            << "t5_display-string:" << 0 << QStringLiteral("a").repeated(19) << QStringLiteral("a").repeated(20) << display;
        QTest::newRow("a shorter number of too many digits") << "doRepeat" << 0 << QStringLiteral("1234567890")
                                                             << QStringLiteral("123456789") << Accepted;
        // Being shorter does not help here: "10" was acceptable, so "0" is judged by the ordinary
        // limits and falls below 1.
        QTest::newRow("shortening a number the limits accept into one they refuse")
            << "t9_micphone:" << 1 << QStringLiteral("10") << QStringLiteral("0") << QStringLiteral("1 ~ 60");
        QTest::newRow("shortening letters in a number slot") << "doRepeat" << 0 << QStringLiteral("abc")
                                                             << QStringLiteral("ab") << Accepted;
        // "x" is no part of "abc". The length decides, not whether the new text was made by
        // deleting from the old one.
        QTest::newRow("replacing letters in a number slot by fewer") << "doRepeat" << 0 << QStringLiteral("abc")
                                                                     << QStringLiteral("x") << Accepted;
    }
    void typedTextAfterARefusedOne()
    {
        QFETCH(QString, selector);
        QFETCH(int, argIndex);
        QFETCH(QString, before);
        QFETCH(QString, typed);
        QFETCH(QString, result);
        BlockArgLimiter* limiter = BlockArgLimiter::create(selector, argIndex);
        QVERIFY(limiter);
        limiter->m_message.clear();
        // The conditional evaluates acceptsTyped() before it reads m_message, so the text compared
        // is the one this call produced.
        QCOMPARE(limiter->acceptsTyped(before, typed) ? Accepted : limiter->m_message, result);
    }

    // Tests the building blocks on their own, without the table or any language text. Numbers are
    // compared with a small tolerance, so values just beside a bound matter as much as the bound
    // itself.
    void limiterKinds_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");

        // Less and Great: bound 2, itself refused; MinMax 0..2, bounds accepted; lengths 3.
        QTest::newRow("less 1.99999998")    << int(Less) << "1.99999998" << true;
        // The bound is excluded. 1.99999998 in the row above is 2e-8 below it, which is far enough
        // to count as less.
        QTest::newRow("less 2")             << int(Less) << "2" << false;
        // An empty text is read as 0, so the same input passes Less with bound 2 and MinMax 0..2
        // but fails Great with bound 2.
        QTest::newRow("less empty is 0")    << int(Less) << "" << true;
        // A lone minus is no number to this limiter, whereas MinMax below reads it as 0 and
        // accepts it.
        QTest::newRow("less minus")         << int(Less) << "-" << false;
        QTest::newRow("less letters")       << int(Less) << "x" << false;
        QTest::newRow("great 2.00000002")   << int(Great) << "2.00000002" << true;
        QTest::newRow("great 2")            << int(Great) << "2" << false;
        QTest::newRow("great empty is 0")   << int(Great) << "" << false;
        QTest::newRow("minmax 0")           << int(MinMax) << "0" << true;
        QTest::newRow("minmax 2")           << int(MinMax) << "2" << true;
        // 5e-9 above the upper bound still counts as equal to it, while 2.01 is plainly outside.
        QTest::newRow("minmax 2.000000005") << int(MinMax) << "2.000000005" << true;
        QTest::newRow("minmax 2.01")        << int(MinMax) << "2.01" << false;
        QTest::newRow("minmax -0.5")        << int(MinMax) << "-0.5" << false;
        QTest::newRow("minmax empty is 0")  << int(MinMax) << "" << true;
        QTest::newRow("minmax minus is 0")  << int(MinMax) << "-" << true;
        QTest::newRow("minmax letters")     << int(MinMax) << "1x" << false;
        // Three characters pass although they take nine bytes in UTF-8; ByteLen with the same
        // limit of 3 has room for just one of them.
        QTest::newRow("chars 3 hanzi")      << int(CharLen) << "汉字们" << true;
        QTest::newRow("chars 4")            << int(CharLen) << "abcd" << false;
        QTest::newRow("bytes 3 ascii")      << int(ByteLen) << "abc" << true;
        QTest::newRow("bytes 1 hanzi")      << int(ByteLen) << "汉" << true;
        QTest::newRow("bytes 2 hanzi")      << int(ByteLen) << "汉字" << false;
        // A blank is content: the text is not trimmed before the check.
        QTest::newRow("not empty blank")    << int(NotEmpty) << " " << true;
        QTest::newRow("not empty empty")    << int(NotEmpty) << "" << false;
        QTest::newRow("or first")           << int(Or) << "1" << true;
        QTest::newRow("or second")          << int(Or) << "3" << true;
        // 2 is the one value that fails both halves, since it is neither less than 2 nor greater
        // than 2.
        QTest::newRow("or neither")         << int(Or) << "2" << false;
        QTest::newRow("regexp whole")       << int(RegExp) << "ab" << true;
        QTest::newRow("regexp part")        << int(RegExp) << "abc" << false;
        // In Qt's regular expressions "$" also matches just before a final line break, so a plain
        // search for the pattern would accept this text. The row requires the match to cover the
        // text to its very end.
        QTest::newRow("regexp final break") << int(RegExp) << "ab\n" << false;
    }
    void limiterKinds()
    {
        QFETCH(int, kind);
        QFETCH(QString, text);
        QFETCH(bool, valid);
        const QString message = QStringLiteral("refused");
        std::unique_ptr<LimiterItemBase> limiter;
        // There is no default case, so a new LimiterKind needs its own case here; otherwise the
        // pointer stays null and the check after the switch dereferences it.
        switch (static_cast<LimiterKind>(kind)) {
        case Less: limiter = std::make_unique<LessLimiter>(2, message); break;
        case Great: limiter = std::make_unique<GreatLimiter>(2, message); break;
        case MinMax: limiter = std::make_unique<MinMaxLimiter>(0, 2, message); break;
        case CharLen: limiter = std::make_unique<CharLenLimiter>(3, message); break;
        case ByteLen: limiter = std::make_unique<ByteLenLimiter>(3, message); break;
        case NotEmpty: limiter = std::make_unique<NotEmpytLimiter>(message); break;
        case Or:
            // The inner limiters get empty messages on purpose of the test: the message compared
            // below must be the one given to the OrLimiter itself.
            limiter = std::make_unique<OrLimiter>(new LessLimiter(2, QString()), new GreatLimiter(2, QString()), message);
            break;
        case RegExp: limiter = std::make_unique<RegExpLimiter>(QStringLiteral("^a+b$"), message); break;
        }
        QCOMPARE(limiter->isValidate(text), valid);
        // Checked for accepted texts too: an item returns its fixed text whatever the verdict,
        // unlike m_message of BlockArgLimiter, which changes with refusals.
        QCOMPARE(limiter->message(), message);
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so the generated moc code has to be included
// after it, as the next line does, or the meta-object would be undefined at link time.
QUORIN_TEST_MAIN(TestBlockArgLimiter)
#include "tst_blockarglimiter.moc"
