/*
 * Draws the current family's name beside an arrow button and keeps that name in step with the menu
 * it owns. Releasing the button opens the PxMenu at the button's top right corner; a pressed entry
 * comes back through menuItemPressed, changes the name and goes out as itemSelected with the
 * family number. Setting the family through setCurrentItem changes menu and name but emits
 * nothing.
 */
#include "ui/RobotFamily.h"

#include "ui/PxMenu.h"

#include <QLabel>
#include <QListWidgetItem>
#include <QPushButton>

RobotFamily::RobotFamily(QWidget* parent)
    : QWidget(parent)
{
    m_pLine = new QLabel(this);
    m_pLine->setObjectName(QStringLiteral("RobotFamily_line"));
    m_pLine->setStyleSheet(QStringLiteral(
        " QLabel#RobotFamily_line{border-image: url(:/robotSelect/res/images/robotSelect/family_line.png) ;}"));

    m_pText = new QLabel(this);
    m_pText->setObjectName(QStringLiteral("RobotFamily_text"));
    QFont textFont = m_pText->font();
    textFont.setWeight(QFont::Bold);
    textFont.setPointSize(12);
    m_pText->setFont(textFont);
    m_pText->setStyleSheet(QStringLiteral(" QLabel#RobotFamily_text{color: rgb(100,100,100) ;}"));
    m_pText->setAlignment(Qt::AlignCenter);

    m_pButton = new QPushButton(this);
    m_pButton->setObjectName(QStringLiteral("RobotFamily_btn"));
    m_pButton->setIcon(QIcon(QStringLiteral(":/robotSelect/res/images/robotSelect/family_arrow.png")));
    m_pButton->setStyleSheet(QStringLiteral(
        " QPushButton#RobotFamily_btn{border-image: url(:/images/res/images/none.png) ;}"
        " QPushButton#RobotFamily_btn:hover{ border-width: 10px; border-image: "
        "url(:/robotSelect/res/images/robotSelect/confirm_normal.png) 10 10 10 10 stretch stretch;}"
        " QPushButton#RobotFamily_btn:pressed{border-image: url(:/robotSelect/res/images/robotSelect/confirm_pressed.png);}"));

    m_pMenu = new PxMenu(this);

    connect(m_pButton, &QPushButton::released, this, &RobotFamily::onButtonClicked);
    connect(m_pMenu, &PxMenu::menuItemPressed, this, &RobotFamily::onMenuItemPressed);
}

void RobotFamily::setGeometry(const QRect& rect)
{
    QWidget::setGeometry(rect);
    updateGeometry(rect);
}

void RobotFamily::updateGeometry(const QRect& rect)
{
    // The button is a square of the full height at the right edge and the text gets what is left.
    // For 140 x 24 the line is 2 x 14 at (2, 4), the text 104 wide from x = 12, and the button
    // starts at x = 116.
    const int w = rect.width();
    const int h = rect.height();
    m_pLine->setGeometry(2, static_cast<int>(0.2 * h), 2, static_cast<int>(0.6 * h));
    m_pText->setGeometry(12, 0, w - h - 12, h);
    m_pButton->setGeometry(w - h, 0, h, h);
}

void RobotFamily::setCurrentItem(int p_type)
{
    m_pMenu->setCurrentItem(p_type);
    // For a number the menu does not list, its current entry is unchanged, so the name is taken
    // from that one again, or kept if there is none.
    if (QListWidgetItem* item = m_pMenu->currentItem())
        m_pText->setText(item->text());
}

void RobotFamily::setContentVisible(bool visible)
{
    // Hides the three parts and not the widget itself, which therefore keeps its space in a
    // layout.
    m_pLine->setVisible(visible);
    m_pText->setVisible(visible);
    m_pButton->setVisible(visible);
}

void RobotFamily::onButtonClicked()
{
    const QPoint corner(m_pButton->x() + m_pButton->width(), m_pButton->y());
    m_pMenu->setPos(mapToGlobal(corner));
    m_pMenu->show();
}

void RobotFamily::onMenuItemPressed(QListWidgetItem* item)
{
    m_pText->setText(item->text());
    emit itemSelected(item->type());
}
