/*
 * Builds a block from its type letter, spec and op, lays it out, and links it with others into
 * scripts. The type letter selects outline, flags and indents; the spec becomes one label row and
 * the argument rows. Links are mirrored by item parents: the next block and the heads of both
 * substacks are children of the block holding them, so the whole script hangs from one top block.
 * Layout works from the inside out: rows fix an outline's size, and outline sizes then fix stack
 * positions. While a LayoutHold is open, layout requests are queued in file-wide state and later
 * answered once per script.
 */
#include "blocks/Block.h"

#include "core/CSS.h"
#include "core/LanguageChanger.h"
#include "core/LogCategories.h"
#include "scene/IconButton.h"
#include "blocks/ArgGroup.h"
#include "blocks/BlockArg.h"
#include "blocks/BlockLayout.h"
#include "blocks/BlockMenus.h"
#include "blocks/BlockShape.h"
#include "blocks/MultiMenu.h"
#include "blocks/NotationRow.h"
#include "blocks/RowPart.h"
#include "blocks/Specs.h"
#include "blocks/AddArgGroupCommand.h"
#include "blocks/RemoveArgGroupCommand.h"
#include "blocks/ScriptCanvas.h"
#include "blocks/BlockIO.h"

#include <QCursor>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>

// Entry point for context menus, called by menu(); a null pointer turns them off.
Block::MenuHandler Block::MenuHandlerFunction = &scratch::BlockMenus::BlockMenuHandler;

namespace {

// Op of the block that shows a procedure's signature inside its definition; several methods below
// treat that block as part of the definition.
const QString s_declarationOp = QStringLiteral("proc_declaration");

// What a type letter decides about a block. The constructor copies the fields into the block, so a
// row is not consulted again later.
struct TypeRow
{
    // Null only in s_otherType, which is returned without being compared.
    const char* letter;
    const char* stored; // null: the letter itself
    SHAPE_TYPE outline;
    bool reporter;
    bool requester;
    bool forceAsync;
    bool hat;
    bool terminal;
    // Indents handed to BlockLayout; setSpec() replaces them for procedure definitions.
    int top, bottom, left, right;
};

// Type letter -> outline, flags and indents; compared in this order, the first match wins.
// clang-format off
const TypeRow s_typeRows[] = {
    // letter stored   outline          reporter requester async  hat    terminal  top bottom left right
    {" ",    nullptr,  CmdShape,        false,   false,    false, false, false,     3,  3,     4,   3},
    {"",     nullptr,  CmdShape,        false,   false,    false, false, false,     3,  3,     4,   3},
    {"w",    nullptr,  CmdShape,        false,   false,    false, false, false,     3,  3,     4,   3},
    {"b",    nullptr,  BooleanShape,    true,    false,    false, false, false,     2,  3,     9,   7},
    {"r",    nullptr,  NumberShape,     true,    false,    false, false, false,     2,  2,     6,   4},
    {"R",    "r",      NumberShape,     true,    true,     false, false, false,     2,  2,     6,   4},
    {"rR",   "r",      NumberShape,     true,    true,     true,  false, false,     2,  2,     6,   4},
    {"h",    nullptr,  HatShape,        false,   false,    false, true,  false,    12,  3,     4,   3},
    {"c",    nullptr,  LoopShape,       false,   false,    false, false, false,     2,  3,     4,   3},
    {"cf",   nullptr,  FinalLoopShape,  false,   false,    false, false, true,      2,  3,     4,   3},
    {"e",    nullptr,  IfElseShape,     false,   false,    false, false, false,     2,  3,     4,   3},
    {"f",    nullptr,  FinalCmdShape,   false,   false,    false, false, true,      5,  3,     4,   3},
    {"o",    nullptr,  CmdOutlineShape, false,   false,    false, false, false,     3,  3,     4,   3},
    {"p",    nullptr,  ProcHatShape,    false,   false,    false, true,  false,     2,  3,     4,   3},
};
// Fallback for unknown letters: a plain rectangle with no flags. Its stored letter is null, so the
// block keeps the unknown letter as its m_type.
const TypeRow s_otherType = {nullptr, nullptr, RectShape, false, false, false, false, false, 2, 3, 4, 3};
// clang-format on

// Layout holds in force, language switches under way, and the blocks whose layout was asked
// for meanwhile.
int s_layoutHolds = 0;
// Raised and lowered by the handlers in watchLanguageSwitches(); above zero, holds of scope
// UntilLanguageSwitched leave the queue alone when they end.
int s_languageSwitches = 0;
QVector<Block*> s_heldLayouts;

// The returned reference points into static tables, so it stays valid after m_type is overwritten.
const TypeRow& typeRowFor(const QString& letter)
{
    for (const TypeRow& row : s_typeRows) {
        if (letter == QLatin1String(row.letter))
            return row;
    }
    return s_otherType;
}

} // namespace

