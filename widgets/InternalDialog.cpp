#include "widgets/InternalDialog.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QScreen>

InternalDialog::InternalDialog(QString title, QStringList buttons, QWidget* parent)
    : DialogFrame(parent)
{
    initContentView(title, buttons);
}

void InternalDialog::initContentView(const QString& title, const QStringList& buttons)
{
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setGeometry(0, 0, 100, 100);
    // No stop for Tab: focused, the window shows nothing.
    setFocusPolicy(Qt::NoFocus);

    buildFrame(this, title, buttons, tr("关闭"));
}

QRect InternalDialog::placement(const QSize& available, int w, int h)
{
    return QRect((available.width() - w) / 2, (available.height() - h) / 2, w, h);
}

void InternalDialog::setSize(int w, int h)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QSize available = screen ? screen->availableGeometry().size() : QSize(800, 600);
    const QPoint origin = screen ? screen->geometry().topLeft() : QPoint();
    for (int i = 0; i < 3; ++i) {
        m_pGridLayout->setColumnStretch(i, i == 1 ? w : 0);
        m_pGridLayout->setRowStretch(i, i == 1 ? h : 0);
    }
    setGeometry(placement(available, w, h).translated(origin));
}
