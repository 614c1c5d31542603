#pragma once

#include "core/LanguageListener.h"
#include "blocks/ArgsIndex.h"

#include <QGraphicsObject>
#include <QJsonArray>
#include <QList>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

class ArgGroup;
class BlockArg;
class BlockShape;
class IconButton;
class QGraphicsSceneMouseEvent;
class RowPart;
class ScriptCanvas;

// A block of a script or of the palette, built from its row of the Specs tables: an outline chosen
// by its type letter, a label row, one or more argument rows, and the blocks that hang from it.
// The next block, the nested stacks and the reporters in its slots are its child items, so a
// block carries everything below it.
class Block : public QGraphicsObject, public LanguageListener
{
    Q_OBJECT
public:
    // Where a block hung before a move. Relations: 0 no parent, 1 under an item that is no
    // block, 2 in an argument of the parent block, 3 its next block, 4 its first substack,
    // 5 its second substack; -1 none of these.
    struct originalState
    {
        QGraphicsItem* parent = nullptr;
        int relation = -1;
        QPointF scenePos;
        ArgsIndex argsIndex = NoArgsIndex;
    };

    using MenuHandler = std::function<void(QGraphicsSceneMouseEvent*, Block*, BlockArg*, QString)>;
    // Opens block context menus and slot drop-downs; the argument menus install it.
    static MenuHandler MenuHandlerFunction;

    Block(QString spec, QString type, int color, QString op, QStringList defaultArgs);
    ~Block() override;

    void setSpec(QString spec, QStringList defaultArgs);
    void changeOperator(QString op);

    QGraphicsItem* arg(ArgsIndex index);
    ArgsIndex argIndexOf(QGraphicsItem* item);
    BlockArg* blockArg(int argIndex, int groupIndex);
    QString argType(QGraphicsItem* item);
    void setArg(int argIndex, int groupIndex, Block* reporter);
    void setArg(int argIndex, int groupIndex, QVariant value);
    int ArgsLength();

    ScriptCanvas* getScriptsPane();
    Block* topBlock();
    Block* bottomBlock();
    bool isEmbeddedInProcHat();
    bool isEmbeddedParameter();
    // Outline type 9, 10 or 11: a block with a mouth for nested stacks.
    bool isCShaped() const;
    // The block as its rows read on the canvas, on one line: labels and slot texts in order, a
    // reporter in a slot within parentheses; icons and empty slots add nothing.
    QString caption() const;

    QRectF boundingRect() const override;
    // The item type by which asBlock() knows it without a meta-object lookup.
    enum { Type = UserType + 1 };
    int type() const override { return Type; }
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    // The labels and icons of the block's rows and its else label, which are records and no items
    // of the scene: drawn by the outline over itself. The offset takes the block's coordinates to
    // the painter's.
    void paintRowPictures(QPainter* painter, const QPointF& offset);
    void languageChanged(LanguageChanger* changer) override;

    void menu(QGraphicsSceneMouseEvent* event);
    void showHelp();
    void addComment();
    void showRunFeedback();
    void hideRunFeedback();

    // Holds block layout while it lives: layout asked for meanwhile only marks the blocks, and
    // when the last hold ends every marked block's stack is laid out once, innermost reporters
    // first. A hold for a language switch keeps the marks until all listeners have switched.
    class LayoutHold
    {
    public:
        enum Scope { UntilReleased, UntilLanguageSwitched };
        explicit LayoutHold(Scope scope = UntilReleased);
        ~LayoutHold();
        LayoutHold(const LayoutHold&) = delete;
        LayoutHold& operator=(const LayoutHold&) = delete;

    private:
        Scope m_scope;
    };

    // Layout, recomputed from the current item sizes after every change.
    void fixArgLayout();
    void fixStackLayout();
    void fixLayout();
    void fixExpressionLayout();
    int stackHeight(Block* first);
    void previewSubstack1Height(int height);
    void fixElseLabel();

    // Stack editing.
    void insertBlock(Block* b);
    // Makes b (with its chain) this block's next block without laying anything out: for
    // assembling a stack that is laid out once when complete.
    void linkNext(Block* b);
    void insertBlockSub1(Block* b);
    void insertBlockSub2(Block* b);
    void appendBlock(Block* b);
    void insertBlockAbove(Block* b);
    void insertBlockAround(Block* c);
    void removeBlock(Block* child);
    void replaceArgWithBlock(QGraphicsItem* item, Block* reporter, ScriptCanvas* pane);
    void saveOriginalState();
    void restoreOriginalState();
    void restoreStateHandle(Block::originalState state);
    void allBlocksDo(const std::function<void(Block*)>& function);
    Block* copy();
    void duplicateStack(int, int);
    bool deleteStack();
    Block* declarationBlock();

    void addIconButton(bool plus);
    ArgGroup* createArgGroup();
    void addArgGroup();
    void insertArgGroup(int index, ArgGroup* row);
    void removeArgGroup(ArgGroup* row);
    void unsetArgsCursor();

    QString m_spec;
    QString m_type;
    QString m_op;
    // The interpreter's primitive for m_op (its Primitive type), cached on first evaluation.
    std::function<QVariant(Block*)> m_primitive;
    ArgGroup* m_labelGroup = nullptr;
    QList<ArgGroup*> m_argGroups;
    QList<ArgGroup*> m_removedArgGroups;
    int m_paramIndex = -1;
    QStringList m_paramNames;
    // Default values of a procedure definition's parameters, as read.
    QJsonArray m_paramDefaults;
    bool m_warp = false;
    bool m_rightToLeft = false;
    bool m_isHat = false;
    bool m_isReporter = false;
    bool m_isTerminal = false;
    bool m_isRequester = false;
    bool m_forceAsync = false;
    int m_requestState = 0;
    Block* m_nextBlock = nullptr;
    Block* m_subStack1 = nullptr;
    Block* m_subStack2 = nullptr;
    BlockShape* m_shape = nullptr;
    bool m_isExtendable = false;
    const int m_minCommandWidth = 36;
    const int m_minHatWidth = 80;
    const int m_minLoopWidth = 80;
    // The label between the substacks of an if/else block.
    std::unique_ptr<RowPart> m_elseLabel;
    QList<IconButton*> m_iconButtons;
    int m_indentTop = 2;
    int m_indentBottom = 3;
    int m_indentLeft = 4;
    int m_indentRight = 3;
    QStringList m_defaultArgs;
    originalState m_originalState;
    // The block array this block was read from, kept when the block has no place for all of it
    // (one of Scratch's flat form in the current form, see BlockIO); it is written back unchanged
    // while the block's own array is still m_readArray (the block as read). Once the user changes
    // the block, its own array is written.
    QJsonArray m_originalArray;
    QJsonArray m_readArray;

private:
    bool m_layoutHeld = false;
    bool m_centreTitlePending = false;

public slots:
    void onPlusButtonClicked(IconButton* p_pSender);
    void onMinusButtonClicked(IconButton* p_pSender);

protected:
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;

private:
    // Makes b (with its chain) the first block of a substack.
    void linkSub(Block*& slot, Block* b);
    // True while layout is held; the block is then marked for the layout at the hold's end.
    bool layoutHeld();
    static void layOutHeldStacks();
    static bool watchLanguageSwitches();
    // The rows of every block from this one down, each block's reporters before the block.
    void layOutRows();
    void arrangeRows();
    void centreTitle();
    // Puts what was displaced by an insertion of b: into b's mouth when b is an empty C block,
    // else below b's chain.
    static void reattachDisplaced(Block* b, Block* displaced);
    void deleteRows();
};
