/*
 * Sets up a frameless, translucent window around the shared frame, whose size and place setSize
 * then decides.
 */
#include "widgets/InternalDialog.h"

#include "widgets/ScreenFit.h"

#include <QGridLayout>

InternalDialog::InternalDialog(QString title, QStringList buttons, QWidget* parent)
    : DialogFrame(parent)
{
    initContentView(title, buttons);
}

void InternalDialog::initContentView(const QString& title, const QStringList& buttons)
{
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    // Holds only until setSize gives the real geometry.
    setGeometry(0, 0, 100, 100);
    // No stop for Tab: focused, the window shows nothing.
    setFocusPolicy(Qt::NoFocus);

    buildFrame(this, title, buttons, tr("关闭"));
}

void InternalDialog::setSize(int w, int h)
{
    // Only the middle row and column stretch, so the outer ones keep to their own size hints and
    // the content takes the rest.
    for (int i = 0; i < 3; ++i) {
        m_pGridLayout->setColumnStretch(i, i == 1 ? w : 0);
        m_pGridLayout->setRowStretch(i, i == 1 ? h : 0);
    }
    setGeometry(ScreenFit::centred(ScreenFit::availableArea(), QSize(w, h)));
}