// A color of -1 makes a bare block: the constructor returns before any outline or row exists,
// which is why other methods test m_shape.
Block::Block(QString spec, QString type, int color, QString op, QStringList defaultArgs)
    : QGraphicsObject(nullptr)
    , m_spec(std::move(spec))
    , m_type(std::move(type))
    , m_op(std::move(op))
{
    // A static local, so the handlers are connected once, when the first block is built, and not
    // again for later blocks.
    static const bool s_watching = watchLanguageSwitches();
    Q_UNUSED(s_watching)
    // Building the rows and setting the defaults would lay the block out again and again.
    const LayoutHold hold;
    setFlag(QGraphicsItem::ItemIsSelectable, true);
    setFlag(QGraphicsItem::ItemIsMovable, true);
    // The outline and the rows paint: the scene skips the block itself when painting.
    setFlag(QGraphicsItem::ItemHasNoContents, true);
    setCursor(Qt::OpenHandCursor);

    if (color == -1)
        return;

    // For type "R" the row gives a NumberShape with the reporter and requester flags set, and
    // m_type then becomes "r". Later tests on m_type therefore see "r" for "R" and "rR" too; the
    // flags alone keep them apart.
    const TypeRow& row = typeRowFor(m_type);
    m_shape = new BlockShape(row.outline, color);
    if (row.stored)
        m_type = QLatin1String(row.stored);
    m_isReporter = row.reporter;
    m_isRequester = row.requester;
    m_forceAsync = row.forceAsync;
    m_isHat = row.hat;
    m_isTerminal = row.terminal;
    m_indentTop = row.top;
    m_indentBottom = row.bottom;
    m_indentLeft = row.left;
    m_indentRight = row.right;
    m_shape->setParentItem(this);

    // The word between the two arms; m_elseLabel stays empty for other types, and the layout code
    // tests for that.
    if (m_type == QLatin1String("e")) {
        m_elseLabel = std::make_unique<RowPart>(RowPart::label(tr("else")));
    }

    m_defaultArgs = defaultArgs;
    qCDebug(lcBlocksTrace) << this << "m_defaultArgs:" << m_defaultArgs.size() << m_defaultArgs << defaultArgs;
    setSpec(m_spec, defaultArgs);

    // The plus button must be the first one added: button 0 then pairs with argument row 0, and
    // the minus button at index i with row i.
    if (m_isExtendable)
        addIconButton(true);
    fixArgLayout();
}

Block::~Block()
{
    qCDebug(lcBlocksTrace) << "Block delete " << this;
    // Takes the block out of the queue, or layOutHeldStacks() would follow a pointer to a deleted
    // block.
    if (m_layoutHeld)
        s_heldLayouts.removeOne(this);
    MultiMenu::discardRowsOf(this);
    deleteRows();
    // Rows taken out by removeArgGroup() are no longer in m_argGroups, so deleteRows() misses
    // them; the block still owns them.
    qDeleteAll(m_removedArgGroups);
    m_removedArgGroups.clear();
}

// Leaves the pointer null and the list empty, so calling it twice is harmless and setSpec() can
// fill both anew.
void Block::deleteRows()
{
    delete m_labelGroup;
    m_labelGroup = nullptr;
    qDeleteAll(m_argGroups);
    m_argGroups.clear();
}

// Rebuilds the rows from scratch: added argument rows are deleted as well, and one argument row
// remains. Pointers to old rows or their slots are invalid afterwards.
void Block::setSpec(QString spec, QStringList defaultArgs)
{
    m_spec = spec;
    // Overrides the indents of the type table, so the constructor has to copy those before it
    // calls setSpec(). A definition of type "p" goes from 2, 3, 4, 3 to 20, 5, 5, 5.
    if (m_op == Specs::PROCEDURE_DEF) {
        m_indentTop = 20;
        m_indentBottom = 5;
        m_indentLeft = 5;
        m_indentRight = 5;
    } else if (m_op != Specs::GET_VAR && m_op != Specs::GET_LIST && m_shape) {
        // The arrow depends on the op, not on the outline: a C-shaped block with another op gets
        // none.
        static const QStringList s_loops = {QStringLiteral("doForever"), QStringLiteral("doForeverIf"),
                                            QStringLiteral("doRepeat"), QStringLiteral("doUntil")};
        m_shape->m_loopArrow = s_loops.contains(m_op);
    }

    Specs::SpecInfo info = Specs::parseSpecInfo(spec);
    // A variable, list or parameter reporter carries its plain name as spec: its label row shows it.
    if ((m_op == Specs::GET_VAR || m_op == Specs::GET_LIST || m_op == Specs::GET_PARAM) && info.labels.isEmpty())
        info.labels = spec;

    deleteRows();
    // Created for a definition too, where it receives no spec; code that reads its first item must
    // check for an empty row.
    m_labelGroup = new ArgGroup(this);
    // A procedure definition shows "define" and its declaration once, in its argument row.
    if (m_op != Specs::PROCEDURE_DEF)
        m_labelGroup->setSpec(info.labels, m_op, defaultArgs);
    auto* first = new ArgGroup(this);
    first->setSpec(info.args, m_op, defaultArgs);
    m_argGroups.append(first);

    fixArgLayout();
}

// Flattens the rows to one line of text, recursing into blocks that sit in them. A label "say"
// followed by a reporter whose caption is "x + 1" gives "say (x + 1)".
QString Block::caption() const
{
    QList<ArgGroup*> rows = m_argGroups;
    if (m_labelGroup)
        rows.prepend(m_labelGroup);
    QStringList words;
    for (const ArgGroup* row : qAsConst(rows)) {
        for (const RowPart& part : row->m_items) {
            if (part.isLabel())
                words << part.text();
            else if (const BlockArg* slot = asBlockArg(part.item()))
                words << slot->shownText();
            else if (const Block* reporter = asBlock(part.item()))
                words << QLatin1Char('(') + reporter->caption() + QLatin1Char(')');
        }
    }
    // A null QString compares equal to an empty one, so this drops empty slot texts, which would
    // otherwise leave double spaces.
    words.removeAll(QString());
    return words.join(QLatin1Char(' ')).simplified();
}

