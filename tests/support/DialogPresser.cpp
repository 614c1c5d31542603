/*
 * Polls on a timer for the active modal widget and answers it, which works because timers go on
 * firing in a modal dialog's own event loop while the code that opened it is held up. Each poll
 * lets the handler, or pressButton without one, try its luck; a success clears the waited time and
 * a failure adds to it. The presser therefore has to exist before the dialog opens.
 */
#include "DialogPresser.h"

#include "widgets/DownloadDialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QWidget>

namespace {
constexpr int kPollMs = 20;
}

DialogPresser::DialogPresser(QString buttonText, int timeoutMs)
    : m_buttonText(std::move(buttonText))
    , m_timeoutMs(timeoutMs)
{
    connect(&m_timer, &QTimer::timeout, this, &DialogPresser::poll);
    m_timer.start(kPollMs);
}

std::function<bool(QWidget*)> DialogPresser::namingTheProgram(const QString& name)
{
    // The name is captured by value, as the handler runs after this call has returned.
    return [name](QWidget* modal) {
        auto* dialog = qobject_cast<DownloadDialog*>(modal);
        if (!dialog)
            return false;
        dialog->m_pNameEdit->setText(name);
        dialog->onButtonClicked(0);
        return true;
    };
}

DialogPresser::DialogPresser(std::function<bool(QWidget*)> handler, int timeoutMs)
    : m_handler(std::move(handler))
    , m_timeoutMs(timeoutMs)
{
    connect(&m_timer, &QTimer::timeout, this, &DialogPresser::poll);
    m_timer.start(kPollMs);
}

bool DialogPresser::pressButton(QWidget* modal)
{
    const auto buttons = modal->findChildren<QAbstractButton*>();
    for (QAbstractButton* button : buttons) {
        if (button->isVisible() && (button->text() == m_buttonText || button->objectName() == m_buttonText)) {
            button->click();
            return true;
        }
    }
    return false;
}

void DialogPresser::poll()
{
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal) {
        m_elapsedMs = 0;
        return;
    }
    // Taken on every poll, so a dialog that stays open for three polls is listed three times.
    m_seenTitles.append(modal->windowTitle());
    const bool done = m_handler ? m_handler(modal) : pressButton(modal);
    if (done) {
        ++m_handled;
        m_elapsedMs = 0;
        return;
    }
    // Counts polls, not clock time: the default 5000 ms are 250 failed polls with no success or
    // gap between them.
    m_elapsedMs += kPollMs;
    if (m_elapsedMs >= m_timeoutMs) {
        qWarning("DialogPresser: no answer for modal widget '%s'; rejecting it", qPrintable(modal->objectName()));
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
        m_elapsedMs = 0;
    }
}
