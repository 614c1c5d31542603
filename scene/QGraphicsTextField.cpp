/*
 * Runs a text field in two states. At first the text, font, colour and interaction flags sit in
 * members, and the one line is measured and painted from a shared layout. createDocument() then
 * hands all that to the text item's own document, once and for good, and from there the accessors
 * forward to it. An accessor that needs a real document, such as textCursor() or setHtml(), makes
 * the switch itself, as do focus, key and input method events. Edits reach the owner as
 * textChanged(), undo and redo keys as undo() and redo(), and a loss of focus as editCompleted().
 */
#include "scene/QGraphicsTextField.h"

#include "core/LogCategories.h"

#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneDragDropEvent>
#include <QGraphicsSceneMouseEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <QTextCursor>
#include <QTextDocument>

namespace {

const qreal kDocumentMargin = QGraphicsTextField::DocumentMargin;

} // namespace

// Line and paragraph breaks, frame marks, objects and no-break spaces the document stores or
// returns changed, and it aligns a right-to-left paragraph by its own width.
bool QGraphicsTextField::showsAsOneLine(const QString& text)
{
    for (const QChar c : text) {
        const ushort u = c.unicode();
        // A tab is the one character below 0x20 let through: "a\tb" still counts as one line,
        // while "a\nb" stops here at 0x0A.
        if ((u < 0x20 && u != '\t') || u == QChar::Nbsp || u == QChar::LineSeparator || u == QChar::ParagraphSeparator
            || u == 0xFDD0 || u == 0xFDD1 || u == QChar::ObjectReplacementCharacter)
            return false;
    }
    // An empty text passes the loop untouched and is not right-to-left, so it counts as one line.
    return !text.isRightToLeft();
}

// The text as the document lays it out: one unwrapped line.
TextLayoutCache::Handle QGraphicsTextField::lineLayout(const QString& text, const QFont& font)
{
    return TextLayoutCache::layout(text, font, TextLayoutCache::SingleLine);
}

// The document's size around its one line.
QSizeF QGraphicsTextField::lineSize(const TextLayoutCache::Layout& layout)
{
    // The margin goes on both sides: with a margin of 2, a line of 50 by 16 gives a field of 54 by
    // 20.
    return layout.rect.size() + QSizeF(2 * kDocumentMargin, 2 * kDocumentMargin);
}

void QGraphicsTextField::paintLine(QPainter* painter, const TextLayoutCache::Layout& layout, const QColor& color)
{
    painter->save();
    // The layout draws in the painter's pen, so one shared layout can serve fields of different
    // colours; the save and restore around it keep the caller's pen.
    painter->setPen(color);
    layout.layout.draw(painter, QPointF(kDocumentMargin, kDocumentMargin));
    painter->restore();
}

QGraphicsTextField::QGraphicsTextField()
    : QGraphicsTextItem(nullptr)
{
    // A text item takes hover events by default, for links, which a field never shows; taking
    // them would make the scene look for hover targets on every move of the pointer.
    setAcceptHoverEvents(false);
}

QGraphicsTextField::~QGraphicsTextField() = default;

void QGraphicsTextField::createDocument()
{
    if (m_hasDocument)
        return;
    // Set before the calls to the text item below, so that an override they reach, such as
    // boundingRect(), already answers from the document and does not lay out the kept text again.
    m_hasDocument = true;
    m_layout.reset();
    // The text item sets its own item flags from the interaction flags; keep those set since.
    const GraphicsItemFlags itemFlags = flags();
    QGraphicsTextItem::setDefaultTextColor(m_color);
    QTextDocument* doc = QGraphicsTextItem::document();
    doc->setDocumentMargin(kDocumentMargin);
    doc->setUndoRedoEnabled(false);
    QGraphicsTextItem::setTextInteractionFlags(m_interaction);
    setFlags(itemFlags);
    QGraphicsTextItem::setFont(m_font);
    QGraphicsTextItem::setPlainText(m_text);
    // Connected only after the kept text has gone in, so that moving it into the document is not
    // reported as a change of text.
    connect(doc, &QTextDocument::contentsChanged, this, &QGraphicsTextField::onDocumentContentsChanged);
    connect(doc, &QTextDocument::contentsChange, this, &QGraphicsTextField::onContentsChange);
    if (m_onDocumentMade) {
        // Taken out of the member before it runs, so it runs once only. The member is then cleared
        // explicitly, since a moved-from function may still hold something.
        const std::function<void()> handler = std::move(m_onDocumentMade);
        m_onDocumentMade = nullptr;
        handler();
    }
}