// Swaps the op but keeps spec and rows. m_primitive is cleared so that nothing stored for the old
// op is used with the new one.
void Block::changeOperator(QString op)
{
    m_op = op;
    m_primitive = nullptr;
    fixArgLayout();
}

// Returns null for a negative part, an unknown row or a position past the row's end. It reads
// m_args as last collected, without refreshing the list as ArgsLength() does.
QGraphicsItem* Block::arg(ArgsIndex index)
{
    const int group = argsIndexGroup(index);
    const int position = argsIndexArg(index);
    if (group < 0 || position < 0 || group >= m_argGroups.size())
        return nullptr;
    return m_argGroups.at(group)->m_args.value(position, nullptr);
}

// The reverse of arg(): searches the rows in order and packs row and position into one value, or
// gives NoArgsIndex if no row has the item.
ArgsIndex Block::argIndexOf(QGraphicsItem* item)
{
    for (int group = 0; group < m_argGroups.size(); ++group) {
        const int position = m_argGroups.at(group)->m_args.indexOf(item);
        if (position >= 0)
            return makeArgsIndex(group, position);
    }
    return NoArgsIndex;
}

BlockArg* Block::blockArg(int argIndex, int groupIndex)
{
    if (groupIndex < 0 || groupIndex >= m_argGroups.size())
        return nullptr;
    return m_argGroups.at(groupIndex)->blockArg(argIndex);
}

QString Block::argType(QGraphicsItem* item)
{
    for (ArgGroup* group : qAsConst(m_argGroups)) {
        if (group->indexOfItem(item) >= 0)
            return group->argType(item);
    }
    return QString();
}

void Block::setArg(int argIndex, int groupIndex, Block* reporter)
{
    if (groupIndex < 0 || groupIndex >= m_argGroups.size())
        return;
    m_argGroups.at(groupIndex)->setArg(argIndex, reporter);
}

void Block::setArg(int argIndex, int groupIndex, QVariant value)
{
    if (groupIndex < 0 || groupIndex >= m_argGroups.size())
        return;
    m_argGroups.at(groupIndex)->setArg(argIndex, value);
}

// Collects the first row's arguments anew before counting. Rows added with the plus button are not
// included.
int Block::ArgsLength()
{
    if (m_argGroups.isEmpty())
        return 0;
    m_argGroups.first()->collectArgs();
    return m_argGroups.first()->m_args.size();
}

ScriptCanvas* Block::getScriptsPane()
{
    return ScriptCanvas::of(this);
}

// Climbs through parents of every kind of link, so from a reporter in a slot or a block inside a
// loop it reaches the head of the entire script.
Block* Block::topBlock()
{
    Block* top = this;
    while (Block* parent = asBlock(top->parentItem()))
        top = parent;
    return top;
}

// Follows next links only: it stays on this level, does not enter substacks, and returns the block
// itself when nothing follows.
Block* Block::bottomBlock()
{
    Block* bottom = this;
    while (bottom->m_nextBlock)
        bottom = bottom->m_nextBlock;
    return bottom;
}

// A definition has two sorts of child blocks: the stack below it and what sits in its row.
// Excluding m_nextBlock leaves the latter.
bool Block::isEmbeddedInProcHat()
{
    Block* parent = asBlock(parentItem());
    return parent && parent->m_op == Specs::PROCEDURE_DEF && parent->m_nextBlock != this;
}

bool Block::isEmbeddedParameter()
{
    Block* parent = asBlock(parentItem());
    return m_op == Specs::GET_PARAM && parent && parent->m_op == s_declarationOp;
}

bool Block::isCShaped() const
{
    // Relies on the order of SHAPE_TYPE: LoopShape (9), FinalLoopShape (10) and IfElseShape (11)
    // are the last values. A new outline without arms must not be numbered after them.
    return m_shape && m_shape->m_shapeType >= LoopShape;
}

QRectF Block::boundingRect() const
{
    return m_shape ? m_shape->boundingRect() : QRectF();
}

QPainterPath Block::shape() const
{
    return m_shape ? m_shape->shape() : QPainterPath();
}

void Block::paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*)
{
}

void Block::paintRowPictures(QPainter* painter, const QPointF& offset)
{
    if (m_labelGroup)
        m_labelGroup->paintDrawnItems(painter, offset);
    for (ArgGroup* group : qAsConst(m_argGroups))
        group->paintDrawnItems(painter, offset);
    if (m_elseLabel) {
        // Saved and restored so that whatever the label's paint() changes on the painter does not
        // reach the caller.
        painter->save();
        m_elseLabel->paint(painter, offset, painter->worldTransform());
        painter->restore();
    }
}

// The context menu opens on release of the right button; releases of other buttons except the left
// are dropped.
void Block::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        QGraphicsObject::mouseReleaseEvent(event);
    else if (event->button() == Qt::RightButton)
        menu(event);
}

void Block::menu(QGraphicsSceneMouseEvent* event)
{
    if (!MenuHandlerFunction)
        return;
    // A right-click on the declaration inside a procedure hat is one on the hat.
    if (isEmbeddedInProcHat())
        MenuHandlerFunction(event, asBlock(parentItem()), nullptr, QString());
    else
        MenuHandlerFunction(event, this, nullptr, QString());
}

