#pragma once

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

class LimiterItemBase;

// The input limits of one argument position (selector and argument index), shared by every slot
// there: the rules run on every change of the text, and those run when the edit ends. A refusal
// leaves the failing rule's message in m_message.
class BlockArgLimiter : public QObject
{
    Q_OBJECT
public:
    explicit BlockArgLimiter(QObject* parent = nullptr);

    // Builds or rebuilds the table of limits in the current language; sets handed out before
    // stay valid and check with the new rules.
    static void initialize();
    // The shared set of an argument position, or null when it has no limits.
    static BlockArgLimiter* create(QString selector, int argIndex);

    bool isValidate(const QString& text);
    // The input check of a typed text that replaces the slot's text: a text the limits refuse is
    // taken when it is shorter than a text they refuse as well (one that a file gave), so that
    // such a text can be cut down; only what is not shorter is refused.
    bool acceptsTyped(const QString& before, const QString& typed);
    bool checkEditCompleted(const QString& text);

    QString m_message;

private:
    bool runList(const QList<LimiterItemBase*>& limiters, const QString& text);

    QList<LimiterItemBase*> m_inputLimiters;
    QList<LimiterItemBase*> m_completionLimiters;
};

// The limits of one argument position: both lists own their rules; the set handed out by
// BlockArgLimiter::create is cached here and never deleted.
struct LimiterEntry_t
{
    QList<LimiterItemBase*> m_inputLimiters;
    QList<LimiterItemBase*> m_completionLimiters;
    BlockArgLimiter* m_pLimiter = nullptr;
};

// Selector -> argument index -> limits.
extern QMap<QString, QMap<int, LimiterEntry_t>> g_Limiters;