void QGraphicsTextField::whenDocumentMade(std::function<void()> handler)
{
    if (m_hasDocument) {
        handler();
        return;
    }
    // There is room for one handler: a later one replaces one that is still waiting.
    m_onDocumentMade = std::move(handler);
}

TextLayoutCache::Handle QGraphicsTextField::layoutText() const
{
    return lineLayout(m_text, m_font);
}

void QGraphicsTextField::textLayoutChanged()
{
    // Laid out now only when the size was asked for before: its change must be announced.
    if (m_layout) {
        TextLayoutCache::Handle layout = layoutText();
        // Compared before the swap, because the scene must be told of a new size while
        // boundingRect() still gives the old one.
        if (lineSize(*layout) != lineSize(*m_layout))
            prepareGeometryChange();
        m_layout = std::move(layout);
    }
    update();
}

QRectF QGraphicsTextField::boundingRect() const
{
    if (m_hasDocument)
        return QGraphicsTextItem::boundingRect();
    // Measured on first demand, even from this const method; after that textLayoutChanged() keeps
    // the layout in step with the text and font.
    if (!m_layout)
        m_layout = layoutText();
    return QRectF(QPointF(0, 0), lineSize(*m_layout));
}

QPainterPath QGraphicsTextField::shape() const
{
    // The whole rectangle counts as the field, margin included, so a click between two letters
    // still hits it.
    QPainterPath path;
    path.addRect(boundingRect());
    return path;
}

bool QGraphicsTextField::contains(const QPointF& point) const
{
    return boundingRect().contains(point);
}

void QGraphicsTextField::setPlainText(const QString& text)
{
    // A text that one plain line cannot show needs the document. It is made with the old text
    // first, so a waiting handler has run before the new text arrives as an ordinary change.
    if (!m_hasDocument && !showsAsOneLine(text))
        createDocument();
    if (m_hasDocument) {
        QGraphicsTextItem::setPlainText(text);
        // No signal is sent here, as the document reports the change through
        // onDocumentContentsChanged().
        return;
    }
    m_text = text;
    textLayoutChanged();
    // Sent without comparing the texts, so setting the same text again is reported too.
    emit textChanged(this);
}

QString QGraphicsTextField::toPlainText() const
{
    return m_hasDocument ? QGraphicsTextItem::toPlainText() : m_text;
}

void QGraphicsTextField::setHtml(const QString& html)
{
    // Formatted text has no kept form, so it takes a document whatever it contains.
    createDocument();
    QGraphicsTextItem::setHtml(html);
}

QString QGraphicsTextField::toHtml() const
{
    // Const for the caller, yet a first call makes the document and runs the handler waiting in
    // whenDocumentMade(). The same goes for textCursor(), document() and textWidth().
    const_cast<QGraphicsTextField*>(this)->createDocument();
    return QGraphicsTextItem::toHtml();
}

void QGraphicsTextField::setFont(const QFont& font)
{
    if (m_hasDocument) {
        QGraphicsTextItem::setFont(font);
        return;
    }
    m_font = font;
    textLayoutChanged();
}

QFont QGraphicsTextField::font() const
{
    return m_hasDocument ? QGraphicsTextItem::font() : m_font;
}

void QGraphicsTextField::setDefaultTextColor(const QColor& color)
{
    if (m_hasDocument) {
        QGraphicsTextItem::setDefaultTextColor(color);
        return;
    }
    if (color == m_color)
        return;
    m_color = color;
    // The colour plays no part in the layout, so a repaint is enough and the measured size stays
    // valid.
    update();
}

QColor QGraphicsTextField::defaultTextColor() const
{
    return m_hasDocument ? QGraphicsTextItem::defaultTextColor() : m_color;
}

void QGraphicsTextField::setTextInteractionFlags(Qt::TextInteractionFlags flags)
{
    if (m_hasDocument) {
        QGraphicsTextItem::setTextInteractionFlags(flags);
        return;
    }
    m_interaction = flags;
    // Sets the item flags as the text item would for these interaction flags. Without them the
    // scene could not give the field focus, and it is the focus that brings the document.
    if (flags == Qt::NoTextInteraction)
        setFlags(this->flags() & ~(ItemIsFocusable | ItemAcceptsInputMethod));
    else
        setFlags(this->flags() | ItemIsFocusable | ItemAcceptsInputMethod);
}

