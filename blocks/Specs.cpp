#include "blocks/Specs.h"

#include "core/JsonTextReader.h"

#include <QHash>
#include <QJsonObject>
#include <QPixmap>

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
    const int position = rowOf(selector);
    return position < 0 ? QStringList() : commands.at(position);
}

int Specs::rowOf(const QString& selector)
{
    // Made again whenever the table is another one: a language switch builds it anew, and any
    // change of it detaches it from the copy kept here, which shares the indexed rows.
    static QHash<QString, int> s_rows;
    static QList<QStringList> s_indexed;
    if (commands.isEmpty())
        return -1;
    if (s_indexed.isEmpty() || &qAsConst(s_indexed).first() != &qAsConst(commands).first()) {
        s_rows.clear();
        for (int i = 0; i < commands.size(); ++i) {
            const QStringList& row = commands.at(i);
            if (row.size() > opcode_index && !s_rows.contains(row.at(opcode_index)))
                s_rows.insert(row.at(opcode_index), i);
        }
        s_indexed = commands;
    }
    return s_rows.value(selector, -1);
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
    QPixmap* icon = icons.value(name, nullptr);
    if (icon && icon->isNull())
        icon->load(iconFile(name));
    return icon;
}

Specs::SpecInfo Specs::parseSpecInfo(const QString& spec)
{
    return parsed(spec).info;
}

bool Specs::isObjectSpec(const QString& spec)
{
    return parsed(spec).object;
}

Specs::ParsedSpec Specs::parsed(const QString& spec)
{
    // The texts of the tables in three languages, procedures' and variables' names: dropped all at
    // once in the unlikely case that they outgrow this.
    static QHash<QString, ParsedSpec> s_parsed;
    const auto known = s_parsed.constFind(spec);
    if (known != s_parsed.constEnd())
        return known.value();
    if (s_parsed.size() >= 8192)
        s_parsed.clear();
    // Plain Scratch texts are no JSON; they give two empty parts, so no error is reported.
    const QJsonValue root = JsonTextReader::read(spec.toUtf8());
    const QJsonObject object = root.toObject();
    ParsedSpec result;
    result.object = root.isObject();
    if (object.contains(QLatin1String("labels")))
        result.info.labels = object.value(QLatin1String("labels")).toString();
    if (object.contains(QLatin1String("args")))
        result.info.args = object.value(QLatin1String("args")).toString();
    s_parsed.insert(spec, result);
    return result;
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
