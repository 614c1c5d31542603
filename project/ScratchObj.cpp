/*
 * Holds the scripts, variables, lists, comments, sounds and costumes of one project object and
 * converts them to and from its record. Scripts live in two lists: readJSON fills m_unbuiltScripts
 * with raw arrays, and scripts() turns them into blocks in m_scripts, emptying the first list.
 * writeJSON is const and builds nothing lasting, so it writes from whichever list holds a script.
 * A static writer pointer, set through StacksAsText, switches built stacks from arrays to
 * placeholders. m_fileVersion and m_isStage must be right before scripts are built or converted.
 */
#include "project/ScratchObj.h"

#include "core/LogCategories.h"
#include "blocks/Block.h"
#include "blocks/ScratchComment.h"
#include "blocks/BlockIO.h"
#include "core/JsonRead.h"
#include "core/JsonTextWriter.h"
#include "project/ListWatcher.h"
#include "project/Variable.h"

#include <QJsonObject>

#include <memory>

ScratchObj::ScratchObj(QObject* p_pParent)
    : QObject(p_pParent)
{
}

ScratchObj::~ScratchObj()
{
    qCDebug(lcProject) << "ScratchObj::~ScratchObj" << this;
    // Sounds, costumes and unbuilt scripts are values and go with their lists; only the lists of
    // pointers need deleting.
    qDeleteAll(m_scripts); // each top block takes its whole stack
    m_scripts.clear();
    qDeleteAll(m_variables);
    m_variables.clear();
    qDeleteAll(m_lists);
    m_lists.clear();
    qDeleteAll(m_comments);
    m_comments.clear();
}

void ScratchObj::writeJSON(QJsonObject& p_Json) const
{
    // Written into a local array first, because entries that yield no stack are skipped: only the
    // result shows whether the "scripts" key is needed.
    QJsonArray l_Scripts;
    writeScripts(l_Scripts);

    p_Json.insert(QStringLiteral("objName"), m_objName);
    if (!m_variables.isEmpty()) {
        QJsonArray l_Variables;
        for (const Interpreter::Variable* l_pVariable : m_variables) {
            QJsonObject l_Record;
            l_pVariable->writeJSON(l_Record);
            l_Variables.append(l_Record);
        }
        p_Json.insert(QStringLiteral("variables"), l_Variables);
    }
    if (!m_lists.isEmpty()) {
        QJsonArray l_Lists;
        for (const ListWatcher* l_pList : m_lists) {
            QJsonObject l_Record;
            l_pList->writeJSON(l_Record);
            l_Lists.append(l_Record);
        }
        p_Json.insert(QStringLiteral("lists"), l_Lists);
    }
    if (!l_Scripts.isEmpty())
        p_Json.insert(QStringLiteral("scripts"), l_Scripts);
    if (!m_comments.isEmpty()) {
        QJsonArray l_Comments;
        for (const ScratchComment* l_pComment : m_comments)
            l_Comments.append(l_pComment->toJsonArray());
        p_Json.insert(QStringLiteral("scriptComments"), l_Comments);
    }
    if (!m_sounds.isEmpty()) {
        QJsonArray l_Sounds;
        for (const ScratchSound& l_Sound : m_sounds) {
            QJsonObject l_Record;
            l_Sound.writeJSON(l_Record);
            l_Sounds.append(l_Record);
        }
        p_Json.insert(QStringLiteral("sounds"), l_Sounds);
    }
    // Written even when empty: Scratch 2.0 readers require the key.
    QJsonArray l_Costumes;
    for (const ScratchCostume& l_Costume : m_costumes) {
        QJsonObject l_Record;
        l_Costume.writeJSON(l_Record);
        l_Costumes.append(l_Record);
    }
    p_Json.insert(QStringLiteral("costumes"), l_Costumes);
    p_Json.insert(QStringLiteral("currentCostumeIndex"), m_currentCostumeIndex);
}