void Block::showHelp()
{
}

void Block::addComment()
{
}

void Block::showRunFeedback()
{
}

void Block::hideRunFeedback()
{
}

QVariant Block::itemChange(GraphicsItemChange change, const QVariant& value)
{
    // A port row open for a block that leaves its canvas (deleted, its addition undone) would
    // otherwise stay open and apply its selection once the block is back.
    if (change == ItemSceneHasChanged && !g_openMultiMenus.isEmpty())
        MultiMenu::discardRowsOf(this);
    return QGraphicsObject::itemChange(change, value);
}

void Block::languageChanged(LanguageChanger*)
{
    // A procedure definition has no row in the tables: only its "define" label follows.
    if (m_op == Specs::PROCEDURE_DEF) {
        const LayoutHold hold(LayoutHold::UntilLanguageSwitched);
        for (ArgGroup* group : qAsConst(m_argGroups)) {
            if (!group->m_items.isEmpty() && group->m_items.first().isLabel())
                group->m_items.first().setText(ArgGroup::tr("define"));
        }
        fixExpressionLayout();
        return;
    }
    const QStringList row = Specs::getSpec(m_op);
    if (row.isEmpty())
        return;
    // Laid out with its whole stack once every block and slot has switched.
    const LayoutHold hold(LayoutHold::UntilLanguageSwitched);
    m_spec = row.at(Specs::spec_index);
    const Specs::SpecInfo info = Specs::parseSpecInfo(m_spec);

    // One spec object serves both uses: it carries the label text first, then its part is switched
    // to the argument text for the live and the removed rows.
    ArgGroup::spec_t spec{Specs::blockColor(row.value(Specs::cat_index).toInt()), info.labels};
    // Scratch 2.0's own notation is never translated; its row stays as laid out.
    if (m_labelGroup && !NotationRow::isNotation(m_spec))
        m_labelGroup->UpdateLang(spec);
    spec.part = info.args;
    for (ArgGroup* group : qAsConst(m_argGroups))
        group->UpdateLang(spec);
    // Rows held for redo come back in the language of their block.
    for (ArgGroup* group : qAsConst(m_removedArgGroups))
        group->UpdateLang(spec);

    if (m_elseLabel)
        m_elseLabel->setText(tr("else"));

    fixExpressionLayout();
    // Centring needs the final width, which is unknown while layout is held. The call above has
    // queued this block, so layOutHeldStacks() finds the flag and centres the title last.
    if (m_op == Specs::MAIN && m_labelGroup && !m_labelGroup->m_items.isEmpty())
        m_centreTitlePending = true;
}

// Needs a label row with at least one item, as checked where the flag is set. A block 200 wide
// with a title 80 wide puts the title at 100 - 40 = 60.
void Block::centreTitle()
{
    RowPart& first = m_labelGroup->m_items.first();
    first.setX(boundingRect().width() * 0.5 - first.boundingRect().width() * 0.5);
}

// Layout

void Block::fixArgLayout()
{
    // The outline is tested first, because layoutHeld() also queues the block, and one without an
    // outline has nothing to lay out.
    if (!m_shape || layoutHeld())
        return;
    arrangeRows();
    if (m_type == QLatin1String("c") || m_type == QLatin1String("e"))
        fixStackLayout();
    m_shape->update();
    fixElseLabel();
}

// Collects the measured sizes, lets BlockLayout::arrangeBlock() compute the offsets, then applies
// them. It needs an outline and ignores holds; fixArgLayout() and layOutRows() see to both.
void Block::arrangeRows()
{
    BlockLayout::BlockInput input;
    input.type = m_type;
    input.indentTop = m_indentTop;
    input.indentBottom = m_indentBottom;
    input.indentLeft = m_indentLeft;
    input.indentRight = m_indentRight;
    input.minCommandWidth = m_minCommandWidth;
    input.minHatWidth = m_minHatWidth;
    input.minLoopWidth = m_minLoopWidth;

    // Row sizes do not depend on where a row sits: each row is measured once and placed once, at
    // its final offset.
    QVector<BlockLayout::Item> labelItems;
    if (m_labelGroup) {
        m_labelGroup->setPos(QPointF(0, 0));
        labelItems = m_labelGroup->measureItems();
        const BlockLayout::Row row = m_labelGroup->rowLayout(labelItems);
        input.labelRow = QSize(row.width, row.height);
    }
    QVector<QVector<BlockLayout::Item>> rowItems;
    rowItems.reserve(m_argGroups.size());
    for (ArgGroup* group : qAsConst(m_argGroups)) {
        rowItems.append(group->measureItems());
        const BlockLayout::Row row = group->rowLayout(rowItems.last());
        input.argRows.append(QSize(row.width, row.height));
    }
    input.buttonCount = m_iconButtons.size();
    if (!m_iconButtons.isEmpty())
        input.lastButtonWidth = m_iconButtons.last()->boundingRect().width();
    if (m_elseLabel)
        input.elseLabelWidth = m_elseLabel->boundingRect().width();

    const BlockLayout::BlockResult result = BlockLayout::arrangeBlock(input);

    // Without argument rows the label row keeps the offset (0, 0).
    if (m_labelGroup) {
        if (!m_argGroups.isEmpty())
            m_labelGroup->setPos(result.labelOffset);
        m_labelGroup->placeItems(labelItems);
    }
    for (int j = 0; j < m_argGroups.size(); ++j) {
        m_argGroups.at(j)->setPos(result.rowOffsets.at(j));
        m_argGroups.at(j)->placeItems(rowItems.at(j));
    }
    for (int j = 0; j < result.buttonPositions.size(); ++j)
        m_iconButtons.at(j)->setPos(result.buttonPositions.at(j));

    // No repaint is asked for here, as both callers call update() on the outline afterwards.
    m_shape->setWidthAndTopHeight(result.outlineWidth, result.topHeight, false);
}

