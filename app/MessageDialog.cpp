/*
 * Builds a frameless dialog around one word-wrapped label and disposes of it after two seconds,
 * without blocking the caller. The static calls allocate it, fill in the text and then start the
 * display; warning() takes the same path as information().
 */
#include "app/MessageDialog.h"

#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

MessageDialog::MessageDialog(int style, QWidget* parent)
    : QDialog(parent)
    , m_style(style)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
}

void MessageDialog::setMymessage(QPixmap, QString text)
{
    m_pTextLabel = new QLabel(text, this);
    m_pTextLabel->setWordWrap(true);
    m_pTextLabel->setAlignment(Qt::AlignCenter);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pTextLabel);
    resize(360, 80);
}

QString MessageDialog::text() const
{
    // The label exists once setMymessage() has run; before that the answer is an empty string.
    return m_pTextLabel ? m_pTextLabel->text() : QString();
}

void MessageDialog::showAnimation()
{
    show();
    // With the dialog as the timer's context, closing it early, which deletes it, also cancels
    // this call.
    QTimer::singleShot(2000, this, &MessageDialog::Destory);
}

void MessageDialog::Destory()
{
    deleteLater();
}

void MessageDialog::information(QString text, QWidget* parent)
{
    auto* dialog = new MessageDialog(3, parent);
    dialog->setMymessage(QPixmap(), text);
    dialog->showAnimation();
}

void MessageDialog::warning(QString text, QWidget* parent)
{
    information(text, parent);
}
