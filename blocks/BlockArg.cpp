#include "blocks/BlockArg.h"

#include "core/CSS.h"
#include "core/LogCategories.h"
#include "scene/QGraphicsTextField.h"
#include "scene/TextCentre.h"
#include "blocks/ArgGroup.h"
#include "blocks/Block.h"
#include "blocks/BlockArgLimiter.h"
#include "blocks/BlockMenus.h"
#include "blocks/BlockShape.h"
#include "blocks/BlockShape2.h"
#include "blocks/MultiMenu.h"
#include "blocks/ToolTipView.h"
#include "blocks/BlockArgEditCommand.h"
#include "blocks/ScriptCanvas.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QBitmap>
#include <QCursor>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPixmapCache>
#include <QTextBoundaryFinder>

BlockArg::MultiMenuHandler BlockArg::MultiMenuHandlerFunction = &MultiMenu::multiMenuHandler;

namespace {

const char* const s_menuIconPath = ":/images/res/images/menu-icon.png";
const int s_minWidth = 30;

// Loading by path would look up the resource's time stamp for every slot.
QPixmap menuIcon()
{
    static const QString s_key = QString::fromLatin1(s_menuIconPath);
    QPixmap l_Icon;
    if (!QPixmapCache::find(s_key, &l_Icon)) {
        l_Icon.load(s_key);
        QPixmapCache::insert(s_key, l_Icon);
    }
    return l_Icon;
}

// The menu arrow is the icon at this scale, this far down the slot.
const qreal s_menuArrowScale = 0.7;
const qreal s_menuArrowY = 7;

// The arrow as the pointer meets it: the icon's opaque pixels, at the arrow's scale.
const QPainterPath& menuArrowShape()
{
    static const QPainterPath s_shape = [] {
        const QPixmap icon = menuIcon();
        QPainterPath path;
        const QBitmap mask = icon.mask();
        if (mask.isNull())
            path.addRect(QRectF(QPointF(0, 0), QSizeF(icon.size()) / icon.devicePixelRatio()));
        else
            path.addRegion(QRegion(mask));
        return QTransform::fromScale(s_menuArrowScale, s_menuArrowScale).map(path);
    }();
    return s_shape;
}

bool isMenuKind(argType type)
{
    return type == ArgNumberMenu || type == ArgMenu || type == ArgMultiMenu;
}

} // namespace

BlockArg::BlockArg(QString type, int color, bool editable, QString menuName, QGraphicsItem* parent)
    : QGraphicsObject(parent)
    , m_type(stringToType(type))
{
    // The outline, the field and the icon paint: the scene skips the slot itself when painting.
    setFlag(QGraphicsItem::ItemHasNoContents, true);
    if (m_type == ArgNumberMenu || m_type == ArgNumber)
        m_numberKind = NT_FLOAT;
    if (color == -1)
        return;

    const int slotColor = static_cast<int>(QColor(static_cast<QRgb>(color)).lighter(120).rgb() & 0xFFFFFF);
    switch (m_type) {
    case ArgNumberMenu:
        m_shape = new BlockShape(NumberShape, slotColor);
        m_menuName = menuName;
        break;
    case ArgNumber:
        m_shape = new BlockShape(NumberShape, slotColor);
        m_value = 0;
        setCursor(Qt::IBeamCursor);
        break;
    case ArgBoolean:
        m_shape = new BlockShape(BooleanShape, slotColor);
        m_value = false;
        break;
    case ArgColor:
        m_shape = new BlockShape(RectShape, slotColor);
        break;
    case ArgMenu:
    case ArgMultiMenu:
        m_shape = new BlockShape2(RectShape, slotColor);
        m_menuName = menuName;
        setCursor(Qt::PointingHandCursor);
        break;
    case ArgString:
        m_shape = new BlockShape(NumberShape, slotColor);
        setCursor(Qt::IBeamCursor);
        break;
    case ArgNone:
        return;
    }

    if (m_type == ArgColor)
        m_shape->setWidthAndTopHeight(13, 13, false);
    else
        m_shape->setWidthAndTopHeight(s_minWidth, 20, false);
    m_shape->setParentItem(this);

    if (isMenuKind(m_type)) {
        m_hasMenuArrow = true;
        m_menuArrowPoints = m_type == ArgNumberMenu;
    }

    if (editable || m_numberKind != NT_NOT_NUMBER || m_type == ArgMenu || m_type == ArgMultiMenu) {
        m_showsText = true;
        if (editable) {
            m_shape->setColor(0xFFFFFF);
            m_editable = true;
            m_textIBeam = true;
        }
        centreText();
    } else {
        m_shape->update();
    }
}

