#pragma once

#include <QObject>

// Converts block stacks to and from the JSON block arrays of project.json.
class BlockIO : public QObject
{
    Q_OBJECT
public:
    explicit BlockIO(QObject* parent = nullptr);
};