Qt::TextInteractionFlags QGraphicsTextField::textInteractionFlags() const
{
    return m_hasDocument ? QGraphicsTextItem::textInteractionFlags() : m_interaction;
}

void QGraphicsTextField::setTextCursor(const QTextCursor& cursor)
{
    createDocument();
    QGraphicsTextItem::setTextCursor(cursor);
}

QTextCursor QGraphicsTextField::textCursor() const
{
    const_cast<QGraphicsTextField*>(this)->createDocument();
    return QGraphicsTextItem::textCursor();
}

void QGraphicsTextField::setDocument(QTextDocument* document)
{
    createDocument();
    QGraphicsTextItem::setDocument(document);
}

QTextDocument* QGraphicsTextField::document() const
{
    const_cast<QGraphicsTextField*>(this)->createDocument();
    return QGraphicsTextItem::document();
}

void QGraphicsTextField::setTextWidth(qreal width)
{
    // The kept line is never wrapped, so a text width only has meaning in a document.
    createDocument();
    QGraphicsTextItem::setTextWidth(width);
}

qreal QGraphicsTextField::textWidth() const
{
    const_cast<QGraphicsTextField*>(this)->createDocument();
    return QGraphicsTextItem::textWidth();
}

void QGraphicsTextField::adjustSize()
{
    createDocument();
    QGraphicsTextItem::adjustSize();
}

void QGraphicsTextField::setEditable(bool editable)
{
    // Changes the one bit and keeps the others. On a field with no interaction, turning it on also
    // makes the field focusable, through setTextInteractionFlags().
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
    // textCursor() returns a copy, so a change to it shows in the field only once setTextCursor()
    // puts it back.
    QTextCursor cursor = textCursor();
    // The count includes the document's closing paragraph mark: "abc" counts 4, which puts the
    // cursor at 3, after the c. An empty document counts 1 and gives 0.
    cursor.setPosition(document()->characterCount() - 1);
    setTextCursor(cursor);
}

void QGraphicsTextField::clearSelection()
{
    // Without a document there is no selection yet.
    if (!m_hasDocument)
        return;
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
    // Setting the text leaves the cursor at the start; only the document moves it.
    if (!m_hasDocument)
        return 0;
    return textCursor().position();
}

void QGraphicsTextField::setCursorPosition(int position)
{
    QTextCursor cursor = textCursor();
    // QTextCursor refuses a position outside the document and stays where it was.
    cursor.setPosition(position);
    setTextCursor(cursor);
}

void QGraphicsTextField::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget)
{
    // Without the focus state the text item draws no focus frame.
    QStyleOptionGraphicsItem unfocused(*option);
    unfocused.state &= ~QStyle::State_HasFocus;
    if (!m_hasDocument) {
        if (!m_layout)
            m_layout = layoutText();
        paintLine(painter, *m_layout, m_color);
    }
    // Also reached without a document. The text item has not been given the kept text then, so the
    // line is not drawn twice.
    QGraphicsTextItem::paint(painter, &unfocused, widget);
}

// Without a document an event that the document would ignore is ignored here; any other event
// creates it first.
bool QGraphicsTextField::ignoredWithoutDocument(QEvent* event)
{
    if (!m_hasDocument && m_interaction == Qt::NoTextInteraction) {
        // The scene offers an ignored press to the next item below, so a field without interaction
        // lets clicks through to what it lies on.
        event->ignore();
        return true;
    }
    // A false result therefore also promises that the document exists, and the drag handlers pass
    // the event on relying on that.
    createDocument();
    return false;
}

void QGraphicsTextField::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    // A selectable or movable text item handles a press on its edge itself.
    if (!(flags() & (ItemIsSelectable | ItemIsMovable)) && ignoredWithoutDocument(event))
        return;
    // Needed for a selectable or movable field, where the check above is skipped; otherwise the
    // document is there already and this does nothing.
    createDocument();
    QGraphicsTextItem::mousePressEvent(event);
}

void QGraphicsTextField::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event)
{
    if (!(flags() & (ItemIsSelectable | ItemIsMovable)) && ignoredWithoutDocument(event))
        return;
    createDocument();
    QGraphicsTextItem::mouseDoubleClickEvent(event);
}

void QGraphicsTextField::dragEnterEvent(QGraphicsSceneDragDropEvent* event)
{
    if (!ignoredWithoutDocument(event))
        QGraphicsTextItem::dragEnterEvent(event);
}

