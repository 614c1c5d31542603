#pragma once

#include <QJsonArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

class Block;

// The project file version this system writes; block arrays are written in its form.
constexpr int g_currentFileVer = 2;

// Converts block stacks to and from the JSON block arrays of project.json.
class BlockIO : public QObject
{
    Q_OBJECT
public:
    // One argument value read from an array: a reporter, or a plain value.
    struct CmdArg
    {
        Block* block = nullptr;
        QVariant value;
    };

    explicit BlockIO(QObject* parent = nullptr);

    static QString stackToString(Block* top, int version);
    static void stackToArray(Block* top, QJsonArray& out, int version);
    static Block* stringToStack(const QString& text, int version, bool stage);
    static Block* arrayToStack(QJsonArray& stack, int version, bool stage);

    int m_version = 0;

private:
    void _stackToArray(Block* top, QJsonArray& out);
    void blockToArray(Block* block, QJsonArray& out);
    Block* _arrayToStack(const QJsonArray& stack, bool stage);
    Block* arrayToBlock(QJsonArray cmd, const QString& undefinedBlockType, bool stage);
    QStringList specForCmd(const QJsonArray& cmd, const QString& undefinedBlockType);
    QList<CmdArg> argsForCmd(const QJsonArray& cmd, int count, bool reverse, int first);
    QList<Block*> substacksForCmd(const QJsonArray& cmd, int count);
    CmdArg convertArg(const QJsonValue& value);
};

QJsonArray stringListToJsonArray(const QStringList& list);
