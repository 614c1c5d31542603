#include "blocks/Specs.h"

#include <QJsonDocument>
#include <QJsonObject>

const QString Specs::GET_VAR = QStringLiteral("readVariable");
const QString Specs::SET_VAR = QStringLiteral("setVar:to:");
const QString Specs::CHANGE_VAR = QStringLiteral("changeVar:by:");
const QString Specs::GET_LIST = QStringLiteral("contentsOfList:");
const QString Specs::CALL = QStringLiteral("call");
const QString Specs::PROCEDURE_DEF = QStringLiteral("procDef");
const QString Specs::GET_PARAM = QStringLiteral("getParam");
const QString Specs::MAIN = QStringLiteral("main:");

QList<Specs::Category> Specs::categories;
QList<QStringList> Specs::commands;
QMap<QString, QPixmap*> Specs::icons;

Specs::Specs()
{
    initCatalogs();
    initCommands();
    initIcons();
}

void Specs::languageChanged(LanguageChanger*)
{
    initCatalogs();
    initCommands();
}

QStringList Specs::getSpec(const QString& selector)
{
    for (const QStringList& row : qAsConst(commands)) {
        if (row.size() > opcode_index && row.at(opcode_index) == selector)
            return row;
    }
    return QStringList();
}

int Specs::blockColor(int id)
{
    for (const Category& category : qAsConst(categories)) {
        if (category.id == id)
            return category.color;
    }
    return undefinedColor;
}

QString Specs::nameForCategory(int id)
{
    for (const Category& category : qAsConst(categories)) {
        if (category.id == id)
            return category.name;
    }
    return QStringLiteral("Unknown");
}

QPixmap* Specs::IconNamed(const QString& name)
{
    return icons.value(name, nullptr);
}

Specs::SpecInfo Specs::parseSpecInfo(const QString& spec)
{
    // Plain Scratch texts are no JSON; they give two empty parts, so no error is reported.
    const QJsonObject object = QJsonDocument::fromJson(spec.toUtf8()).object();
    SpecInfo info;
    if (object.contains(QLatin1String("labels")))
        info.labels = object.value(QLatin1String("labels")).toString();
    if (object.contains(QLatin1String("args")))
        info.args = object.value(QLatin1String("args")).toString();
    return info;
}

QString Specs::spliceWords(const char* pattern)
{
    static const QChar open(0x27E8);
    static const QChar close(0x27E9);

    const QString text = QString::fromUtf8(pattern);
    QString result;
    result.reserve(text.size() + 32);
    int from = 0;
    while (true) {
        const int start = text.indexOf(open, from);
        const int end = start < 0 ? -1 : text.indexOf(close, start + 1);
        if (end < 0) {
            result += text.midRef(from);
            return result;
        }
        result += text.midRef(from, start - from);
        const QByteArray word = text.mid(start + 1, end - start - 1).toUtf8();
        // The words land inside a JSON string: a quote or backslash in a translation must not
        // break the spec text.
        QString translated = tr(word.constData());
        translated.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
        translated.replace(QLatin1Char('"'), QLatin1String("\\\""));
        result += translated;
        from = end + 1;
    }
}
