#pragma once

#include <QString>
#include <QUndoCommand>
#include <QVariant>

class BlockArg;

// One accepted change of the text typed into an argument slot. Undo and redo show the text and,
// when the slot gave them, put back the values it held (a typed number is a number, a default or
// a stored value keeps its own kind); otherwise the text is the value.
class BlockArgEditCommand : public QUndoCommand
{
public:
    BlockArgEditCommand(BlockArg* arg, QString oldText, QString newText, QUndoCommand* parent);
    ~BlockArgEditCommand() override;

    void setValues(QVariant oldValue, QVariant newValue);

    void undo() override;
    void redo() override;

private:
    BlockArg* m_arg;
    QString m_oldText;
    QString m_newText;
    bool m_hasValues = false;
    QVariant m_oldValue;
    QVariant m_newValue;

    void show(const QString& text, const QVariant& value);
};
