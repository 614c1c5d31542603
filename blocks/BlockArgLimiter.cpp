/*
 * Turns a constant table of rules into limiter objects, filed by selector and argument index, and
 * checks slot texts against them. The table must be built by initialize before create can find
 * anything; create then hands each position one cached set, which borrows the rule objects of its
 * map entry. Input checks, typed-text checks and end-of-edit checks share one routine that stops
 * at the first rule to fail and leaves its message in the set. As all slots of a position share
 * that set, a caller has to read the message before the next refusal overwrites it.
 */
#include "blocks/BlockArgLimiter.h"

#include "core/LogCategories.h"
#include "blocks/LimiterItemBase.h"


#include <algorithm>
#include <vector>

QMap<QString, QMap<int, LimiterEntry_t>> g_Limiters;

namespace {

// One rule of the limits table. Messages of ranges are shown as they stand; the others are
// translated in the context "BlockArgLimiter" when the table is built.
struct Limit
{
    // The kind decides which fields count: Pattern uses pattern, Range uses min and max,
    // ByteLength uses length; NotEmpty and NonZero need only the message.
    enum Kind { Pattern, Range, ByteLength, NotEmpty, NonZero };
    Kind kind;
    const char* pattern;
    double min;
    double max;
    int length;
    const char* message;
};

// The message is later read as Latin-1 and not translated, so it has to stay plain text such as "0
// ~ 100".
constexpr Limit range(double min, double max, const char* message)
{
    return {Limit::Range, nullptr, min, max, 0, message};
}

// clang-format off
constexpr Limit SignedInteger   {Limit::Pattern, R"(^(\-)?\d{0,8}$)",                0, 0, 0, QT_TRANSLATE_NOOP("BlockArgLimiter", "整型数值类型")};
constexpr Limit UnsignedInteger {Limit::Pattern, R"(^\d{0,8}$)",                     0, 0, 0, QT_TRANSLATE_NOOP("BlockArgLimiter", "整型数值类型")};
// Every part is optional so that a number passes while it is being typed: "-", "-3", "-3." and
// "-3.2" all match, but "1.234" does not, having a third decimal.
constexpr Limit TwoDecimals     {Limit::Pattern, R"(^(\-)?\d{0,8}(\.)?(\d{1,2})?$)", 0, 0, 0, QT_TRANSLATE_NOOP("BlockArgLimiter", "两位小数数值类型")};
constexpr Limit OneDecimal      {Limit::Pattern, R"(^\d{0,8}(\.)?(\d{1})?$)",        0, 0, 0, QT_TRANSLATE_NOOP("BlockArgLimiter", "一位小数数值类型")};
// Counted in bytes, not characters: six Chinese characters take 18 bytes in UTF-8 and fit, while a
// seventh makes 21 and exceeds 19.
constexpr Limit DisplayText     {Limit::ByteLength, nullptr, 0, 0, 19, QT_TRANSLATE_NOOP("BlockArgLimiter", "最多输入6个汉字或19个字母")};
constexpr Limit NotEmpty        {Limit::NotEmpty,   nullptr, 0, 0, 0,  QT_TRANSLATE_NOOP("BlockArgLimiter", "不能为空")};
// Below 0 or above 0, each part without a message of its own.
constexpr Limit NonZero         {Limit::NonZero,    nullptr, 0, 0, 0,  QT_TRANSLATE_NOOP("BlockArgLimiter", "不能为0")};
// clang-format on

struct LimitRow
{
    const char* selector;
    int argIndex;
    // Order matters, since the first failing rule supplies the message; the pattern stands before
    // the range so that a malformed number is reported as such and not as out of range.
    std::vector<Limit> input;
    // Holds what can't be demanded halfway through typing. With a lower bound of 0.1, the input
    // range starts at 0 so that the "0" of "0.5" is accepted, and only this list refuses a text
    // left at "0".
    std::vector<Limit> completion;
};

// clang-format off
const LimitRow s_limits[] = {
    {"t0_startSmallMotor:",    2, {SignedInteger,   range(0, 100, "0 ~ 100")},     {}},
    {"t0_startAllSmallMotor:", 1, {SignedInteger,   range(-100, 100, "-100 ~ 100")}, {}},
    {"t0_startTowSmallMotor:", 2, {SignedInteger,   range(0, 100, "0 ~ 100")},     {}},
    {"t0_startTowSmallMotor:", 5, {SignedInteger,   range(0, 100, "0 ~ 100")},     {}},
    {"t5_startMotor:",         3, {SignedInteger,   range(0, 100, "0 ~ 100")},     {}},
    {"t5_startSmallMotor:",    1, {SignedInteger,   range(-100, 100, "-100 ~ 100")}, {}},
    {"t5_startBigMotor:",      1, {SignedInteger,   range(-100, 100, "-100 ~ 100")}, {}},
    {"t5_startTowMotor:",      3, {SignedInteger,   range(0, 100, "0 ~ 100")},     {}},
    {"t5_startTowMotor:",      7, {SignedInteger,   range(0, 100, "0 ~ 100")},     {}},
    {"t5_display-string:",     0, {DisplayText},                                   {}},
    {"t5_micphone:",           1, {TwoDecimals,     range(0, 60, "1 ~ 60")},       {range(1, 60, "1 ~ 60")}},
    {"t9_smartMotor:",         2, {UnsignedInteger, range(0, 90, "0 ~ 90")},       {}},
    {"t9_startMotor:",         3, {UnsignedInteger, range(0, 100, "0 ~ 100")},     {}},
    {"t9_startSmallMotor:",    1, {SignedInteger,   range(-100, 100, "-100 ~ 100")}, {}},
    {"t9_startBigMotor:",      1, {SignedInteger,   range(-100, 100, "-100 ~ 100")}, {}},
    {"t9_smart_light:",        2, {OneDecimal,      range(0, 60, "0.1 ~ 60")},     {range(0.1, 60, "0.1 ~ 60")}},
    {"t9_smart_light:",        3, {UnsignedInteger, range(0, 255, "0 ~ 255")},     {}},
    {"t9_smart_light:",        4, {UnsignedInteger, range(0, 255, "0 ~ 255")},     {}},
    {"t9_smart_light:",        5, {UnsignedInteger, range(0, 255, "0 ~ 255")},     {}},
    {"t9_display-string:",     0, {DisplayText},                                   {}},
    {"t9_micphone:",           1, {TwoDecimals,     range(1, 60, "1 ~ 60")},       {}},
    {"wait:elapsed:from:",     0, {TwoDecimals,     range(0, 60, "0.01 ~ 60")},    {range(0.01, 60, "0.01 ~ 60")}},
    {"doRepeat",               0, {UnsignedInteger, range(0, 99999, "0 ~ 99999")}, {}},
    {"+",                      0, {TwoDecimals},                                   {}},
    {"+",                      1, {TwoDecimals},                                   {}},
    {"-",                      0, {TwoDecimals},                                   {}},
    {"-",                      1, {TwoDecimals},                                   {}},
    {"*",                      0, {TwoDecimals},                                   {}},
    {"*",                      1, {TwoDecimals},                                   {}},
    {"/",                      0, {TwoDecimals},                                   {}},
    {"/",                      1, {TwoDecimals},                                   {NotEmpty, NonZero}},
    {"<",                      0, {TwoDecimals},                                   {}},
    {"<",                      1, {TwoDecimals},                                   {}},
    {"=",                      0, {TwoDecimals},                                   {}},
    {"=",                      1, {TwoDecimals},                                   {}},
    {">",                      0, {TwoDecimals},                                   {}},
    {">",                      1, {TwoDecimals},                                   {}},
};
// clang-format on

LimiterItemBase* makeLimiter(const Limit& limit)
{
    // Returns a new object on each call, even for a constant used in many rows, because initialize
    // deletes the rules of each entry separately.
    switch (limit.kind) {
    case Limit::Pattern:
        return new RegExpLimiter(QString::fromLatin1(limit.pattern), BlockArgLimiter::tr(limit.message));
    case Limit::Range:
        return new MinMaxLimiter(limit.min, limit.max, QString::fromLatin1(limit.message));
    case Limit::ByteLength:
        return new ByteLenLimiter(limit.length, BlockArgLimiter::tr(limit.message));
    case Limit::NotEmpty:
        return new NotEmpytLimiter(BlockArgLimiter::tr(limit.message));
    case Limit::NonZero:
        // "-5" satisfies the first part and "5" the second, while "0" satisfies neither and yields
        // the message of the combined rule.
        return new OrLimiter(new LessLimiter(0, QString()), new GreatLimiter(0, QString()),
                             BlockArgLimiter::tr(limit.message));
    }
    // A new kind needs its own case above: runList calls the rules without testing for null.
    return nullptr;
}

QList<LimiterItemBase*> makeLimiters(const std::vector<Limit>& limits)
{
    QList<LimiterItemBase*> limiters;
    for (const Limit& limit : limits)
        limiters.append(makeLimiter(limit));
    return limiters;
}

} // namespace