// Places this block's followers and, recursively, its substacks. Row sizes must be up to date,
// since top heights are read and not computed here.
void Block::fixStackLayout()
{
    if (layoutHeld())
        return;
    for (Block* b = this; b; b = b->m_nextBlock) {
        BlockShape* outline = b->m_shape;
        if (!outline)
            break;
        // Selects the same outlines as isCShaped(): those numbered 9 and above.
        if (outline->m_shapeType > ProcHatShape) {
            // An arm without blocks keeps this height of 12.
            int height1 = BaseShape::EmptySubstackH;
            if (b->m_subStack1) {
                // The substack is laid out first: loops inside it may change size, and the height
                // measured below depends on that.
                b->m_subStack1->fixStackLayout();
                b->m_subStack1->setPos(BaseShape::SubstackInset, outline->m_topHeight);
                // A stack ending in a terminal block gets 3 more: a stack height of 50 makes the
                // arm 53.
                height1 = stackHeight(b->m_subStack1) + (b->m_subStack1->bottomBlock()->m_isTerminal ? 3 : 0);
            }
            outline->setSubstack1Height(height1);

            int height2 = BaseShape::EmptySubstackH;
            if (b->m_subStack2) {
                b->m_subStack2->fixStackLayout();
                // Reads the first arm's height from the outline, so setSubstack1Height() has to
                // come before this.
                b->m_subStack2->setPos(BaseShape::SubstackInset,
                                       BlockLayout::secondSubstackY(outline->m_topHeight, outline->m_substack1Height,
                                                                    outline->m_dividerHeight));
                height2 = stackHeight(b->m_subStack2) + (b->m_subStack2->bottomBlock()->m_isTerminal ? 3 : 0);
            }
            outline->setSubstack2Height(height2);
            outline->update();
            b->fixElseLabel();
        }
        // nextBlockY() depends on the arm heights, so the follower is placed after both are set.
        if (b->m_nextBlock)
            b->m_nextBlock->setPos(0, outline->nextBlockY());
    }
}

// Re-measures the rows of the whole stack and of its substacks, then places the blocks. Reporters
// sitting in the rows are measured as they are, not laid out again; layOutRows() does that.
void Block::fixLayout()
{
    if (layoutHeld())
        return;
    for (Block* b = this; b; b = b->m_nextBlock) {
        b->fixArgLayout();
        if (b->m_subStack1)
            b->m_subStack1->fixLayout();
        if (b->m_subStack2)
            b->m_subStack2->fixLayout();
        b->fixStackLayout();
    }
}

void Block::fixExpressionLayout()
{
    // The held stack's layout covers the reporters around this one.
    if (layoutHeld())
        return;
    // A reporter's new size widens whatever holds it, so layout goes outwards up to the first
    // block that is not a reporter. For a reporter inside another inside a command, all three are
    // laid out, then it stops. Callers that may change the command's height follow with
    // fixStackLayout() on the top block.
    fixArgLayout();
    if (!m_isReporter)
        return;
    for (Block* outer = asBlock(parentItem()); outer; outer = asBlock(outer->parentItem())) {
        outer->fixArgLayout();
        if (!outer->m_isReporter)
            break;
    }
}

// Holds nest by counting, so inner ones cost nothing and the queue waits for the outermost.
Block::LayoutHold::LayoutHold(Scope scope)
    : m_scope(scope)
{
    ++s_layoutHolds;
}

Block::LayoutHold::~LayoutHold()
{
    // The last hold to end works off the queue. During a language switch a hold of scope
    // UntilLanguageSwitched leaves that to the listenersSwitched handler; a hold of another scope
    // still does it at once.
    if (--s_layoutHolds == 0 && !(m_scope == UntilLanguageSwitched && s_languageSwitches > 0))
        layOutHeldStacks();
}

bool Block::watchLanguageSwitches()
{
    LanguageChanger* changer = LanguageChanger::getInstance();
    QObject::connect(changer, &LanguageChanger::listenersAboutToSwitch, changer, [] { ++s_languageSwitches; });
    // A switch that began before the first block was built ends without having been counted.
    QObject::connect(changer, &LanguageChanger::listenersSwitched, changer, [] {
        // If a hold is still open when the switch ends, its destructor lays out instead, because
        // the switch count is already zero by then.
        if (s_languageSwitches > 0 && --s_languageSwitches == 0 && s_layoutHolds == 0)
            layOutHeldStacks();
    });
    return true;
}

// Not a pure query: a true result also means this block is now queued, and the caller should
// simply return. The m_layoutHeld flag keeps a block from being queued twice.
bool Block::layoutHeld()
{
    if (s_layoutHolds == 0)
        return false;
    if (!m_layoutHeld) {
        m_layoutHeld = true;
        s_heldLayouts.append(this);
    }
    return true;
}

