/*
 * Makes blocks for tests, from specification rows or from bare names, and writes stacks back as
 * text. A BlockTables object sets up the shared tables first, as blockFromRow looks its row up
 * through a static call on Specs. namedStack joins the blocks of namedBlock from the top down, and
 * stackChain walks the same links to give the names back.
 */
#include "BlockTestSupport.h"

#include "blocks/Block.h"
#include "blocks/BlockArgLimiter.h"
#include "blocks/BlockMenus.h"
#include "blocks/BlockShape.h"
#include "blocks/Specs.h"
#include "blocks/BlockIO.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

namespace QuorinTest {

BlockTables::BlockTables()
    : m_specs(std::make_unique<Specs>())
    , m_blockIO(std::make_unique<BlockIO>(nullptr))
{
    scratch::BlockMenus::initialize();
    BlockArgLimiter::initialize();
}

// Defined here because the header only declares Specs and BlockIO, and unique_ptr needs the full
// types to delete them.
BlockTables::~BlockTables() = default;

Block* blockFromRow(const QString& selector)
{
    // The row holds the spec, type, colour number and selector, then the default arguments; at()
    // needs those first four to be there.
    const QStringList row = Specs::getSpec(selector);
    return new Block(row.at(0), row.at(1), Specs::blockColor(row.at(2).toInt()), row.at(3), row.mid(4));
}

QJsonArray parseArray(const QString& json)
{
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8());
    if (!document.isArray())
        qWarning() << "not a JSON array:" << json;
    return document.array();
}

QString jsonSpec(const QString& labels, const QString& args)
{
    QJsonObject spec;
    // Tests for null, not empty: an empty text is still written. A label "go" with null args gives
    // {"labels":"go"}.
    if (!labels.isNull())
        spec.insert(QStringLiteral("labels"), labels);
    if (!args.isNull())
        spec.insert(QStringLiteral("args"), args);
    return QString::fromUtf8(QJsonDocument(spec).toJson(QJsonDocument::Compact));
}

Block* namedBlock(const QString& name, const QString& type, const QString& args)
{
    return new Block(jsonSpec(name, args), type, 0xFB605B, name, {});
}

Block* namedStack(const QStringList& names)
{
    Block* top = nullptr;
    for (const QString& name : names) {
        Block* block = namedBlock(name);
        // The bottom is looked up anew for each name, which keeps the blocks in list order. An
        // empty list gives null.
        if (top)
            top->bottomBlock()->insertBlock(block);
        else
            top = block;
    }
    return top;
}

QString stackChain(Block* first)
{
    QStringList parts;
    // A null block gives an empty text, so an if-else block X with D in its first branch and
    // nothing in the second reads "X[D][]".
    for (Block* b = first; b; b = b->m_nextBlock) {
        QString part = b->m_op;
        if (b->isCShaped()) {
            part += QStringLiteral("[%1]").arg(stackChain(b->m_subStack1));
            if (b->m_shape->m_shapeType == IfElseShape)
                part += QStringLiteral("[%1]").arg(stackChain(b->m_subStack2));
        }
        parts.append(part);
    }
    return parts.join(QLatin1Char(' '));
}

} // namespace QuorinTest