void QGraphicsTextField::dragLeaveEvent(QGraphicsSceneDragDropEvent* event)
{
    if (!ignoredWithoutDocument(event))
        QGraphicsTextItem::dragLeaveEvent(event);
}

void QGraphicsTextField::dragMoveEvent(QGraphicsSceneDragDropEvent* event)
{
    if (!ignoredWithoutDocument(event))
        QGraphicsTextItem::dragMoveEvent(event);
}

void QGraphicsTextField::dropEvent(QGraphicsSceneDragDropEvent* event)
{
    if (!ignoredWithoutDocument(event))
        QGraphicsTextItem::dropEvent(event);
}

void QGraphicsTextField::focusInEvent(QFocusEvent* event)
{
    createDocument();
    QGraphicsTextItem::focusInEvent(event);
}

void QGraphicsTextField::mouseReleaseEvent(QGraphicsSceneMouseEvent*)
{
    qCDebug(lcScene) << "QGraphicsTextField::mouseReleaseEvent";
}

void QGraphicsTextField::contextMenuEvent(QGraphicsSceneContextMenuEvent* event)
{
    // Accepted and not passed to the text item, so its own edit menu does not open and the event
    // goes no further.
    event->accept();
}

void QGraphicsTextField::keyPressEvent(QKeyEvent* event)
{
    createDocument();
    // The platform's undo and redo keys, and everywhere Ctrl+Z, Ctrl+Y and Ctrl+Shift+Z.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const bool control = modifiers == Qt::ControlModifier;
    // The modifiers must match exactly: Ctrl+Shift+Z makes this true and control false, so it is
    // taken as redo and not as undo.
    const bool controlShift = modifiers == (Qt::ControlModifier | Qt::ShiftModifier);
    if (event->matches(QKeySequence::Redo) || (event->key() == Qt::Key_Y && control)
        || (event->key() == Qt::Key_Z && controlShift)) {
        emit redo();
        return;
    }
    if (event->matches(QKeySequence::Undo) || (event->key() == Qt::Key_Z && control)) {
        emit undo();
        return;
    }
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Leads to focusOutEvent(), which reports the end of the edit. Only the key is looked at,
        // so Shift+Return ends the edit too and no line break is inserted.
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
    // MoveAnchor takes the anchor along, so the arrow keys move by one character and drop a
    // selection even with Shift or Ctrl held. At the end of the text the move fails and the cursor
    // stays.
    const bool moved = cursor.movePosition(operation, QTextCursor::MoveAnchor);
    setTextCursor(cursor);
    qCDebug(lcScene).noquote() << QStringLiteral("movePosition :%1 %2")
                                      .arg(QLatin1String(name), moved ? "true" : "false");
}

void QGraphicsTextField::keyReleaseEvent(QKeyEvent* event)
{
    createDocument();
    // The press of these keys was not given to the text item either, so it does not see a release
    // without its press.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        return;
    QGraphicsTextItem::keyReleaseEvent(event);
}

void QGraphicsTextField::focusOutEvent(QFocusEvent* event)
{
    // The focus came with the document; an owner waiting for it hears of the edit's end too.
    createDocument();
    QGraphicsTextItem::focusOutEvent(event);
    // Comes before the signal, so that a listener finds the field without a selection and the text
    // item done with the focus change.
    clearSelection();
    emit editCompleted(this);
    qCDebug(lcScene) << "QGraphicsTextField::focusOutEvent";
}

void QGraphicsTextField::inputMethodEvent(QInputMethodEvent* event)
{
    qCDebug(lcScene) << " inputMethodEvent " << event;
    createDocument();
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
    QInputMethodEvent commitOnly;
    commitOnly.setCommitString(event->commitString(), event->replacementStart(), event->replacementLength());
    QGraphicsTextItem::inputMethodEvent(&commitOnly);
    // The sender looks at its own event, so the answer given to the stand-alone commit is copied
    // back to it.
    event->setAccepted(commitOnly.isAccepted());
}

void QGraphicsTextField::onDocumentContentsChanged()
{
    // QTextDocument also announces formatting changes this way, so textChanged() does not prove
    // that the characters differ.
    emit textChanged(this);
}

void QGraphicsTextField::onContentsChange(int, int, int)
{
    qCDebug(lcScene) << " QGraphicsTextField::onContentsChange ";
}
