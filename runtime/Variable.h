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
    Variable(const QString& p_Name, const QVariant& p_Value, QObject* p_pParent = nullptr);

    // Sets "name", "value" (in its JSON form) and "isPersistent".
    void writeJSON(QJsonObject& p_Json) const;

    QString name;
    QVariant value;
    bool isPersistent = false;
};

} // namespace Interpreter
