#pragma once

#include <QRegularExpression>
#include <QString>

// One rule for a typed-in argument text: a test and the message shown when it refuses.
class LimiterItemBase
{
public:
    explicit LimiterItemBase(QString message);
    virtual ~LimiterItemBase();

    virtual bool isValidate(const QString& text) = 0;
    virtual QString message();

    LimiterItemBase(const LimiterItemBase&) = delete;
    LimiterItemBase& operator=(const LimiterItemBase&) = delete;

    // Slack by which the numeric bounds are widened (or, for the strict ones, narrowed).
    static constexpr double Tolerance = 1e-8;

private:
    QString m_message;
};

// Valid when the expression matches the whole text, to its true end.
class RegExpLimiter : public LimiterItemBase
{
public:
    RegExpLimiter(QString pattern, QString message);
    bool isValidate(const QString& text) override;

private:
    QRegularExpression m_regExp;
};

// Valid when the number is below the bound; an empty text reads as 0.
class LessLimiter : public LimiterItemBase
{
public:
    LessLimiter(double value, QString message);
    bool isValidate(const QString& text) override;

private:
    double m_value;
};

// Valid when the number is above the bound; an empty text reads as 0.
class GreatLimiter : public LimiterItemBase
{
public:
    GreatLimiter(double value, QString message);
    bool isValidate(const QString& text) override;

private:
    double m_value;
};

// Valid when the text has at least one character.
class NotEmpytLimiter : public LimiterItemBase
{
public:
    explicit NotEmpytLimiter(QString message);
    bool isValidate(const QString& text) override;
};

// Valid when the number lies within [min, max]; an empty text and a lone "-" read as 0.
class MinMaxLimiter : public LimiterItemBase
{
public:
    MinMaxLimiter(double min, double max, QString message);
    bool isValidate(const QString& text) override;

private:
    double m_max;
    double m_min;
};

// Valid when the text has at most the given number of UTF-16 code units.
class CharLenLimiter : public LimiterItemBase
{
public:
    CharLenLimiter(int length, QString message);
    bool isValidate(const QString& text) override;

private:
    int m_length;
};

// Valid when the UTF-8 form of the text has at most the given number of bytes.
class ByteLenLimiter : public LimiterItemBase
{
public:
    ByteLenLimiter(int length, QString message);
    bool isValidate(const QString& text) override;

private:
    int m_length;
};

// Valid when the first rule accepts or, failing that, the second; owns both.
class OrLimiter : public LimiterItemBase
{
public:
    OrLimiter(LimiterItemBase* first, LimiterItemBase* second, QString message);
    ~OrLimiter() override;
    bool isValidate(const QString& text) override;

private:
    LimiterItemBase* m_first;
    LimiterItemBase* m_second;
};