BlockArgLimiter::BlockArgLimiter(QObject* parent)
    : QObject(parent)
{
}

void BlockArgLimiter::initialize()
{
    for (const LimitRow& row : s_limits) {
        // The subscripts create the entry on the first build and find the existing one on a
        // rebuild, which keeps its cached set.
        LimiterEntry_t& entry = g_Limiters[QString::fromLatin1(row.selector)][row.argIndex];
        // From here until the lists are copied below, a cached set still points at the deleted
        // rules, so no check may run in between.
        qDeleteAll(entry.m_inputLimiters);
        qDeleteAll(entry.m_completionLimiters);
        entry.m_inputLimiters = makeLimiters(row.input);
        entry.m_completionLimiters = makeLimiters(row.completion);
        // Null until create has been asked for this position. Refilling the same object, instead
        // of replacing it, keeps the pointers held by slots valid.
        if (entry.m_pLimiter) {
            entry.m_pLimiter->m_inputLimiters = entry.m_inputLimiters;
            entry.m_pLimiter->m_completionLimiters = entry.m_completionLimiters;
        }
    }
}

BlockArgLimiter* BlockArgLimiter::create(QString selector, int argIndex)
{
    // Looked up with find, as a subscript would add an empty entry for every selector without
    // limits.
    const auto bySelector = g_Limiters.find(selector);
    if (bySelector == g_Limiters.end())
        return nullptr;
    const auto byIndex = bySelector.value().find(argIndex);
    if (byIndex == bySelector.value().end())
        return nullptr;
    // A reference into the map, so that the set made below stays cached for the next caller.
    LimiterEntry_t& entry = byIndex.value();
    if (!entry.m_pLimiter) {
        entry.m_pLimiter = new BlockArgLimiter(nullptr);
        // Copies the pointers only; the entry goes on owning the rules.
        entry.m_pLimiter->m_inputLimiters = entry.m_inputLimiters;
        entry.m_pLimiter->m_completionLimiters = entry.m_completionLimiters;
    }
    return entry.m_pLimiter;
}

