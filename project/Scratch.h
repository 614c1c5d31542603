#pragma once

#include <QObject>

// The process-wide project object; owns the interpreter.
class Scratch : public QObject
{
    Q_OBJECT
public:
    explicit Scratch(QObject* parent = nullptr);
    ~Scratch() override;

    static Scratch* app;
};
