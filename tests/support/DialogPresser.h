#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

class QDialog;

// Answers modal dialogs for a test: while it lives it polls for the active modal widget and
// presses the button whose text (or object name) matches, or runs a custom handler. A watchdog
// rejects any modal dialog still open after the timeout, so no test can hang on one.
class DialogPresser : public QObject
{
    Q_OBJECT
public:
    explicit DialogPresser(QString buttonText, int timeoutMs = 5000);
    explicit DialogPresser(std::function<bool(QWidget* modal)> handler, int timeoutMs = 5000);
    // A handler that gives the program of a download's name dialog this name and confirms it.
    static std::function<bool(QWidget* modal)> namingTheProgram(const QString& name);

    int handled() const { return m_handled; }
    QStringList seenTitles() const { return m_seenTitles; }

private slots:
    void poll();

private:
    bool pressButton(QWidget* modal);

    QString m_buttonText;
    std::function<bool(QWidget*)> m_handler;
    QTimer m_timer;
    int m_timeoutMs;
    int m_elapsedMs = 0;
    int m_handled = 0;
    QStringList m_seenTitles;
};