void Block::layOutHeldStacks()
{
    QVector<Block*> held;
    // The shared queue is emptied before any work, so a request made meanwhile cannot change the
    // list being walked.
    held.swap(s_heldLayouts);
    QSet<Block*> done;
    for (Block* block : qAsConst(held)) {
        // Cleared even when the script is skipped below; otherwise the block could not be queued
        // again.
        block->m_layoutHeld = false;
        Block* top = block->topBlock();
        // Ten queued blocks of one script share a top block, so the script is laid out once.
        if (done.contains(top) || !top->m_shape)
            continue;
        done.insert(top);
        // Rows first for the whole script, then positions: stack offsets are sums of outline
        // heights that must be final.
        top->layOutRows();
        top->fixStackLayout();
    }
    // A second pass, because centring reads the block's width and so has to wait for the layouts
    // above.
    for (Block* block : qAsConst(held)) {
        if (block->m_centreTitlePending) {
            block->m_centreTitlePending = false;
            block->centreTitle();
        }
    }
}

// Sizes each block of this stack, innermost first: reporters before the row that holds them, since
// the row measures them. It sets no stack positions; the caller runs fixStackLayout() afterwards.
// The walk ends at a block without an outline.
void Block::layOutRows()
{
    for (Block* b = this; b && b->m_shape; b = b->m_nextBlock) {
        QList<ArgGroup*> rows = b->m_argGroups;
        if (b->m_labelGroup)
            rows.prepend(b->m_labelGroup);
        for (ArgGroup* row : qAsConst(rows)) {
            for (const RowPart& part : qAsConst(row->m_items)) {
                if (Block* reporter = asBlock(part.item()))
                    reporter->layOutRows();
            }
        }
        b->arrangeRows();
        b->m_shape->update();
        b->fixElseLabel();
        if (b->m_subStack1)
            b->m_subStack1->layOutRows();
        if (b->m_subStack2)
            b->m_subStack2->layOutRows();
    }
}

// Only this level is listed: substacks already count through the outlines of the blocks around
// them.
int Block::stackHeight(Block* first)
{
    QVector<qreal> heights;
    for (Block* b = first; b; b = b->m_nextBlock)
        heights.append(b->boundingRect().height());
    return BlockLayout::stackHeight(heights);
}

// Stretches the first arm without touching what is in it, and shifts the next block to match.
// Enclosing blocks keep their size, and the next fixStackLayout() sets the arm back to its real
// height.
void Block::previewSubstack1Height(int height)
{
    if (!m_shape)
        return;
    m_shape->setSubstack1Height(height);
    m_shape->update();
    fixElseLabel();
    if (m_nextBlock)
        m_nextBlock->setPos(0, m_shape->nextBlockY());
}

// The label's place depends on the top height and the first arm's height, so this is called again
// after either changes.
void Block::fixElseLabel()
{
    if (!m_elseLabel || !m_shape)
        return;
    m_elseLabel->setPos(BlockLayout::elseLabelPos(m_shape->m_topHeight, m_shape->m_substack1Height,
                                                  m_shape->m_dividerHeight, m_elseLabel->boundingRect().height()));
}

// Stack editing

void Block::linkNext(Block* b)
{
    // Only links. The block keeps its old pos() numbers, now read relative to the new parent, so a
    // stack layout must follow to put it in place.
    b->setParentItem(this);
    m_nextBlock = b;
}

void Block::linkSub(Block*& slot, Block* b)
{
    // slot is m_subStack1 or m_subStack2 of this block, passed by reference so one method serves
    // both arms.
    b->setParentItem(this);
    slot = b;
}

// Finds a new place for the blocks that b pushed out. Putting an empty loop between A and B moves
// B into the loop; if its arm is already filled, or b is a plain command, B goes below b's last
// block.
void Block::reattachDisplaced(Block* b, Block* displaced)
{
    if (!displaced)
        return;
    if (b->isCShaped() && !b->m_subStack1)
        b->insertBlockSub1(displaced);
    else
        b->bottomBlock()->linkNext(displaced);
}

void Block::insertBlock(Block* b)
{
    Block* displaced = m_nextBlock;
    // The old follower is cut loose before b is linked, so it is never held by two links.
    if (displaced) {
        displaced->setParentItem(nullptr);
        m_nextBlock = nullptr;
    }
    linkNext(b);
    reattachDisplaced(b, displaced);
    // Started from the top because a longer stack also stretches the loops around it.
    topBlock()->fixStackLayout();
}

void Block::insertBlockSub1(Block* b)
{
    Block* displaced = m_subStack1;
    if (displaced) {
        displaced->setParentItem(nullptr);
        m_subStack1 = nullptr;
    }
    linkSub(m_subStack1, b);
    reattachDisplaced(b, displaced);
    topBlock()->fixStackLayout();
}

// Blocks pushed out of this second arm go into b's first arm when b is C-shaped and empty.
void Block::insertBlockSub2(Block* b)
{
    Block* displaced = m_subStack2;
    if (displaced) {
        displaced->setParentItem(nullptr);
        m_subStack2 = nullptr;
    }
    linkSub(m_subStack2, b);
    reattachDisplaced(b, displaced);
    topBlock()->fixStackLayout();
}

