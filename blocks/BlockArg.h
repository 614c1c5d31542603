#pragma once

#include "core/LanguageListener.h"
#include "scene/TextLayoutCache.h"

#include <QColor>
#include <QEvent>
#include <QGraphicsObject>
#include <QPointF>
#include <QString>
#include <QTimer>
#include <QVariant>

#include <functional>
#include <memory>

class BaseShape;
class Block;
class BlockArgLimiter;
class QGraphicsSceneMouseEvent;
class QGraphicsTextField;
class ScriptCanvas;

// The slot kinds, numbered as their code letters are listed: "d" number with a menu, "n" number,
// "b" truth value, "c" colour, "m" menu, "s" text, "l" multi-select port menu.
enum argType : int {
    ArgNone = 0,
    ArgNumberMenu = 1,
    ArgNumber = 2,
    ArgBoolean = 3,
    ArgColor = 4,
    ArgMenu = 5,
    ArgString = 6,
    ArgMultiMenu = 7,
};

// An event that carries one value to the object it is posted to.
template<int EventId, typename T>
class Event : public QEvent
{
public:
    static constexpr QEvent::Type EventType = static_cast<QEvent::Type>(EventId);

    explicit Event(T data)
        : QEvent(EventType)
        , m_data(std::move(data))
    {
    }

    const T& data() const { return m_data; }

private:
    T m_data;
};

// The message of an input limit that refused a typed text; shown in a speech bubble on arrival.
using RefusalEvent = Event<1100, QString>;

// One argument slot of a block: a number, text, truth value, colour or menu choice, checked
// against the input limits of its block and position, and edited with one undo step per accepted
// change in an in-place text field. Until it is edited (or shows a text that only a document lays
// out: more than one line) a slot has no field: it draws its text with its outline from the
// shared text layouts, as an unedited field would.
class BlockArg : public QGraphicsObject, public LanguageListener
{
    Q_OBJECT
public:
    static const quint8 NT_NOT_NUMBER = 0;
    static const quint8 NT_FLOAT = 1;
    static const quint8 NT_INT = 2;

    // Opens the multi-select port row of an "l" slot: cursor position on the screen, the block,
    // the slot's position in its argument row, the menu name. The port menu installs it.
    using MultiMenuHandler = std::function<void(QPointF, Block*, int, QString)>;
    static MultiMenuHandler MultiMenuHandlerFunction;

    BlockArg(QString type, int color, bool editable, QString menuName, QGraphicsItem* parent);
    ~BlockArg() override;

    static argType stringToType(QString type);
    static QString typeToString(argType type);

    // The longest text, in characters as the user sees them (grapheme clusters), that a slot
    // measures and draws, and in UTF-16 units; and the most units of one such character. A text
    // beyond them (a file may hold any) stays whole as the slot's text and value but is shown cut
    // short, ending in an ellipsis: opening and laying out such a slot costs what a short text
    // costs, however many marks its characters carry.
    static constexpr int ShownLength = 100;
    static constexpr int ShownUnits = 800;
    static constexpr int LongestShownCharacter = 32;
    // The text as a slot shows it: whole, or its first characters and an ellipsis, as many as
    // keep within ShownLength characters and ShownUnits units with the ellipsis; a character
    // longer than LongestShownCharacter units ends the text with its first units. A surrogate
    // pair is never parted.
    static QString shownForm(const QString& text);

    QTimer* delayTimer();
    static QList<int> argTextInsets(argType type);

    void setArgValue(QVariant value, QString label);
    void invokeMenu(QGraphicsSceneMouseEvent* event);
    int ArgValueMenuIndex();
    bool isEditable();
    void beginEdit();
    void unsetCursor();

