/*
 * Makes a script variable copyable by name and value, though it is a QObject, and writes it as a
 * JSON record.
 */
#include "project/Variable.h"

#include <QJsonObject>
#include <QJsonValue>

namespace Interpreter {

Variable::Variable(QObject* p_pParent)
    : QObject(p_pParent)
{
}

Variable::Variable(const QString& p_Name, const QVariant& p_Value, QObject* p_pParent)
    : QObject(p_pParent)
    , name(p_Name)
    , value(p_Value)
{
}

// QObject itself cannot be copied, so the base is built afresh and signal connections stay with
// the original.
Variable::Variable(const Variable& p_Other)
    : QObject(nullptr)
    , name(p_Other.name)
    , value(p_Other.value)
{
}

Variable& Variable::operator=(const Variable& p_Other)
{
    name = p_Other.name;
    value = p_Other.value;
    return *this;
}

void Variable::writeJSON(QJsonObject& p_Json) const
{
    p_Json.insert(QStringLiteral("name"), name);
    // An invalid QVariant is written as JSON null.
    p_Json.insert(QStringLiteral("value"), QJsonValue::fromVariant(value));
    p_Json.insert(QStringLiteral("isPersistent"), isPersistent);
}

} // namespace Interpreter
