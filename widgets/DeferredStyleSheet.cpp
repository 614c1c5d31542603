/*
 * Gives a widget a small style sheet first and swaps in the whole one on the first sign of another
 * state. A helper object, child of the widget, holds the whole sheet and watches events and, for a
 * button, its toggled signal. After the swap it deletes itself.
 */
#include "widgets/DeferredStyleSheet.h"

#include <QAbstractButton>
#include <QEvent>
#include <QWidget>

DeferredStyleSheet::DeferredStyleSheet(QWidget* widget, const QString& whole)
    : QObject(widget)
    , m_widget(widget)
    , m_whole(whole)
{
}

void DeferredStyleSheet::apply(QWidget* widget, const QString& resting, const QString& whole)
{
    // Removes a helper left from an earlier call, which would later put its old sheet over the new
    // one.
    delete widget->findChild<DeferredStyleSheet*>(QString(), Qt::FindDirectChildrenOnly);
    widget->setStyleSheet(resting);
    auto* deferred = new DeferredStyleSheet(widget, whole);
    widget->installEventFilter(deferred);
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        // A button already checked sends no toggled signal for it, so it takes the whole sheet at
        // once.
        if (button->isChecked()) {
            deferred->takeWholeSheet();
            return;
        }
        connect(button, &QAbstractButton::toggled, deferred, &DeferredStyleSheet::takeWholeSheet);
    }
}

QString DeferredStyleSheet::wholeSheet(const QWidget* widget)
{
    const auto* deferred = widget->findChild<DeferredStyleSheet*>(QString(), Qt::FindDirectChildrenOnly);
    return deferred ? deferred->m_whole : widget->styleSheet();
}

bool DeferredStyleSheet::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Enter:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::Shortcut:
        takeWholeSheet();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void DeferredStyleSheet::takeWholeSheet()
{
    if (m_taken)
        return;
    // Set before the swap: the object lives on until the event loop deletes it, and a further
    // toggled signal must do nothing. Deletion is deferred because this can run inside its own
    // eventFilter.
    m_taken = true;
    m_widget->removeEventFilter(this);
    m_widget->setStyleSheet(m_whole);
    deleteLater();
}
