#pragma once

#include <QColor>
#include <QGraphicsTextItem>
#include <QTextCursor>

// The in-place text editor of a block argument. It keeps no undo history of its own: Ctrl+Z and
// Ctrl+Y are reported through undo() and redo() for the owner to act on. Return and Enter end an
// edit by dropping the focus; every loss of focus is reported through editCompleted().
class QGraphicsTextField : public QGraphicsTextItem
{
    Q_OBJECT
public:
    QGraphicsTextField();

    void setEditable(bool editable);
    void setTextColor(QColor color);

    void beginEdit();
    void clearSelection();
    void selectAllText();
    int getCursorPosition();
    void setCursorPosition(int position);

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

signals:
    void textChanged(QGraphicsTextField* p_sender);
    void editCompleted(QGraphicsTextField* p_sender);
    void undo();
    void redo();

protected:
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void contextMenuEvent(QGraphicsSceneContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;

private slots:
    void onDocumentContentsChanged();
    void onContentsChange(int from, int charsRemoved, int charsAdded);

private:
    void moveCursor(QTextCursor::MoveOperation operation, const char* name);
};