// Appends to the lists without clearing them, so it expects a freshly made object; a second read
// would double the contents. A missing key leaves its list as it is. Scripts are only stored here,
// and their blocks are built later by buildScripts.
void ScratchObj::readJSON(const QJsonObject& p_Json)
{
    m_objName = JsonRead::string(p_Json.value(QStringLiteral("objName")));

    if (p_Json.contains(QStringLiteral("variables"))) {
        for (const QJsonValue& l_Element : p_Json.value(QStringLiteral("variables")).toArray()) {
            const QJsonObject l_Record = l_Element.toObject();
            auto* l_pVariable = new Interpreter::Variable(JsonRead::string(l_Record.value(QStringLiteral("name"))),
                                                          l_Record.value(QStringLiteral("value")).toVariant());
            l_pVariable->isPersistent = JsonRead::boolean(l_Record.value(QStringLiteral("isPersistent")));
            m_variables.append(l_pVariable);
        }
    }
    if (p_Json.contains(QStringLiteral("lists"))) {
        for (const QJsonValue& l_Element : p_Json.value(QStringLiteral("lists")).toArray()) {
            auto* l_pList = new ListWatcher();
            l_pList->readJSON(l_Element.toObject());
            // A plain back pointer: the list watcher is owned by this object and deleted in its
            // destructor.
            l_pList->m_pOwner = this;
            m_lists.append(l_pList);
        }
    }
    if (p_Json.contains(QStringLiteral("scripts"))) {
        for (const QJsonValue& l_Element : p_Json.value(QStringLiteral("scripts")).toArray()) {
            const QJsonArray l_Entry = l_Element.toArray();
            ScriptEntry l_Script;
            // An entry is [x, y, blocks]: [10, 20, [...]] places its stack at 10, 20. A short
            // entry, or one that is no array, gives an empty array here, since Qt returns an
            // undefined value for an index out of range.
            l_Script.blocks = l_Entry.at(2).toArray();
            // An entry without blocks has no stack to place.
            if (l_Script.blocks.isEmpty())
                continue;
            l_Script.x = JsonRead::coordinate(l_Entry.at(0));
            l_Script.y = JsonRead::coordinate(l_Entry.at(1));
            m_unbuiltScripts.append(l_Script);
        }
    }
    if (p_Json.contains(QStringLiteral("scriptComments"))) {
        for (const QJsonValue& l_Element : p_Json.value(QStringLiteral("scriptComments")).toArray())
            m_comments.append(ScratchComment::fromArray(l_Element.toArray()));
    }
    if (p_Json.contains(QStringLiteral("sounds"))) {
        for (const QJsonValue& l_Element : p_Json.value(QStringLiteral("sounds")).toArray()) {
            ScratchSound l_Sound;
            l_Sound.readJSON(l_Element.toObject());
            m_sounds.append(l_Sound);
        }
    }
    if (p_Json.contains(QStringLiteral("costumes"))) {
        for (const QJsonValue& l_Element : p_Json.value(QStringLiteral("costumes")).toArray()) {
            ScratchCostume l_Costume;
            l_Costume.readJSON(l_Element.toObject());
            m_costumes.append(l_Costume);
        }
    }
    // Other editors store the index as the costume blocks leave it, fractional at times.
    m_currentCostumeIndex = JsonRead::rounded(p_Json.value(QStringLiteral("currentCostumeIndex")));
}

QList<ScratchObj*> ScratchObj::allObjects()
{
    return {this};
}

QList<Block*>& ScratchObj::scripts()
{
    // Building first means a caller never sees a list that lacks scripts still waiting as arrays.
    // The reference is to the live list, so what the caller changes in it is what later gets
    // saved.
    buildScripts();
    return m_scripts;
}

QList<QGraphicsItem*> ScratchObj::allBlocks()
{
    // The position in this list is the block number that comments use, so the visiting order of
    // allBlocksDo and the order of the scripts both matter.
    QList<QGraphicsItem*> l_Blocks;
    for (Block* l_pTop : scripts())
        l_pTop->allBlocksDo([&l_Blocks](Block* p_pBlock) { l_Blocks.append(p_pBlock); });
    return l_Blocks;
}

Interpreter::Variable* ScratchObj::lookupOrCreateVar(const QString&)
{
    return nullptr;
}

Block* ScratchObj::lookupProcedure(const QString&)
{
    return nullptr;
}