BlockArg::~BlockArg() = default;

argType BlockArg::stringToType(QString type)
{
    if (type == QLatin1String("d"))
        return ArgNumberMenu;
    if (type == QLatin1String("n"))
        return ArgNumber;
    if (type == QLatin1String("b"))
        return ArgBoolean;
    if (type == QLatin1String("c"))
        return ArgColor;
    if (type == QLatin1String("m"))
        return ArgMenu;
    if (type == QLatin1String("s"))
        return ArgString;
    if (type == QLatin1String("l"))
        return ArgMultiMenu;
    return ArgNone;
}

QString BlockArg::typeToString(argType type)
{
    switch (type) {
    case ArgNumberMenu: return QStringLiteral("d");
    case ArgNumber: return QStringLiteral("n");
    case ArgBoolean: return QStringLiteral("b");
    case ArgColor: return QStringLiteral("c");
    case ArgMenu: return QStringLiteral("m");
    case ArgString: return QStringLiteral("s");
    case ArgMultiMenu: return QStringLiteral("l");
    case ArgNone: break;
    }
    return QString();
}

QString BlockArg::shownForm(const QString& text)
{
    // No more characters than UTF-16 units, and none too long to show whole.
    if (text.size() <= LongestShownCharacter)
        return text;
    const QChar ellipsis(0x2026);
    // Only the start of the text that may show is looked at. A boundary before the last unit of
    // that start is one of the whole text too: where a boundary lies depends on the text before
    // it and the character after it only.
    const int size = qMin(text.size(), ShownUnits + 2);
    const bool whole = size == text.size();
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.constData(), size);
    int count = 0;
    // Where the current character starts, and where a text cut short ends before its ellipsis.
    int start = 0;
    int cut = 0;
    for (int next = finder.toNextBoundary(); next > 0; next = finder.toNextBoundary()) {
        // Qt's finder parts a surrogate pair near the letters of some scripts (Devanagari, Thai
        // and others): that is no boundary.
        if (next < text.size() && text.at(next - 1).isHighSurrogate() && text.at(next).isLowSurrogate())
            continue;
        const bool known = whole || next < size - 1;
        // A character of more units than writing needs (a letter carrying a thousand marks)
        // shows its start only and ends the text shown: laying marks out on one letter costs far
        // more than their number.
        const int reaches = known ? next : size - 1;
        if (reaches - start > LongestShownCharacter) {
            int end = start + LongestShownCharacter;
            if (text.at(end - 1).isHighSurrogate() && text.at(end).isLowSurrogate())
                --end;
            if (count < ShownLength - 1 && end < ShownUnits)
                cut = end;
            return text.left(cut) + ellipsis;
        }
        if (!known)
            break;
        ++count;
        if (count > ShownLength || next > ShownUnits)
            return text.left(cut) + ellipsis;
        // Room for the ellipsis.
        if (count < ShownLength && next < ShownUnits)
            cut = next;
        start = next;
    }
    return whole ? text : text.left(cut) + ellipsis;
}

void BlockArg::setShowsText()
{
    if (m_showsText || !m_shape)
        return;
    m_showsText = true;
    centreText();
}

QGraphicsTextField* BlockArg::textField()
{
    if (!m_textField && m_editable)
        makeTextField();
    return m_textField;
}

void BlockArg::makeTextField()
{
    m_textField = new QGraphicsTextField();
    m_textField->setEditable(m_editable);
    m_textField->setFont(CSS::font());
    m_textField->setTextColor(textColor(m_editable));
    if (textShowsIBeam())
        m_textField->setCursor(Qt::IBeamCursor);
    if (!m_text.isEmpty())
        showInField(m_text);
    m_textLayout.reset();
    centreText();
    // Until the field is edited only setArgValue changes its text, and handles the change itself.
    m_textField->whenDocumentMade([this] { connectTextField(); });
    m_textField->setParentItem(this);
}

QColor BlockArg::textColor(bool editable) const
{
    // White on the slot's colour for menus; dark grey on the white of editable slots.
    if (!editable && (m_type == ArgMenu || m_type == ArgMultiMenu))
        return CSS::white();
    return QColor(67, 67, 67);
}

