#pragma once

#include "project/JsonSerializable.h"
#include "project/ScratchCostume.h"
#include "project/ScratchSound.h"

#include <QJsonArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

class Block;
class JsonTextWriter;
class ListWatcher;
class QGraphicsItem;
class ScratchComment;
namespace Interpreter {
class Variable;
}

// The stage or a sprite of a project: its scripts, variables, lists, script comments, sounds and
// costumes, and its project.json record. Made without parent; it owns its blocks, variables,
// list watchers and comments.
//
// Scripts read from a record stay block arrays until something asks for the blocks (scripts(),
// allBlocks()), so that opening a project builds only the stacks that are shown. Stacks never
// built are written back as read, or converted when they were read in the flat form of older
// files.
class ScratchObj : public QObject, public JsonSerializable
{
    Q_OBJECT
public:
    explicit ScratchObj(QObject* p_pParent = nullptr);
    ~ScratchObj() override;

    void writeJSON(QJsonObject& p_Json) const override;
    void readJSON(const QJsonObject& p_Json) override;
    // The objects whose costumes and sounds belong to the project: this one for a sprite.
    virtual QList<ScratchObj*> allObjects();

    // The top block of every script, in file order, with the block items built from the record
    // first. The list and its stacks belong to this object; the canvas empties and refills it.
    QList<Block*>& scripts();
    // Every block of every script: a block, then the blocks in its argument rows, its first and
    // second substack, its next block. Script comments name their block by its position here.
    QList<QGraphicsItem*> allBlocks();

    // The interpreter calls these when its caches hold nothing for a name; they find nothing.
    Interpreter::Variable* lookupOrCreateVar(const QString& p_Name);
    Block* lookupProcedure(const QString& p_Name);

    // Writes every script to block arrays and reads it back into new stacks at the same places,
    // then links the comments to the blocks at their block numbers again.
    void updateScriptsAfterTranslation();

    // Filled and read by the interpreter's variable and procedure blocks only; not owned.
    QMap<QString, Interpreter::Variable*> m_varCache;
    QMap<QString, Block*> m_procCache;
    // Handed to the block-array reader as its stage argument.
    bool m_isStage = false;
    QString m_objName;
    QList<Interpreter::Variable*> m_variables;
    QList<ListWatcher*> m_lists;
    QList<ScratchComment*> m_comments;
    QList<ScratchSound> m_sounds;
    QList<ScratchCostume> m_costumes;
    int m_currentCostumeIndex = 0;
    // The project file version with which the record's scripts are read; set before reading.
    int m_fileVersion = 0;

    // While one lives, writeJSON puts built stacks into records as placeholders of the writer,
    // which then writes them straight from the blocks (a save skips building their arrays).
    class StacksAsText
    {
    public:
        explicit StacksAsText(JsonTextWriter& p_Writer);
        ~StacksAsText();
        StacksAsText(const StacksAsText&) = delete;
        StacksAsText& operator=(const StacksAsText&) = delete;

    private:
        JsonTextWriter* m_pPrevious;
    };

private:
    // A script as read, before its blocks are built.
    struct ScriptEntry
    {
        double x = 0;
        double y = 0;
        QJsonArray blocks;
    };

    void buildScripts();
    void writeScripts(QJsonArray& p_Scripts) const;

    QList<Block*> m_scripts;
    QList<ScriptEntry> m_unbuiltScripts;

    static JsonTextWriter* s_pStackWriter;
};