void ScratchObj::updateScriptsAfterTranslation()
{
    QList<Block*> l_Rebuilt;
    for (Block* l_pTop : scripts()) {
        // Text and position are taken from the old stack, so the old stacks have to stay alive
        // until the loop is done.
        const QString l_Text = BlockIO::stackToString(l_pTop, g_currentFileVer);
        if (Block* l_pCopy = BlockIO::stringToStack(l_Text, g_currentFileVer, m_isStage)) {
            l_pCopy->setPos(l_pTop->pos());
            l_Rebuilt.append(l_pCopy);
        }
    }
    // Deletes every old block; a Block pointer taken before this call must not be used after it.
    qDeleteAll(m_scripts);
    m_scripts = l_Rebuilt;

    // Collected only after m_scripts holds the new stacks, so that the comments are linked to
    // living blocks.
    const QList<QGraphicsItem*> l_Blocks = allBlocks();
    for (ScratchComment* l_pComment : qAsConst(m_comments))
        l_pComment->updateBlockRef(l_Blocks);
}

void ScratchObj::buildScripts()
{
    for (ScriptEntry& l_Script : m_unbuiltScripts) {
        // A null result adds no stack, and its entry goes with the clear() below.
        if (Block* l_pTop = BlockIO::arrayToStack(l_Script.blocks, m_fileVersion, m_isStage)) {
            l_pTop->setPos(l_Script.x, l_Script.y);
            m_scripts.append(l_pTop);
        }
    }
    // Without this, the next call to scripts() would build the same stacks again and writeScripts
    // would write each script twice.
    m_unbuiltScripts.clear();
}

void ScratchObj::writeScripts(QJsonArray& p_Scripts) const
{
    // Built stacks are written from their blocks, so that edits and moves reach the record. Once
    // scripts() has run, the second loop finds nothing left to write.
    for (Block* l_pTop : m_scripts) {
        if (s_pStackWriter) {
            // The lambda runs later, when the writer reaches the placeholder, and holds only the
            // pointer: the stack must stay alive and unchanged until the text is written.
            const QString l_Placeholder = s_pStackWriter->placeholder(
                [l_pTop](JsonTextWriter& p_Writer, int p_Level) { BlockIO::stackToText(l_pTop, p_Writer, p_Level); });
            p_Scripts.append(QJsonArray{l_pTop->pos().x(), l_pTop->pos().y(), l_Placeholder});
            continue;
        }
        QJsonArray l_Blocks;
        BlockIO::stackToArray(l_pTop, l_Blocks, g_currentFileVer);
        p_Scripts.append(QJsonArray{l_pTop->pos().x(), l_pTop->pos().y(), l_Blocks});
    }
    for (const ScriptEntry& l_Script : m_unbuiltScripts) {
        // Arrays already in the current version go out untouched, which spares building their
        // blocks.
        if (m_fileVersion == g_currentFileVer) {
            p_Scripts.append(QJsonArray{l_Script.x, l_Script.y, l_Script.blocks});
            continue;
        }
        // Arrays of another version are written in the current form, through blocks.
        QJsonArray l_Read = l_Script.blocks;
        // The stack serves this one conversion; unique_ptr frees it at the end of each pass. It is
        // built from a copy of the array, so the stored entry stays as read.
        const std::unique_ptr<Block> l_pTop(BlockIO::arrayToStack(l_Read, m_fileVersion, m_isStage));
        if (!l_pTop)
            continue;
        QJsonArray l_Blocks;
        BlockIO::stackToArray(l_pTop.get(), l_Blocks, g_currentFileVer);
        p_Scripts.append(QJsonArray{l_Script.x, l_Script.y, l_Blocks});
    }
}

// Shared by all objects, so one guard covers the stage and its sprites alike; null means stacks
// are written as arrays.
JsonTextWriter* ScratchObj::s_pStackWriter = nullptr;

// Remembers the writer set before, so guards can nest: when an inner one ends, the outer one's
// writer is in force again. They must end in reverse order, as local variables do. Only a pointer
// is kept, so the writer has to outlive the guard.
ScratchObj::StacksAsText::StacksAsText(JsonTextWriter& p_Writer)
    : m_pPrevious(s_pStackWriter)
{
    s_pStackWriter = &p_Writer;
}

ScratchObj::StacksAsText::~StacksAsText()
{
    s_pStackWriter = m_pPrevious;
}
