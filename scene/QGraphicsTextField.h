#pragma once

#include "scene/TextLayoutCache.h"

#include <QColor>
#include <QFont>
#include <QGraphicsTextItem>
#include <QTextCursor>

#include <functional>


// The in-place text editor of a block argument. It keeps no undo history of its own: the undo key
// (Ctrl+Z) and the redo keys (Ctrl+Y, Ctrl+Shift+Z) are reported through undo() and redo() for the
// owner to act on. Return and Enter end an
// edit by dropping the focus; every loss of focus is reported through editCompleted().
//
// Until it is first edited or focused the field keeps its text, font, colour and interaction flags
// itself, and measures and draws a single line of text as the text item's document would, from
// the shared text layouts; only then does it create that document. Use the field through this class: the text item's own
// setters, called on a QGraphicsTextItem pointer, would not see the kept state.
class QGraphicsTextField : public QGraphicsTextItem
{
    Q_OBJECT
public:
    // Space around the text inside the field.
    static constexpr qreal DocumentMargin = 2;

    QGraphicsTextField();
    ~QGraphicsTextField() override;

    // One line of unedited text as a field without a document shows it, for owners that show
    // such a text without a field: whether the document would show the text so, its shared
    // layout, the field's size around it, and the text drawn with the field's top left at the
    // painter's origin.
    static bool showsAsOneLine(const QString& text);
    static TextLayoutCache::Handle lineLayout(const QString& text, const QFont& font);
    static QSizeF lineSize(const TextLayoutCache::Layout& layout);
    static void paintLine(QPainter* painter, const TextLayoutCache::Layout& layout, const QColor& color);

    void setEditable(bool editable);
    void setTextColor(QColor color);

    void beginEdit();
    void clearSelection();
    void selectAllText();
    int getCursorPosition();
    void setCursorPosition(int position);

    // The text item's accessors, answered from the kept state while there is no document.
    void setPlainText(const QString& text);
    QString toPlainText() const;
    void setHtml(const QString& html);
    QString toHtml() const;
    void setFont(const QFont& font);
    QFont font() const;
    void setDefaultTextColor(const QColor& color);
    QColor defaultTextColor() const;
    void setTextInteractionFlags(Qt::TextInteractionFlags flags);
    Qt::TextInteractionFlags textInteractionFlags() const;
    void setTextCursor(const QTextCursor& cursor);
    QTextCursor textCursor() const;
    void setDocument(QTextDocument* document);
    QTextDocument* document() const;
    void setTextWidth(qreal width);
    qreal textWidth() const;
    void adjustSize();

    // Runs the handler once the field has made its document (at once when it has one). Until
    // then only the owner changes the text, and nothing can be typed, completed or undone: an
    // owner may connect to the field's signals then, and fields never edited cost no connections.
    void whenDocumentMade(std::function<void()> handler);

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    bool contains(const QPointF& point) const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

signals:
    void textChanged(QGraphicsTextField* p_sender);
    void editCompleted(QGraphicsTextField* p_sender);
    void undo();
    void redo();

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void contextMenuEvent(QGraphicsSceneContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void dragEnterEvent(QGraphicsSceneDragDropEvent* event) override;
    void dragLeaveEvent(QGraphicsSceneDragDropEvent* event) override;
    void dragMoveEvent(QGraphicsSceneDragDropEvent* event) override;
    void dropEvent(QGraphicsSceneDragDropEvent* event) override;

private slots:
    void onDocumentContentsChanged();
    void onContentsChange(int from, int charsRemoved, int charsAdded);

private:
    void moveCursor(QTextCursor::MoveOperation operation, const char* name);

    void createDocument();
    bool ignoredWithoutDocument(QEvent* event);
    TextLayoutCache::Handle layoutText() const;
    void textLayoutChanged();

    // The kept state; once the document exists it holds the state instead.
    bool m_hasDocument = false;
    QString m_text;
    QFont m_font;
    QColor m_color{0, 0, 0, 255};
    Qt::TextInteractionFlags m_interaction = Qt::NoTextInteraction;
    // The layout of the kept text, once measured or drawn.
    mutable TextLayoutCache::Handle m_layout;
    std::function<void()> m_onDocumentMade;
};
