/*
 * Shows the drawn frame in a window of its own size. The constructor lays the grid directly on the
 * dialog, lets DialogFrame::build fill the centre cell, keeps the returned pointers and then fills
 * the button row, which needs them. setSize resizes and moves the window itself, so the grid's
 * outer cells get no stretch. Row clicks go out through buttonClicked as positions in m_buttons.
 */
#include "app/InternalDialog.h"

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

InternalDialog::InternalDialog(QString title, QStringList buttons, QWidget* parent)
    : QDialog(parent)
{
    initContentView(title, buttons);
}

void InternalDialog::initContentView(const QString& title, const QStringList& buttons)
{
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    // Holds only until setSize is called.
    setGeometry(0, 0, 100, 100);
    setFocusPolicy(Qt::StrongFocus);

    m_pGridLayout = new QGridLayout(this);
    for (int i = 0; i < 3; ++i) {
        m_pGridLayout->setRowStretch(i, 1);
        m_pGridLayout->setColumnStretch(i, 1);
    }

    const DialogFrame frame = DialogFrame::build(this, m_pGridLayout, title, tr("关闭"));
    m_pMainLayout = frame.mainLayout;
    m_bgLabel = frame.bgLabel;
    m_pContentFrame = frame.contentFrame;
    m_pTitleLabel = frame.titleLabel;
    m_pCloseButton = frame.closeButton;
    m_pContentWidget = frame.contentWidget;
    m_pButtonsLayout = frame.buttonsLayout;
    m_pButtonsWidget = frame.buttonsWidget;
    connect(m_pCloseButton, &QPushButton::released, this, &InternalDialog::onCloseButtonClicked);

    setButtons(buttons);
}

void InternalDialog::cleanButtons()
{
    // Deferred: the row is often replaced from a handler of one of its own buttons.
    for (QPushButton* button : qAsConst(m_buttons)) {
        // The button object lives on until the event loop runs again, so it leaves the layout and
        // the screen now; otherwise it would stand beside the new row.
        m_pButtonsLayout->removeWidget(button);
        button->hide();
        button->deleteLater();
    }
    m_buttons.clear();
}

void InternalDialog::setButtons(const QStringList& buttons)
{
    cleanButtons();
    for (const QString& text : buttons) {
        QPushButton* button = DialogFrame::createButton(text, m_pButtonsWidget);
        connect(button, &QPushButton::clicked, this, &InternalDialog::onButtonClicked);
        m_pButtonsLayout->addWidget(button, 1);
        m_buttons.append(button);
    }
}

QRect InternalDialog::placement(const QSize& available, int w, int h)
{
    // 400 x 300 on 1000 x 700 lands at (300, 200). A window wider than the area gets a negative x
    // and sticks out evenly: 1200 on 1000 gives -100.
    return QRect((available.width() - w) / 2, (available.height() - h) / 2, w, h);
}

void InternalDialog::setSize(int w, int h)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QSize available = screen ? screen->availableGeometry().size() : QSize(800, 600);
    // placement() counts from (0, 0), but the primary screen may begin elsewhere on a desktop of
    // several screens, so its corner is added afterwards.
    const QPoint origin = screen ? screen->geometry().topLeft() : QPoint();
    for (int i = 0; i < 3; ++i) {
        // With stretch in the middle only, the empty outer cells take no share of the window.
        m_pGridLayout->setColumnStretch(i, i == 1 ? w : 0);
        m_pGridLayout->setRowStretch(i, i == 1 ? h : 0);
    }
    setGeometry(placement(available, w, h).translated(origin));
}

void InternalDialog::setButtonsVisible(bool visible)
{
    m_pButtonsWidget->setVisible(visible);
}

void InternalDialog::hideCloseBtn()
{
    m_pCloseButton->hide();
}

void InternalDialog::onButtonClicked()
{
    // Works only when run by a button's signal; a sender outside the present row gives -1.
    emit buttonClicked(m_buttons.indexOf(qobject_cast<QPushButton*>(sender())));
}

void InternalDialog::onCloseButtonClicked()
{
    close();
}

void InternalDialog::mousePressEvent(QMouseEvent* e)
{
    const QRect frame(m_bgLabel->mapToGlobal(QPoint(0, 0)), m_bgLabel->size());
    // Only logged, for comparing the press with the picture's area; QDialog still handles the
    // event.
    qDebug() << "InternalDialog::mousePressEvent" << frame << e->globalPos() << frame.contains(e->globalPos());
    QDialog::mousePressEvent(e);
}
