#pragma once

#include <QString>
#include <QUndoCommand>

class BlockArg;

// One accepted change of the text typed into an argument slot.
class BlockArgEditCommand : public QUndoCommand
{
public:
    BlockArgEditCommand(BlockArg* arg, QString oldText, QString newText, QUndoCommand* parent);
    ~BlockArgEditCommand() override;

    void undo() override;
    void redo() override;

private:
    BlockArg* m_arg;
    QString m_oldText;
    QString m_newText;
};
