/*
 * Builds the widgets and layouts of the frame and hands back plain pointers to the parts the
 * dialogs go on using. Qt's parent chain owns the widgets, so the struct itself can be copied and
 * dropped. build() stacks picture and content in the grid's centre cell and leaves the button row
 * empty; callers fill it with buttons from createButton. They also apply the numbers from
 * centredStretches to the same grid.
 */
#include "app/DialogFrame.h"

#include "app/CSS.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The border slices are 100 pixels wide, so the picture's corners keep their size while its edges
// and middle stretch. The selector relies on the object name set in build(); if only one of them
// changes, the picture is gone.
const char* const kBackgroundStyle =
    "QLabel#m_bgLabel{ border-width: 100px; border-image: url(:/base_dialog/res/images/base_dialog/backround.png) "
    "100 100 100 100 stretch stretch;}";
const char* const kTitleStyle = "color:rgb(37,37,40);font:bold;font-size:14px;";
const char* const kRuleStyle = "QWidget#BaseDialog-line{border-image: url(:/base_dialog/res/images/base_dialog/line.png);}";
const char* const kCloseIcon = ":/connector_dialog/res/images/connector_dialog/close_icon.png";
// A pressed button is usually hovered too, and among rules of equal weight the last one wins, so
// pressed has to follow hover.
const char* const kCloseStyle =
    " QPushButton{border-image: url(:/images/res/images/none.png) ; }"
    " QPushButton:hover{border-image: url(:/connector_dialog/res/images/connector_dialog/close_hover.png);}"
    " QPushButton:pressed{border-image: url(:/connector_dialog/res/images/connector_dialog/close_pressed.png);}";
const char* const kButtonStyle =
    "QPushButton{color:rgb(37,37,40);font-size:14px;border-image: url(:/base_dialog/res/images/base_dialog/button_normal.png);}"
    "QPushButton:pressed{color:rgb(37,37,40);font-size:14px;border-image: url(:/base_dialog/res/images/base_dialog/button_pressed.png);}"
    "QPushButton:hover{color:rgb(37,37,40);font-size:14px;border-image: url(:/base_dialog/res/images/base_dialog/button_hover.png);}";

} // namespace

DialogFrame DialogFrame::build(QWidget* parent, QGridLayout* grid, const QString& title, const QString& closeToolTip)
{
    DialogFrame frame;

    // Background and content lie on top of each other; the content is the current page.
    auto* holder = new QWidget(parent);
    auto* stack = new QStackedLayout(holder);
    // The default mode shows only the current page; StackAll keeps the picture visible behind the
    // content.
    stack->setStackingMode(QStackedLayout::StackAll);
    grid->addWidget(holder, 1, 1);

    frame.contentFrame = new QWidget(holder);
    frame.bgLabel = new QLabel(holder);
    frame.bgLabel->setObjectName(QStringLiteral("m_bgLabel"));
    frame.bgLabel->setScaledContents(true);
    frame.bgLabel->setStyleSheet(QString::fromLatin1(kBackgroundStyle));
    stack->addWidget(frame.contentFrame);
    stack->addWidget(frame.bgLabel);
    stack->setCurrentWidget(frame.contentFrame);
    // Above the content, the picture would cover the title and the buttons.
    frame.bgLabel->lower();

    frame.mainLayout = new QVBoxLayout(frame.contentFrame);
    frame.mainLayout->setContentsMargins(40, 40, 40, 40);

    // Both layouts start without a parent and get one from the addLayout calls below; their
    // widgets are already children of contentFrame.
    auto* titleRow = new QHBoxLayout();
    auto* titleBlock = new QVBoxLayout();
    frame.titleLabel = new QLabel(title, frame.contentFrame);
    frame.titleLabel->setWordWrap(true);
    frame.titleLabel->setStyleSheet(QString::fromLatin1(kTitleStyle));
    frame.titleLabel->setFont(CSS::font());
    frame.titleLabel->setAlignment(Qt::AlignCenter);
    frame.titleLabel->raise();
    auto* rule = new QWidget(frame.contentFrame);
    rule->setObjectName(QStringLiteral("BaseDialog-line"));
    rule->setFixedHeight(2);
    rule->setStyleSheet(QString::fromLatin1(kRuleStyle));
    titleBlock->addWidget(frame.titleLabel, 7);
    titleBlock->addWidget(rule, 1);

    frame.closeButton = new QPushButton(frame.contentFrame);
    frame.closeButton->setMaximumSize(20, 20);
    frame.closeButton->setIcon(QIcon(QString::fromLatin1(kCloseIcon)));
    frame.closeButton->setToolTip(closeToolTip);
    frame.closeButton->setStyleSheet(QString::fromLatin1(kCloseStyle));

    // The empty stretch on the left equals the close button's share on the right, which keeps the
    // title near the middle while that button is shown.
    titleRow->addStretch(1);
    titleRow->addLayout(titleBlock, 12);
    titleRow->addWidget(frame.closeButton, 1, Qt::AlignRight | Qt::AlignTop);

    frame.contentWidget = new QWidget(frame.contentFrame);
    frame.contentWidget->setObjectName(QStringLiteral("ContentWidget"));

    // A widget of its own, so that the whole row can be hidden with one call.
    frame.buttonsWidget = new QWidget(frame.contentFrame);
    frame.buttonsLayout = new QHBoxLayout(frame.buttonsWidget);

    // The shares are 1, 3, 2 and 1 of seven: leaving spacing and size limits aside, 350 pixels of
    // height become 50 for the title, 150 for the content, 100 for the buttons and 50 left blank.
    frame.mainLayout->addLayout(titleRow, 1);
    frame.mainLayout->addWidget(frame.contentWidget, 3);
    frame.mainLayout->addWidget(frame.buttonsWidget, 2);
    frame.mainLayout->addStretch(1);
    return frame;
}

QPushButton* DialogFrame::createButton(const QString& text, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setMaximumSize(100, 40);
    // A click leaves the keyboard focus where it was.
    button->setFocusPolicy(Qt::NoFocus);
    button->setStyleSheet(QString::fromLatin1(kButtonStyle));
    button->setFont(CSS::font());
    button->raise();
    button->setAttribute(Qt::WA_TranslucentBackground);
    return button;
}

std::array<int, 3> DialogFrame::centredStretches(int available, int wanted)
{
    // 300 of 800 gives 250, 300, 250. With 900 of 800 the sides would be negative, so they become
    // 0 and the middle takes everything. An odd remainder loses one: 301 of 800 gives 249, 301,
    // 249.
    const int side = std::max(0, (available - wanted) / 2);
    return {side, std::max(0, wanted), side};
}
