#include "ToastRecorder.h"

#include "widgets/MessageDialog.h"

#include <QApplication>
#include <QEvent>

namespace QuorinTest {

ToastRecorder::ToastRecorder(const QWidget* host)
    : m_host(host)
    , m_anyHost(host == nullptr)
{
    // Every show passes the application's filters, whichever window it is in.
    qApp->installEventFilter(this);
}

ToastRecorder::~ToastRecorder()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

void ToastRecorder::clear()
{
    m_texts.clear();
    m_lasting.clear();
    QList<MessageDialog*> toasts;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* toast = qobject_cast<MessageDialog*>(window); toast && isOverHost(toast))
            toasts.append(toast);
    }
    qDeleteAll(toasts);
}

bool ToastRecorder::eventFilter(QObject* watched, QEvent* event)
{
    // A spontaneous show (a window brought back by the system) shows no new toast.
    if (event->type() == QEvent::Show && !event->spontaneous()) {
        if (auto* toast = qobject_cast<MessageDialog*>(watched); toast && isOverHost(toast)) {
            m_texts.append(toast->text());
            if (toast->isLasting())
                m_lasting.append(toast->text());
        }
    }
    return QObject::eventFilter(watched, event);
}

bool ToastRecorder::isOverHost(const QWidget* toast) const
{
    if (m_anyHost)
        return true;
    for (const QWidget* widget = toast->parentWidget(); widget; widget = widget->parentWidget()) {
        if (widget == m_host)
            return true;
    }
    return false;
}

} // namespace QuorinTest