    // The arrow of a menu slot, drawn by the slot's outline: no item of its own.
    bool hasMenuArrow() const { return m_hasMenuArrow; }
    // Its top left corner in the slot's coordinates.
    QPointF menuArrowPos() const;
    // Whether the arrow's picture meets a rectangle of the scene (a pointer's pixel).
    bool menuArrowMeets(const QRectF& sceneRect) const;
    // Whether the pointer over the arrow shows a pointing hand: number slots with a menu, until
    // unsetCursor().
    bool menuArrowPoints() const { return m_menuArrowPoints; }
    // Draws the arrow; the offset takes the slot's coordinates to the painter's.
    void paintMenuArrow(QPainter* painter, const QPointF& offset) const;
    // Whether the slot shows a text: numbers, texts and menus.
    bool showsText() const { return m_showsText; }
    // Lets a slot of a kind that shows none (a truth value) show its text: a procedure
    // definition's parameter name.
    void setShowsText();
    // The field of a slot that can be edited, made on first use; else the field made for a text
    // of several lines, or null.
    QGraphicsTextField* textField();
    // Whether the pointer over the text shows an I-beam: slots that can be edited, until
    // unsetCursor().
    bool textShowsIBeam() const { return m_editable && m_textIBeam; }
    // The text the slot shows: its field's, or its own as shownForm() cuts it.
    QString shownText() const;
    // The text's extent in the slot's coordinates: its field's, or where a field would lie.
    QRectF textRect() const;
    // Whether the text the slot draws itself (it has no field) meets a rectangle of the scene.
    bool ownTextMeets(const QRectF& sceneRect) const;
    // Draws the text unless a field shows it; the offset takes the slot's coordinates to the
    // painter's.
    void paintText(QPainter* painter, const QPointF& offset) const;
    ScriptCanvas* getScriptsPane();
    bool inputValidate(QString text);
    void addUndoCommand(QString oldText, QString newText);
    // The same for a change typed into the field: undo and redo also give back the values.
    void addUndoCommand(QString oldText, QString newText, QVariant oldValue);

    bool event(QEvent* e) override;
    QRectF boundingRect() const override;
    // The item type by which asBlockArg() knows it without a meta-object lookup.
    enum { Type = UserType + 2 };
    int type() const override { return Type; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    void languageChanged(LanguageChanger* changer) override;

    quint8 m_numberKind = NT_NOT_NUMBER;
    BaseShape* m_shape = nullptr;
    QVariant m_value;
    // The whole text; the slot shows shownForm(m_text).
    QString m_text;
    QString m_completedText;
    // Null until first needed: see textField().
    QGraphicsTextField* m_textField = nullptr;
    QString m_menuName;
    // Single-shot; its timeout runs onDelaySetTextValue. Made on first use (delayTimer()).
    std::unique_ptr<QTimer> m_delayTimer;
    argType m_type = ArgNone;
    BlockArgLimiter* m_limiter = nullptr;
    bool m_settingValue = false;
    bool m_hasMenuArrow = false;
    bool m_menuArrowPoints = false;
    bool m_showsText = false;
    bool m_editable = false;
    bool m_textIBeam = false;
    qreal m_menuArrowX = 0;

public slots:
    void onFieldTextChanged(QGraphicsTextField* p_sender);
    void onEditCompleted(QGraphicsTextField* p_sender);
    void onUndo();
    void onRedo();
    void onDelaySetTextValue();

protected:
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;

private:
    // Set while setArgValue changes the text: it lays the block out once when done.
    bool m_layingOutLater = false;
    // Set while the slot puts a text into its field: that change is the slot's own, not typed.
    bool m_showingInField = false;
    // What the field showed after the slot put a text into it or took a typed one.
    QString m_fieldText;

    // Where the slot draws its text while it has no field: the top left of the field it stands
    // for, and the layout of m_text.
    QPointF m_textPos;
    mutable TextLayoutCache::Handle m_textLayout;

    void makeTextField();
    // The field's signals to the slot's slots: connected once the field has made its document.
    void connectTextField();
    // Takes a new text as the slot's: checks a typed one, sets the value from it and sizes the
    // slot.
    void takeText(const QString& text);
    // Lets the field show the text as the slot shows it.
    void showInField(const QString& text);
    const TextLayoutCache::Layout& textLayout() const;
    QColor textColor(bool editable) const;
    // Width of the slot for the text shown, at least 30.
    int widthForText() const;
    // Places the text (its field) so that it stands in the middle of the slot.
    void centreText();
};

// The item itself or its nearest ancestor that is an argument slot; null when there is none.
BlockArg* findBlockArg(QGraphicsItem* item);
