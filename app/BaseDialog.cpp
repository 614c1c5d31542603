/*
 * Lays a dialog over the screen's available area and keeps the drawn frame in its middle cell. The
 * constructor builds the overlay and grid, has DialogFrame::build fill the centre and keeps the
 * returned pointers; the button row comes last, because setButtons needs the row's layout and
 * widget. Later size changes leave the window alone and only shift the grid's stretch factors. A
 * click on a row button leaves as its position in m_buttons.
 */
#include "app/BaseDialog.h"

#include "app/DialogFrame.h"

#include <QDebug>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {
QSize availableScreenSize()
{
    // Without a primary screen, 800 x 600 stands in, so callers need no null check.
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry().size() : QSize(800, 600);
}
} // namespace

BaseDialog::BaseDialog(QString title, QStringList buttons, QWidget* parent)
    : QDialog(parent)
{
    initContentView(title, buttons);
}

void BaseDialog::initContentView(const QString& title, const QStringList& buttons)
{
    const QSize screen = availableScreenSize();
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setGeometry(0, 0, screen.width(), screen.height());
    setFocusPolicy(Qt::StrongFocus);

    m_pInfoBackground = new QWidget(this);
    m_pInfoBackground->setObjectName(QStringLiteral("info-background"));
    m_pInfoBackground->setWindowFlags(Qt::FramelessWindowHint | Qt::CustomizeWindowHint);
    m_pInfoBackground->setAttribute(Qt::WA_OpaquePaintEvent);
    m_pInfoBackground->setGeometry(0, 0, screen.width(), screen.height());
    m_pInfoBackground->setStyleSheet(QStringLiteral("QWidget#info-background{background-color:rgba(0, 0, 0, 2%)}"));

    m_pGridLayout = new QGridLayout(m_pInfoBackground);
    // Until setSize is called, the three rows and columns share the space evenly, as far as their
    // contents allow.
    for (int i = 0; i < 3; ++i) {
        m_pGridLayout->setRowStretch(i, 1);
        m_pGridLayout->setColumnStretch(i, 1);
    }

    const DialogFrame frame = DialogFrame::build(m_pInfoBackground, m_pGridLayout, title, tr("关闭"));
    m_pMainLayout = frame.mainLayout;
    m_bgLabel = frame.bgLabel;
    m_pContentFrame = frame.contentFrame;
    m_pTitleLabel = frame.titleLabel;
    m_pCloseButton = frame.closeButton;
    m_pContentWidget = frame.contentWidget;
    m_pButtonsLayout = frame.buttonsLayout;
    m_pButtonsWidget = frame.buttonsWidget;
    connect(m_pCloseButton, &QPushButton::released, this, &BaseDialog::onCloseButtonClicked);

    setButtons(buttons);
}

void BaseDialog::cleanButtons()
{
    // Deferred: the row is often replaced from a handler of one of its own buttons.
    for (QPushButton* button : qAsConst(m_buttons)) {
        // deleteLater() acts only once control is back in the event loop. Taking the button out of
        // the layout and hiding it now keeps old and new buttons from sharing the row until then.
        m_pButtonsLayout->removeWidget(button);
        button->hide();
        button->deleteLater();
    }
    m_buttons.clear();
}

void BaseDialog::setButtons(const QStringList& buttons)
{
    cleanButtons();
    for (const QString& text : buttons) {
        QPushButton* button = DialogFrame::createButton(text, m_pButtonsWidget);
        connect(button, &QPushButton::clicked, this, &BaseDialog::onButtonClicked);
        m_pButtonsLayout->addWidget(button, 1);
        m_buttons.append(button);
    }
}

void BaseDialog::setSize(int w, int h)
{
    const QSize screen = availableScreenSize();
    // On a 1920 x 1040 area, 600 x 400 gives columns 660, 600, 660 and rows 320, 400, 320. They
    // add up to the screen size, so one unit of stretch is about one pixel.
    const auto columns = DialogFrame::centredStretches(screen.width(), w);
    const auto rows = DialogFrame::centredStretches(screen.height(), h);
    for (int i = 0; i < 3; ++i) {
        m_pGridLayout->setColumnStretch(i, columns[i]);
        m_pGridLayout->setRowStretch(i, rows[i]);
    }
}

void BaseDialog::setButtonsVisible(bool visible)
{
    m_pButtonsWidget->setVisible(visible);
}

void BaseDialog::hideCloseBtn()
{
    m_pCloseButton->hide();
}

void BaseDialog::onButtonClicked()
{
    // The lookup depends on sender(), so this has to run from a button's signal; a sender that is
    // not in the present row gives -1.
    emit buttonClicked(m_buttons.indexOf(qobject_cast<QPushButton*>(sender())));
}

void BaseDialog::onCloseButtonClicked()
{
    // Closing a visible QDialog rejects it, so a running exec() returns as well.
    close();
}

void BaseDialog::mousePressEvent(QMouseEvent* e)
{
    // Global coordinates, to match globalPos(). The result is only logged; the press goes on to
    // QDialog unchanged.
    const QRect frame(m_bgLabel->mapToGlobal(QPoint(0, 0)), m_bgLabel->size());
    qDebug() << "BaseDialog::mousePressEvent" << frame << e->globalPos() << frame.contains(e->globalPos());
    QDialog::mousePressEvent(e);
}
