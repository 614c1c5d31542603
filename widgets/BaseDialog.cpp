/*
 * Lays a frameless, translucent window over the size of the available screen and puts the shared
 * dialog frame on a faint overlay inside it. The window itself keeps the screen's size; setSize
 * changes only how the overlay's grid divides that space. The constructor builds everything, so
 * subclasses can use the content widget and setSize from their own constructor body.
 */
#include "widgets/BaseDialog.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QScreen>

namespace {
QSize availableScreenSize()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen there is nothing to measure, and 800 x 600 stands in.
    return screen ? screen->availableGeometry().size() : QSize(800, 600);
}
} // namespace

BaseDialog::BaseDialog(QString title, QStringList buttons, QWidget* parent)
    : DialogFrame(parent)
{
    initContentView(title, buttons);
}

void BaseDialog::initContentView(const QString& title, const QStringList& buttons)
{
    const QSize screen = availableScreenSize();
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setGeometry(0, 0, screen.width(), screen.height());
    // No stop for Tab: focused, the window shows nothing.
    setFocusPolicy(Qt::NoFocus);

    m_pInfoBackground = new QWidget(this);
    m_pInfoBackground->setObjectName(QStringLiteral("info-background"));
    m_pInfoBackground->setWindowFlags(Qt::FramelessWindowHint | Qt::CustomizeWindowHint);
    m_pInfoBackground->setAttribute(Qt::WA_OpaquePaintEvent);
    m_pInfoBackground->setGeometry(0, 0, screen.width(), screen.height());
    m_pInfoBackground->setStyleSheet(QStringLiteral("QWidget#info-background{background-color:rgba(0, 0, 0, 2%)}"));

    // The overlay is the host, so the grid with the frame lies on it; this call also creates
    // m_pGridLayout, which setSize needs.
    buildFrame(m_pInfoBackground, title, buttons, tr("关闭"));
}

void BaseDialog::setSize(int w, int h)
{
    const QSize screen = availableScreenSize();
    const auto columns = DialogFrame::centredStretches(screen.width(), w);
    const auto rows = DialogFrame::centredStretches(screen.height(), h);
    // The stretches are shares, not fixed sizes: on a screen 1920 wide, w = 400 gives the columns
    // 760, 400 and 760.
    for (int i = 0; i < 3; ++i) {
        m_pGridLayout->setColumnStretch(i, columns[i]);
        m_pGridLayout->setRowStretch(i, rows[i]);
    }
}
