#pragma once

#include <QString>
#include <QUndoCommand>
#include <QVariant>

class BlockArg;

// A change of the menu and the value of an argument slot, made through its drop-down menu.
class MenuEditCommand : public QUndoCommand
{
public:
    MenuEditCommand(BlockArg* arg, QString oldMenu, QVariant oldValue, QString newMenu, QVariant newValue,
                    QUndoCommand* parent);
    ~MenuEditCommand() override;

    void undo() override;
    void redo() override;

private:
    BlockArg* m_arg;
    QString m_oldMenu;
    QVariant m_oldValue;
    QString m_newMenu;
    QVariant m_newValue;
};
