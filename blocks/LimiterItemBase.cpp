/*
 * Tests a typed text against one rule per object: a pattern, a number bound, a length, or a choice
 * between two other rules. The numeric rules share readNumber(), so a text that is no number fails
 * them whatever the bound. A test changes nothing in its rule, so rules can be asked again and in
 * any order.
 */
#include "blocks/LimiterItemBase.h"

namespace {

// The number a text reads as in the C locale. An empty text reads as 0, and so does a lone "-"
// with dashAsZero: both stand for a number still being typed.
bool readNumber(const QString& text, bool dashAsZero, double& number)
{
    if (text.isEmpty() || (dashAsZero && text == QLatin1String("-"))) {
        number = 0;
        return true;
    }
    bool ok = false;
    // Exponent forms count as numbers: "1e3" reads as 1000.
    number = text.toDouble(&ok);
    return ok;
}

} // namespace

LimiterItemBase::LimiterItemBase(QString message)
    : m_message(std::move(message))
{
}

LimiterItemBase::~LimiterItemBase() = default;

QString LimiterItemBase::message()
{
    return m_message;
}

RegExpLimiter::RegExpLimiter(QString pattern, QString message)
    : LimiterItemBase(std::move(message))
    // "$" also matches before a final line break: "7\n" would pass "^\d{0,8}$".
    , m_regExp(QRegularExpression::anchoredPattern(pattern))
{
}

bool RegExpLimiter::isValidate(const QString& text)
{
    // A pattern that does not compile matches nothing, so it refuses every text.
    return m_regExp.match(text).hasMatch();
}

LessLimiter::LessLimiter(double value, QString message)
    : LimiterItemBase(std::move(message))
    , m_value(value)
{
}

bool LessLimiter::isValidate(const QString& text)
{
    double number = 0;
    // With a bound of 10, "9.99" passes and "10" fails, being above 10 - 1e-8. A lone "-" is
    // refused here.
    return readNumber(text, false, number) && number <= m_value - Tolerance;
}

GreatLimiter::GreatLimiter(double value, QString message)
    : LimiterItemBase(std::move(message))
    , m_value(value)
{
}

bool GreatLimiter::isValidate(const QString& text)
{
    double number = 0;
    // With a bound of 0 an empty text is refused: it reads as 0, which is below 1e-8.
    return readNumber(text, false, number) && number >= m_value + Tolerance;
}

NotEmpytLimiter::NotEmpytLimiter(QString message)
    : LimiterItemBase(std::move(message))
{
}

bool NotEmpytLimiter::isValidate(const QString& text)
{
    return !text.isEmpty();
}

MinMaxLimiter::MinMaxLimiter(double min, double max, QString message)
    : LimiterItemBase(std::move(message))
    , m_max(max)
    , m_min(min)
{
}

bool MinMaxLimiter::isValidate(const QString& text)
{
    double number = 0;
    // A range of 1 to 9 refuses an empty text and a lone "-", as their 0 lies outside it.
    return readNumber(text, true, number) && number >= m_min - Tolerance && number <= m_max + Tolerance;
}

CharLenLimiter::CharLenLimiter(int length, QString message)
    : LimiterItemBase(std::move(message))
    , m_length(length)
{
}

bool CharLenLimiter::isValidate(const QString& text)
{
    // A character outside the Basic Multilingual Plane, such as an emoji, counts as two.
    return text.size() <= m_length;
}

ByteLenLimiter::ByteLenLimiter(int length, QString message)
    : LimiterItemBase(std::move(message))
    , m_length(length)
{
}

bool ByteLenLimiter::isValidate(const QString& text)
{
    // "é" takes two bytes, so a limit of 3 admits one of them but not two.
    return text.toUtf8().size() <= m_length;
}

OrLimiter::OrLimiter(LimiterItemBase* first, LimiterItemBase* second, QString message)
    : LimiterItemBase(std::move(message))
    , m_first(first)
    , m_second(second)
{
}

// Both rules must be separate objects made with new that nothing else deletes.
OrLimiter::~OrLimiter()
{
    delete m_first;
    delete m_second;
}

bool OrLimiter::isValidate(const QString& text)
{
    return m_first->isValidate(text) || m_second->isValidate(text);
}