// An empty loop takes b into its arm, which also triggers layout. The other path only links, so b
// is placed by the next stack layout.
void Block::appendBlock(Block* b)
{
    if (isCShaped() && !m_subStack1)
        insertBlockSub1(b);
    else
        bottomBlock()->linkNext(b);
}

void Block::insertBlockAbove(Block* b)
{
    // Both blocks need the same parent, as the position set below is computed from this block's
    // own coordinates.
    b->setParentItem(parentItem());
    // The stack above ends where this block starts: its last block's next position meets ours.
    b->fixStackLayout();
    Block* last = b->bottomBlock();
    // How far below b's origin its last block's follower starts. With attachY at 40 and this block
    // at y = 100, b goes to y = 60 and this block does not appear to move.
    const qreal attachY = last->m_shape ? b->mapFromItem(last, 0, last->m_shape->nextBlockY()).y()
                                        : static_cast<int>(b->boundingRect().height()) - BaseShape::NotchDepth;
    b->setPos(x(), y() - attachY);
    last->insertBlock(this);
}

void Block::insertBlockAround(Block* c)
{
    c->setParentItem(parentItem());
    // Offsets c so that this block stays where it is: at (100, 100) with a top height of 18, c
    // goes to (85, 82), and the layout below puts this block at (15, 18) inside it.
    c->setPos(x() - BaseShape::SubstackInset, y() - (c->m_shape ? c->m_shape->m_topHeight : 0));
    setParentItem(c);
    c->m_subStack1 = this;
    c->fixStackLayout();
}

// Detaches the child along with everything linked below it; the gap is not closed with those
// blocks.
void Block::removeBlock(Block* child)
{
    // The child may already have been given another parent, which must then be left alone.
    if (child->parentItem() == this)
        child->setParentItem(nullptr);
    if (m_nextBlock == child)
        m_nextBlock = nullptr;
    if (m_subStack1 == child)
        m_subStack1 = nullptr;
    if (m_subStack2 == child)
        m_subStack2 = nullptr;
    // A reporter sits in a row rather than in a link, so its row has to release it, and the blocks
    // around it are resized outwards.
    if (child->m_isReporter) {
        for (ArgGroup* group : qAsConst(m_argGroups)) {
            if (group->indexOfItem(child) >= 0) {
                group->removeBlock(child);
                break;
            }
        }
        fixExpressionLayout();
    }
    topBlock()->fixStackLayout();
}

// Works in two steps around a layout. If no row holds the item, only the stack layout runs.
void Block::replaceArgWithBlock(QGraphicsItem* item, Block* reporter, ScriptCanvas* pane)
{
    for (ArgGroup* group : qAsConst(m_argGroups)) {
        if (group->indexOfItem(item) < 0)
            continue;
        // Refreshes the argument list and notes the position beforehand, as the item may no longer
        // be found once the exchange has begun.
        group->collectArgs();
        const int position = group->m_args.indexOf(item);
        group->replaceArgWithBlockBegin(item, reporter, pane);
        fixExpressionLayout();
        group->replaceArgWithBlockEnd(item, pane, position);
        break;
    }
    topBlock()->fixStackLayout();
}

// Records where the block hangs so that it can be put back. Relation 0 is no parent, 1 a parent
// that is no block, 2 a slot, 3 below a block, 4 and 5 its first and second substack.
void Block::saveOriginalState()
{
    originalState state;
    state.parent = parentItem();
    if (!state.parent) {
        state.relation = 0;
        m_originalState = state;
        return;
    }
    state.scenePos = scenePos();
    if (Block* parent = asBlock(state.parent)) {
        if (m_isReporter) {
            state.relation = 2;
            state.argsIndex = parent->argIndexOf(this);
        } else if (parent->m_nextBlock == this) {
            state.relation = 3;
        } else if (parent->m_subStack1 == this) {
            state.relation = 4;
        } else if (parent->m_subStack2 == this) {
            state.relation = 5;
        }
    } else {
        state.relation = 1;
    }
    m_originalState = state;
}

void Block::restoreOriginalState()
{
    restoreStateHandle(m_originalState);
}

// Goes through the ordinary insert methods, so a block that has taken the old place meanwhile is
// pushed aside and not lost.
void Block::restoreStateHandle(Block::originalState state)
{
    setScale(1.0);
    Block* parent = asBlock(state.parent);
    switch (state.relation) {
    case 0:
        setParentItem(nullptr);
        break;
    case 1:
        setParentItem(state.parent);
        // Uses the saved scene position, so the block returns to the same spot even if the parent
        // has moved since.
        setPos(state.parent->mapFromScene(state.scenePos));
        break;
    case 2:
        if (parent)
            parent->replaceArgWithBlock(parent->arg(state.argsIndex), this, parent->getScriptsPane());
        break;
    case 3:
        if (parent)
            parent->insertBlock(this);
        break;
    case 4:
        if (parent)
            parent->insertBlockSub1(this);
        break;
    case 5:
        if (parent)
            parent->insertBlockSub2(this);
        break;
    default:
        break;
    }
}

// Visits this block first, then its rows, substacks and followers. Links are read after the
// function has run, so it must not delete the block it is given.
void Block::allBlocksDo(const std::function<void(Block*)>& function)
{
    function(this);
    for (ArgGroup* group : qAsConst(m_argGroups))
        group->allBlocksDo(function);
    if (m_subStack1)
        m_subStack1->allBlocksDo(function);
    if (m_subStack2)
        m_subStack2->allBlocksDo(function);
    if (m_nextBlock)
        m_nextBlock->allBlocksDo(function);
}

