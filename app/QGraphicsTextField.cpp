/*
 * Adapts a text item for in-place editing by filtering its keys, focus changes and input method
 * events before the base class sees them. Document changes are passed on as textChanged(), while
 * Return, Enter or a click elsewhere lead through focusOutEvent() to editCompleted(). Cursor and
 * selection helpers work on a copy of the text cursor, which takes effect once it is set back on
 * the item.
 */
#include "app/QGraphicsTextField.h"

#include <QDebug>
#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneMouseEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QStyleOptionGraphicsItem>
#include <QTextCursor>
#include <QTextDocument>

QGraphicsTextField::QGraphicsTextField()
    : QGraphicsTextItem(nullptr)
{
    setDefaultTextColor(QColor(0, 0, 0, 255));
    QTextDocument* doc = document();
    doc->setDocumentMargin(2);
    doc->setUndoRedoEnabled(false);
    // The field starts read-only; setEditable(true) is needed before typing changes the text.
    setTextInteractionFlags(textInteractionFlags() & ~Qt::TextEditable);
    connect(doc, &QTextDocument::contentsChanged, this, &QGraphicsTextField::onDocumentContentsChanged);
    connect(doc, &QTextDocument::contentsChange, this, &QGraphicsTextField::onContentsChange);
}

void QGraphicsTextField::setEditable(bool editable)
{
    // Changes the editable bit alone, so the other interaction flags keep their values.
    Qt::TextInteractionFlags flags = textInteractionFlags();
    if (editable)
        flags |= Qt::TextEditable;
    else
        flags &= ~Qt::TextEditable;
    setTextInteractionFlags(flags);
}

void QGraphicsTextField::setTextColor(QColor color)
{
    setDefaultTextColor(color);
}

void QGraphicsTextField::beginEdit()
{
    QTextCursor cursor = textCursor();
    // The character count includes the closing paragraph separator, so the last valid position is
    // one less: "abc" counts 4 and the cursor goes to 3, an empty document counts 1 and it goes to
    // 0.
    cursor.setPosition(document()->characterCount() - 1);
    setTextCursor(cursor);
}

void QGraphicsTextField::clearSelection()
{
    QTextCursor cursor = textCursor();
    cursor.clearSelection();
    setTextCursor(cursor);
}

void QGraphicsTextField::selectAllText()
{
    QTextCursor cursor = textCursor();
    cursor.select(QTextCursor::Document);
    setTextCursor(cursor);
}

int QGraphicsTextField::getCursorPosition()
{
    return textCursor().position();
}

void QGraphicsTextField::setCursorPosition(int position)
{
    QTextCursor cursor = textCursor();
    cursor.setPosition(position);
    setTextCursor(cursor);
}

void QGraphicsTextField::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget)
{
    // Without the focus state the text item draws no focus frame.
    QStyleOptionGraphicsItem unfocused(*option);
    unfocused.state &= ~QStyle::State_HasFocus;
    QGraphicsTextItem::paint(painter, &unfocused, widget);
}

void QGraphicsTextField::mouseReleaseEvent(QGraphicsSceneMouseEvent*)
{
    qDebug() << "QGraphicsTextField::mouseReleaseEvent";
}

void QGraphicsTextField::contextMenuEvent(QGraphicsSceneContextMenuEvent* event)
{
    // Accepted without calling the base class, so the standard text menu does not open.
    event->accept();
}

void QGraphicsTextField::keyPressEvent(QKeyEvent* event)
{
    const bool control = event->modifiers() & Qt::ControlModifier;
    switch (event->key()) {
    case Qt::Key_Z:
        // Without Ctrl the key falls through to the base class and is typed as a letter.
        if (control) {
            emit undo();
            return;
        }
        break;
    case Qt::Key_Y:
        if (control) {
            emit redo();
            return;
        }
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Dropping the focus runs focusOutEvent(), which reports the end of the edit. The key is
        // not passed on, so no line break enters the text.
        clearFocus();
        return;
    case Qt::Key_Left:
        moveCursor(QTextCursor::Left, "Left");
        return;
    case Qt::Key_Right:
        moveCursor(QTextCursor::Right, "Right");
        return;
    default:
        break;
    }
    QGraphicsTextItem::keyPressEvent(event);
}

void QGraphicsTextField::moveCursor(QTextCursor::MoveOperation operation, const char* name)
{
    QTextCursor cursor = textCursor();
    // MoveAnchor takes the anchor along, so an arrow key leaves no selection: from position 3,
    // Left puts both at 2. At either end of the text the move fails and the cursor stays.
    const bool moved = cursor.movePosition(operation, QTextCursor::MoveAnchor);
    setTextCursor(cursor);
    qDebug().noquote() << QStringLiteral("movePosition :%1 %2").arg(QLatin1String(name), moved ? "true" : "false");
}

void QGraphicsTextField::keyReleaseEvent(QKeyEvent* event)
{
    // The press was already used to end the edit, so its release is kept from the base class too.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        return;
    QGraphicsTextItem::keyReleaseEvent(event);
}

void QGraphicsTextField::focusOutEvent(QFocusEvent* event)
{
    QGraphicsTextItem::focusOutEvent(event);
    // The selection goes before the signal, so receivers of editCompleted() find the field with
    // none. Moving the cursor leaves the text alone and so raises no textChanged().
    clearSelection();
    emit editCompleted(this);
    qDebug() << "QGraphicsTextField::focusOutEvent";
}

void QGraphicsTextField::inputMethodEvent(QInputMethodEvent* event)
{
    qDebug() << " inputMethodEvent " << event;
    // With no composition in progress this is a plain commit, which the base class can take whole.
    if (event->preeditString().isEmpty()) {
        QGraphicsTextItem::inputMethodEvent(event);
        return;
    }
    // Composition text is never shown in the field. Some input methods commit the finished part
    // in the same event that starts the next composition: that part is still inserted.
    if (event->commitString().isEmpty() && event->replacementLength() == 0) {
        event->accept();
        return;
    }
    // The copy carries no composition text: an event committing "ab" while composing "c" inserts
    // "ab" and leaves "c" out.
    QInputMethodEvent commitOnly;
    commitOnly.setCommitString(event->commitString(), event->replacementStart(), event->replacementLength());
    QGraphicsTextItem::inputMethodEvent(&commitOnly);
    event->setAccepted(commitOnly.isAccepted());
}

void QGraphicsTextField::onDocumentContentsChanged()
{
    emit textChanged(this);
}

void QGraphicsTextField::onContentsChange(int, int, int)
{
    qDebug() << " QGraphicsTextField::onContentsChange ";
}