void BlockArg::connectTextField()
{
    connect(m_textField, &QGraphicsTextField::textChanged, this, &BlockArg::onFieldTextChanged);
    connect(m_textField, &QGraphicsTextField::editCompleted, this, &BlockArg::onEditCompleted);
    connect(m_textField, &QGraphicsTextField::redo, this, &BlockArg::onRedo);
    connect(m_textField, &QGraphicsTextField::undo, this, &BlockArg::onUndo);
}

QTimer* BlockArg::delayTimer()
{
    if (!m_delayTimer) {
        m_delayTimer = std::make_unique<QTimer>();
        m_delayTimer->setSingleShot(true);
        connect(m_delayTimer.get(), &QTimer::timeout, this, &BlockArg::onDelaySetTextValue);
    }
    return m_delayTimer.get();
}

void BlockArg::centreText()
{
    // Across: the kind's inset. Up and down: the middle of the text's capitals or Chinese
    // characters on the middle of the slot, for the fonts that draw this text.
    // The text stands on whole device pixels, as its glyphs are drawn.
    const qreal slotHeight = m_shape ? m_shape->m_topHeight : 20;
    const qreal middle = QGraphicsTextField::DocumentMargin + TextCentre::offset(CSS::font(), shownText());
    const qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    const QPointF pos(argTextInsets(m_type).at(0), qRound((slotHeight / 2 - middle) * ratio) / ratio);
    if (m_textField)
        m_textField->setPos(pos);
    else
        m_textPos = pos;
}

QList<int> BlockArg::argTextInsets(argType type)
{
    switch (type) {
    // As far from the pointed ends as its width leaves on the right (see widthForText).
    case ArgBoolean: return {7, 0};
    case ArgColor: return {2, -1};
    default: return {3, -2};
    }
}

void BlockArg::showInField(const QString& text)
{
    m_showingInField = true;
    m_textField->setPlainText(shownForm(text));
    m_showingInField = false;
    m_fieldText = m_textField->toPlainText();
}

void BlockArg::onFieldTextChanged(QGraphicsTextField*)
{
    if (m_showingInField)
        return;
    // Only a change of what the field showed is typed: a text cut short stays whole until then.
    const QString typed = m_textField->toPlainText();
    if (typed == m_fieldText)
        return;
    m_fieldText = typed;
    takeText(typed);
}

void BlockArg::takeText(const QString& text)
{
    if (text == m_text)
        return;
    qCDebug(lcBlocksTrace) << "----BlockArg::takeText---------------------------------";
    const QString oldText = m_text;
    const QVariant oldValue = m_value;

    // The limits are for typing: a text that a file, a menu or an undo step sets is shown, and
    // typing may shorten it when it breaks them.
    if (!m_settingValue && m_limiter && !m_limiter->acceptsTyped(m_text, text)) {
        if (!m_limiter->m_message.isEmpty())
            QCoreApplication::postEvent(this, new RefusalEvent(m_limiter->m_message));
        if (m_textField) {
            m_textField->setFocus();
            showInField(m_text);
            m_textField->beginEdit();
        }
        return;
    }

    m_text = text;
    m_textLayout.reset();
    qCDebug(lcBlocksTrace) << "BlockArg::takeText " << text;
    if (m_numberKind != NT_NOT_NUMBER) {
        if (text.contains(QLatin1Char('.'))) {
            m_numberKind = NT_FLOAT;
            m_value = text.toDouble();
        } else {
            m_numberKind = NT_INT;
            m_value = text.toInt();
        }
    } else {
        m_value = text;
    }

    // Only typing into the field changes the text outside setArgValue.
    if (!m_settingValue && m_textField) {
        const int cursor = m_textField->getCursorPosition();
        addUndoCommand(oldText, text, oldValue);
        m_textField->setCursorPosition(qMin(cursor, m_textField->toPlainText().size()));
    }

    centreText();
    const int width = widthForText();
    m_menuArrowX = width - 14 + 2;
    m_shape->setWidth(width);
    m_shape->update();
    if (m_layingOutLater)
        return;
    if (Block* block = asBlock(parentItem()))
        block->fixExpressionLayout();
}

int BlockArg::widthForText() const
{
    int extra = 0;
    switch (m_type) {
    case ArgNumberMenu: extra = 10; break;
    case ArgMenu:
    case ArgMultiMenu: extra = 13; break;
    case ArgBoolean: extra = 8; break;
    case ArgNumber: extra = 3; break;
    default: break;
    }
    const int width = static_cast<int>(textRect().width() + 6 + extra);
    return qMax(width, s_minWidth);
}

