#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

class QJsonObject;

namespace Interpreter {

// A script variable of the stage or a sprite, as project.json stores it.
class Variable : public QObject
{
    Q_OBJECT
public:
    explicit Variable(QObject* p_pParent = nullptr);
    Variable(const QString& p_Name, const QVariant& p_Value, QObject* p_pParent = nullptr);
    // Copies name and value, without parent; the copy is not persistent.
    Variable(const Variable& p_Other);
    // Copies name and value; isPersistent stays.
    Variable& operator=(const Variable& p_Other);

    // Sets "name", "value" (in its JSON form) and "isPersistent".
    void writeJSON(QJsonObject& p_Json) const;

    QString name;
    QVariant value;
    bool isPersistent = false;
};

} // namespace Interpreter