// Copies by writing the stack as text and reading it back, so the copy has what that text records.
// The result can be null, as duplicateStack() allows for.
Block* Block::copy()
{
    const QString text = BlockIO::stackToString(this, g_currentFileVer);
    return BlockIO::stringToStack(text, g_currentFileVer, false);
}

void Block::duplicateStack(int, int)
{
    // A definition and its declaration are not duplicated; the call then does nothing.
    if (m_op == Specs::PROCEDURE_DEF || m_op == s_declarationOp)
        return;
    ScriptCanvas* pane = getScriptsPane();
    if (!pane)
        return;
    const QString text = BlockIO::stackToString(this, g_currentFileVer);
    Block* duplicate = BlockIO::stringToStack(text, g_currentFileVer, pane->showsStage());
    if (!duplicate)
        return;
    duplicate->setPos(pane->mapToScene(pane->pressPoint()));
    pane->addChild(duplicate);
    pane->addBlock(duplicate);
}

// Deleting the declaration means deleting the definition it sits in, so the loop first climbs to
// that. The result is true even if the block is on no canvas.
bool Block::deleteStack()
{
    Block* block = this;
    while (block->m_op == s_declarationOp) {
        Block* parent = asBlock(block->parentItem());
        if (!parent)
            break;
        block = parent;
    }
    if (ScriptCanvas* pane = block->getScriptsPane())
        pane->deleteBlock(block);
    return true;
}

// Returns a new block without a parent; the caller has to attach or delete it.
Block* Block::declarationBlock()
{
    auto* declaration = new Block(m_spec, QStringLiteral("o"), Specs::procedureColor, s_declarationOp, QStringList());
    // The spec is Scratch's notation: the procedure's words, its parameters' names in the slots.
    NotationRow::layOutParameters(declaration, m_paramNames);
    // The constructor laid the block out before the parameters were put in, so its size has to be
    // computed again.
    declaration->fixArgLayout();
    return declaration;
}

// Argument rows

void Block::addIconButton(bool plus)
{
    auto* button = new IconButton(this, plus);
    button->setCursor(Qt::PointingHandCursor);
    if (plus)
        connect(button, &IconButton::buttonClicked, this, &Block::onPlusButtonClicked);
    else
        connect(button, &IconButton::buttonClicked, this, &Block::onMinusButtonClicked);
    // Position in this list is what ties a button to its row, so buttons must be kept in row
    // order.
    m_iconButtons.append(button);
}

// The row is built but not yet in m_argGroups; the caller inserts it or deletes it.
ArgGroup* Block::createArgGroup()
{
    auto* group = new ArgGroup(this);
    group->setSpec(Specs::parseSpecInfo(m_spec).args, m_op, m_defaultArgs);
    return group;
}

void Block::addArgGroup()
{
    insertArgGroup(m_argGroups.size(), createArgGroup());
}

void Block::insertArgGroup(int index, ArgGroup* row)
{
    row->appendArgs();
    // Puts the row back in use: left in this list as well, it would be deleted twice with the
    // block.
    m_removedArgGroups.removeAll(row);
    // An index out of range, the row count included, appends.
    if (index < 0 || index >= m_argGroups.size())
        m_argGroups.append(row);
    else
        m_argGroups.insert(index, row);
    // The button goes to the end even if the row went in the middle: minus buttons are alike and
    // find their row by position.
    if (m_isExtendable)
        addIconButton(false);
    topBlock()->fixLayout();
}

void Block::removeArgGroup(ArgGroup* row)
{
    const int i = m_argGroups.indexOf(row);
    if (i >= 0) {
        if (i < m_iconButtons.size()) {
            // The button may be the one whose click is being handled: let it finish first.
            IconButton* button = m_iconButtons.takeAt(i);
            button->hide();
            button->deleteLater();
        }
        // Kept, not deleted, so that the row can be inserted again with its contents; the
        // destructor frees it if that does not happen.
        m_removedArgGroups.append(row);
        row->removeArgs();
        m_argGroups.removeAt(i);
    }
    topBlock()->fixLayout();
}

void Block::onPlusButtonClicked(IconButton*)
{
    ArgGroup* row = createArgGroup();
    ScriptCanvas* pane = getScriptsPane();
    // With no canvas there is no command to take the row over, so it is deleted here.
    if (!pane) {
        delete row;
        return;
    }
    emit pane->addUndoCommand(new AddArgGroupCommand(this, row, m_argGroups.size(), nullptr));
}

void Block::onMinusButtonClicked(IconButton* p_pSender)
{
    const int i = m_iconButtons.indexOf(p_pSender);
    // Index 0 is the plus button and -1 an unknown sender. With buttons plus, minus, minus, a
    // click on the last gives 2 and removes row 2, so the first row cannot be removed this way.
    if (i <= 0 || i >= m_iconButtons.size() || i >= m_argGroups.size())
        return;
    if (ScriptCanvas* pane = getScriptsPane())
        emit pane->addUndoCommand(new RemoveArgGroupCommand(this, m_argGroups.at(i), i, nullptr));
}

void Block::unsetArgsCursor()
{
    for (ArgGroup* group : qAsConst(m_argGroups))
        group->unsetArgsCursor();
}