void BlockArg::addUndoCommand(QString oldText, QString newText)
{
    if (oldText == newText)
        return;
    if (ScriptCanvas* pane = getScriptsPane())
        emit pane->addUndoCommand(new BlockArgEditCommand(this, oldText, newText, nullptr));
}

void BlockArg::addUndoCommand(QString oldText, QString newText, QVariant oldValue)
{
    if (oldText == newText)
        return;
    ScriptCanvas* pane = getScriptsPane();
    if (!pane)
        return;
    auto* command = new BlockArgEditCommand(this, oldText, newText, nullptr);
    command->setValues(oldValue, m_value);
    emit pane->addUndoCommand(command);
}

void BlockArg::onEditCompleted(QGraphicsTextField*)
{
    qCDebug(lcBlocks) << "----BlockArg::onEditCompleted---------------------------------";
    if (!m_limiter)
        return;
    // The field shows the text, or the part of a long one that shows.
    if (m_limiter->checkEditCompleted(m_text))
        m_completedText = m_text;
    else if (!m_limiter->m_message.isEmpty())
        QCoreApplication::postEvent(this, new RefusalEvent(m_limiter->m_message));
}

bool BlockArg::event(QEvent* e)
{
    if (e->type() == RefusalEvent::EventType) {
        ToolTipView::showToolTip(static_cast<RefusalEvent*>(e)->data(), this);
        e->accept();
        return true;
    }
    return QGraphicsObject::event(e);
}

void BlockArg::setArgValue(QVariant value, QString label)
{
    m_settingValue = true;
    m_value = value;

    if (m_showsText) {
        QString shown = label.isEmpty() ? (value.isNull() ? QString() : value.toString()) : label;
        if (!m_menuName.isEmpty() && label.isEmpty() && value.type() == QVariant::String && !shown.isEmpty()
            && scratch::BlockMenus::canTranslate(m_menuName, shown))
            shown = scratch::BlockMenus::translateMenu(m_menuName, shown);
        // The block is laid out once, below. Setting the text the field shows already would only
        // lay it out again.
        m_layingOutLater = true;
        if (!m_textField && !QGraphicsTextField::showsAsOneLine(shownForm(shown)))
            makeTextField();
        if (m_textField && m_textField->toPlainText() != shownForm(shown))
            showInField(shown);
        takeText(shown);
        m_layingOutLater = false;
        m_value = value;
    } else if (m_shape) {
        if (m_type == ArgColor)
            m_shape->setColor(value.toInt() & 0xFFFFFF);
        m_shape->update();
    }
    m_settingValue = false;
    if (Block* block = asBlock(parentItem()))
        block->fixExpressionLayout();
}

void BlockArg::invokeMenu(QGraphicsSceneMouseEvent* event)
{
    if (m_type == ArgNumberMenu || m_type == ArgMenu) {
        if (Block::MenuHandlerFunction)
            Block::MenuHandlerFunction(event, asBlock(parentItem()), this, m_menuName);
        return;
    }
    if (m_type != ArgMultiMenu)
        return;
    Block* block = asBlock(parentItem());
    if (!block)
        return;
    for (ArgGroup* group : qAsConst(block->m_argGroups)) {
        const int index = group->m_args.indexOf(this);
        if (index < 0)
            continue;
        if (MultiMenuHandlerFunction)
            MultiMenuHandlerFunction(QCursor::pos(), block, index, m_menuName);
        return;
    }
}

int BlockArg::ArgValueMenuIndex()
{
    if (!isMenuKind(m_type))
        return -1;
    const auto menu = scratch::BlockMenus::m_menusData.constFind(m_menuName);
    if (menu == scratch::BlockMenus::m_menusData.constEnd())
        return -1;
    return menu.value().indexOf(m_value.toString());
}

bool BlockArg::isEditable()
{
    return m_editable;
}

void BlockArg::beginEdit()
{
    QGraphicsTextField* field = textField();
    if (!field)
        return;
    field->setFocus();
    // Of a text cut short only a part shows: all of it is selected, so that typing replaces the
    // text, and leaving the field unchanged keeps it whole.
    if (shownForm(m_text) != m_text)
        field->selectAllText();
    else
        field->beginEdit();
    qCDebug(lcBlocks) << " BlockArg::beginEdit ";
}

void BlockArg::unsetCursor()
{
    QGraphicsItem::unsetCursor();
    m_textIBeam = false;
    if (m_textField)
        m_textField->unsetCursor();
    m_menuArrowPoints = false;
}