bool BlockArgLimiter::isValidate(const QString& text)
{
    return runList(m_inputLimiters, text);
}

bool BlockArgLimiter::acceptsTyped(const QString& before, const QString& typed)
{
    // Example for a limit of 0 to 99999: if a file gave "123456789", deleting one digit leaves
    // "12345678", still refused by the range but shorter than a refused text, so it is taken.
    if (isValidate(typed))
        return true;
    // Shorter as the length limits count: in UTF-8 bytes.
    if (typed.toUtf8().size() >= before.toUtf8().size())
        return false;
    // Checking the old text overwrites m_message when it fails, so the message about the typed
    // text is saved and put back. If the old text passes, as "50" does when replaced by "x", the
    // typed one is refused with that message.
    const QString message = m_message;
    const bool beforeRefused = !isValidate(before);
    m_message = message;
    return beforeRefused;
}

bool BlockArgLimiter::checkEditCompleted(const QString& text)
{
    // Positions with no completion rules accept whatever text the edit ends with.
    return runList(m_completionLimiters, text);
}

bool BlockArgLimiter::runList(const QList<LimiterItemBase*>& limiters, const QString& text)
{
    // A pasted line break or tab is never part of a limited value: the numbers read past it.
    const bool control = std::any_of(text.begin(), text.end(), [](QChar c) {
        return c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
    });
    // The first rule lends its message, whichever rule it is; the test for an empty list guards
    // first() and lets positions without rules accept control characters.
    if (control && !limiters.isEmpty()) {
        m_message = limiters.first()->message();
        return false;
    }
    // Stops at the first failure. A text that passes leaves m_message as it was, so the message
    // means something only after a false result.
    for (LimiterItemBase* limiter : limiters) {
        if (!limiter->isValidate(text)) {
            m_message = limiter->message();
            qCDebug(lcBlocks).noquote() << QStringLiteral(" BlockArgLimiter : ") + m_message;
            return false;
        }
    }
    return true;
}