QPointF BlockArg::menuArrowPos() const
{
    return QPointF(m_menuArrowX, s_menuArrowY);
}

bool BlockArg::menuArrowMeets(const QRectF& sceneRect) const
{
    if (!m_hasMenuArrow)
        return false;
    QPainterPath pixel;
    pixel.addRect(sceneRect);
    const QPainterPath local = sceneTransform().inverted().map(pixel).translated(-menuArrowPos());
    return menuArrowShape().intersects(local);
}

void BlockArg::paintMenuArrow(QPainter* painter, const QPointF& offset) const
{
    if (!m_hasMenuArrow)
        return;
    painter->save();
    painter->translate(offset + menuArrowPos());
    painter->scale(s_menuArrowScale, s_menuArrowScale);
    painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter->drawPixmap(QPointF(0, 0), menuIcon());
    painter->restore();
}

QString BlockArg::shownText() const
{
    return m_textField ? m_textField->toPlainText() : shownForm(m_text);
}

const TextLayoutCache::Layout& BlockArg::textLayout() const
{
    if (!m_textLayout)
        m_textLayout = QGraphicsTextField::lineLayout(shownForm(m_text), CSS::font());
    return *m_textLayout;
}

QRectF BlockArg::textRect() const
{
    if (m_textField)
        return m_textField->mapRectToParent(m_textField->boundingRect());
    if (!m_showsText)
        return QRectF();
    return QRectF(m_textPos, QGraphicsTextField::lineSize(textLayout()));
}

bool BlockArg::ownTextMeets(const QRectF& sceneRect) const
{
    if (m_textField || !m_showsText)
        return false;
    // As the scene meets a field: its bounds, then its shape (the same rectangle).
    const QRectF text = textRect();
    if (!sceneRect.intersects(sceneTransform().mapRect(text)))
        return false;
    QPainterPath pixel;
    pixel.addRect(sceneRect);
    QPainterPath shape;
    shape.addRect(text);
    return shape.intersects(sceneTransform().inverted().map(pixel));
}

void BlockArg::paintText(QPainter* painter, const QPointF& offset) const
{
    if (m_textField || !m_showsText)
        return;
    painter->save();
    painter->translate(offset + m_textPos);
    QGraphicsTextField::paintLine(painter, textLayout(), textColor(m_editable));
    painter->restore();
}

ScriptCanvas* BlockArg::getScriptsPane()
{
    return ScriptCanvas::of(this);
}

bool BlockArg::inputValidate(QString text)
{
    return !m_limiter || m_limiter->isValidate(text);
}

void BlockArg::onUndo()
{
    if (ScriptCanvas* pane = getScriptsPane())
        emit pane->undo();
}

void BlockArg::onRedo()
{
    if (ScriptCanvas* pane = getScriptsPane())
        emit pane->redo();
}

void BlockArg::onDelaySetTextValue()
{
    if (scene()) {
        if (BlockArg* focused = findBlockArg(scene()->focusItem())) {
            if (focused->m_textField) {
                focused->m_textField->clearSelection();
                focused->m_textField->clearFocus();
            }
        }
    }
    if (QGraphicsTextField* field = textField()) {
        field->setFocus();
        field->beginEdit();
    }
}

QRectF BlockArg::boundingRect() const
{
    return m_shape ? m_shape->boundingRect() : QRectF();
}

void BlockArg::paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*)
{
}

void BlockArg::languageChanged(LanguageChanger*)
{
    // The block is laid out with its whole stack once every block and slot has switched.
    const Block::LayoutHold hold(Block::LayoutHold::UntilLanguageSwitched);
    // Setting the text again would put the caret of an edit in progress at the start.
    const bool editing = m_textField && m_textField->hasFocus();
    const int cursor = editing ? m_textField->getCursorPosition() : 0;
    setArgValue(m_value, QString());
    if (editing)
        m_textField->setCursorPosition(qMin(cursor, m_textField->toPlainText().size()));
}

void BlockArg::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    QGraphicsObject::mousePressEvent(event);
}

void BlockArg::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    qCDebug(lcBlocks) << " BlockArg::mouseReleaseEvent ";
    QGraphicsObject::mouseReleaseEvent(event);
}

BlockArg* findBlockArg(QGraphicsItem* item)
{
    for (QGraphicsItem* current = item; current; current = current->parentItem()) {
        if (BlockArg* slot = asBlockArg(current))
            return slot;
    }
    return nullptr;
}
