#include "ui/TopView.h"

#include "core/CSS.h"
#include "core/CommonHelper.h"
#include "core/LogCategories.h"
#include "core/ProjectType.h"
#include "editor/QWidgetUtils.h"
#include "net/ConnectorInstance.h"
#include "ui/FableToolBar.h"
#include "ui/RobotTypeSelect.h"
#include "widgets/QSizePolicyWidget.h"
#include "widgets/RobotInfo.h"
#include "widgets/RunButton.h"
#include "widgets/SoundEffect.h"

#include <QAction>
#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QHoverEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStackedLayout>
#include <QStyle>
#include <QStyleOption>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kImages = QStringLiteral(":/topview/res/images/topview/");
// Tool-bar labels are never written smaller than this; icons alone stand in where they would.
const int s_leastToolBarFontSize = 10;
// The buttons that carry a menu draw its arrow in their lower right corner, a picture of one size
// at every scale (the style's own arrow grows with the scale and met the label's last letter at
// 1.5 and 2), and keep room for it right of their label. The picture is drawn at the size shown
// (and twice that for scale 2): scaled down, a larger one showed as a dot.
const char* const s_menuArrowImage = ":/topview/res/images/topview/menu_arrow.png";
const int s_menuArrowWidth = 7;
const int s_menuArrowHeight = 4;
// The arrow stands in the padding right of the contents, which hold the label with room to spare
// on either side. Drawn without a native border, the label is centred in the contents: with one,
// it stood centred over the padding too, and its last letter met the arrow in fonts of narrow
// spaces.
const int s_menuArrowRoom = s_menuArrowWidth;
// Marks those buttons for the tool bar's style sheet.
const char* const s_menuButtonProperty = "menuButton";

struct ToolBarRow
{
    QAction* TopView::*member;
    const char* name;
    const char* icon;
    const char* text;
    QKeySequence::StandardKey shortcut;
    bool separatorAfter;
};

// The tool-bar actions in tool-bar order; the last two carry the language and help menus.
const ToolBarRow kToolBarRows[] = {
    {&TopView::m_pNewAction, "m_pNewAction", "new.png", QT_TRANSLATE_NOOP("TopView", "新建"), QKeySequence::New, false},
    {&TopView::m_pOpenAction, "m_pOpenAction", "open.png", QT_TRANSLATE_NOOP("TopView", "打开"), QKeySequence::Open, false},
    {&TopView::m_pSaveAction, "m_pSaveAction", "save.png", QT_TRANSLATE_NOOP("TopView", "保存"), QKeySequence::Save, false},
    {&TopView::m_pSaveAsAction, "m_pSaveAsAction", "save_as.png", QT_TRANSLATE_NOOP("TopView", "另存为"), QKeySequence::SaveAs, true},
    {&TopView::m_pUndoAction, "m_pUndoAction", "undo.png", QT_TRANSLATE_NOOP("TopView", "撤销"), QKeySequence::Undo, false},
    {&TopView::m_pRedoAction, "m_pRedoAction", "redo.png", QT_TRANSLATE_NOOP("TopView", "重做"), QKeySequence::Redo, true},
    {&TopView::m_pLangAction, "m_pLangAction", "language.png", QT_TRANSLATE_NOOP("TopView", "语言"), QKeySequence::UnknownKey, false},
    {&TopView::m_pHelpAction, "m_pHelpAction", "help.png", QT_TRANSLATE_NOOP("TopView", "帮助"), QKeySequence::UnknownKey, true},
};

// The keys of a tool-bar action: Save As and Redo get theirs on every platform, since Qt's
// standard lists for them are empty or differ outside the large desktops; the platform's own
// keys follow.
QList<QKeySequence> shortcutsFor(QKeySequence::StandardKey key)
{
    QList<QKeySequence> keys;
    switch (key) {
    case QKeySequence::SaveAs: keys = {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)}; break;
    case QKeySequence::Redo:
        keys = {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)};
        break;
    default: break;
    }
    for (const QKeySequence& platformKey : QKeySequence::keyBindings(key)) {
        if (!keys.contains(platformKey))
            keys.append(platformKey);
    }
    return keys;
}

struct MenuRow
{
    QAction* TopView::*member;
    const char* text;
};

// The language menu; its texts are never translated.
const MenuRow kLangRows[] = {
    {&TopView::m_pLangEnglishAction, "English"},
    {&TopView::m_pLangSChineseAction, "简体中文"},
    {&TopView::m_pLangTChineseAction, "繁體中文"},
};

// The help menu. The firmware item's text is replaced by frimwareTitle() once a project type is known.
const MenuRow kHelpRows[] = {
    {&TopView::m_pHelpItemAction, QT_TRANSLATE_NOOP("TopView", "帮助")},
    {&TopView::m_pSoundAction, QT_TRANSLATE_NOOP("TopView", "音效")},
    {&TopView::m_pSWupdateAction, QT_TRANSLATE_NOOP("TopView", "软件更新")},
    {&TopView::m_pFWupdateAction, QT_TRANSLATE_NOOP("TopView", "固件更新")},
    {&TopView::m_pAboutAction, QT_TRANSLATE_NOOP("TopView", "关于")},
};

struct ButtonRow
{
    QPushButton* TopView::*member;
    const char* name;
    const char* image; // <image>_normal.png, _hover.png, _pressed.png
    const char* toolTip;
};

const ButtonRow kButtonRows[] = {
    {&TopView::m_pRobotSwitch, "m_pRobotSwitch", "switch", QT_TRANSLATE_NOOP("TopView", "机器人选择")},
    {&TopView::m_pLinkButton, "m_pLinkButton", "link", QT_TRANSLATE_NOOP("TopView", "断开连接")},
    {&TopView::m_pUnlinkButton, "m_pUnlinkButton", "unlink", QT_TRANSLATE_NOOP("TopView", "连接")},
    {&TopView::m_pDownloadBtn, "m_pDownloadBtn", "download", QT_TRANSLATE_NOOP("TopView", "下载")},
};

// An expanding push button drawn by its three images, with its tool tip.
QPushButton* makeImageButton(QWidget* parent, const ButtonRow& row)
{
    auto* button = new QPushButton(parent);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    const QString name = QLatin1String(row.name);
    const QString image = kImages + QLatin1String(row.image);
    button->setObjectName(name);
    button->setToolTip(TopView::tr(row.toolTip));
    QWidgetUtils::setButtonIconStyleSheet(button, image + QStringLiteral("_normal.png"), image + QStringLiteral("_hover.png"),
                                          image + QStringLiteral("_pressed.png"));
    return button;
}

// A menu of the rows, separated, in the UI font, hung on a tool-bar action that pops it up on hover.
template <size_t N>
void hangMenu(TopView* top, QAction* action, const MenuRow (&rows)[N], bool translated)
{
    auto* menu = new QMenu(top);
    action->setMenu(menu);
    QObject::connect(action, &QAction::hovered, top, &TopView::onActionHovered);
    QObject::connect(action, &QAction::triggered, top, &TopView::onActionTriggered);
    QObject::connect(menu, &QMenu::aboutToHide, top, [top, action] { top->onHoverMenuHiding(action); });
    if (QWidget* button = top->m_pToolBar->widgetForAction(action)) {
        button->installEventFilter(top);
        button->setProperty(s_menuButtonProperty, true);
        // The style sheet's rules for it follow the property only when polished again.
        button->style()->unpolish(button);
        button->style()->polish(button);
    }
    const QFont font = CSS::font();
    for (size_t i = 0; i < N; ++i) {
        if (i > 0)
            menu->addSeparator();
        QAction* item = menu->addAction(translated ? TopView::tr(rows[i].text) : QString::fromUtf8(rows[i].text));
        item->setFont(font);
        top->*rows[i].member = item;
    }
}

QFont toolBarFont(int pixelSize)
{
    QFont font = CSS::font();
    font.setPixelSize(pixelSize);
    return font;
}

} // namespace

TopView::TopView(QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(createLeftPart(), 12);
    layout->addWidget(createRightPart(), 18);

    m_pLinkStack->setCurrentIndex(1);
    connect(CommonHelper::getInstance(), &CommonHelper::projectTypeChanged, this, &TopView::onProjectTypeChanged);
}

TopView::~TopView()
{
    // The close action has no parent: it only lives among the bar's own actions.
    delete m_pCloseAction;
}

QWidget* TopView::createLeftPart()
{
    auto* left = new QWidget(this);
    left->setObjectName(QStringLiteral("l_pBackground_left"));
    auto* leftLayout = new QHBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->setSpacing(0);

    auto* logo = new QWidget(left);
    logo->setObjectName(QStringLiteral("l_plogo"));
    logo->setStyleSheet(QStringLiteral("QWidget#l_plogo{border-image: url(:/topview/res/images/topview/bg_logo.png);} "));
    leftLayout->addWidget(logo, 287);

    auto* strip = new QWidget(left);
    strip->setObjectName(QStringLiteral("l_pBackground_gb_ctrl"));
    strip->setStyleSheet(
        QStringLiteral("QWidget#l_pBackground_gb_ctrl{border-image: url(:/topview/res/images/topview/bg_ctrl.png);} "));
    auto* stripLayout = new QHBoxLayout(strip);
    stripLayout->setContentsMargins(0, 0, 0, 0);
    stripLayout->setSpacing(0);

    for (const ButtonRow& row : kButtonRows)
        this->*row.member = makeImageButton(this, row);

    stripLayout->addStretch(32);
    InitSelectedRobotInfo(stripLayout);
    stripLayout->addStretch(37);

    auto* switchHolder = new QSizePolicyWidget(this, QSizePolicyWidget::Square, 1.0);
    m_pRobotSwitch->setParent(switchHolder);
    switchHolder->m_pChild = m_pRobotSwitch;
    stripLayout->addWidget(addButton(switchHolder), 106);
    stripLayout->addStretch(40);

    auto* linkHolder = new QSizePolicyWidget(this, QSizePolicyWidget::Square, 1.0);
    auto* linkPages = new QWidget(linkHolder);
    m_pLinkStack = new QStackedLayout(linkPages);
    m_pLinkStack->setStackingMode(QStackedLayout::StackOne);
    m_pLinkStack->addWidget(m_pLinkButton);
    m_pLinkStack->addWidget(m_pUnlinkButton);
    linkHolder->m_pChild = linkPages;
    connect(m_pLinkButton, &QPushButton::released, this, &TopView::onLinkButtonClicked);
    connect(m_pUnlinkButton, &QPushButton::released, this, &TopView::onLinkButtonClicked);
    stripLayout->addWidget(addButton(linkHolder), 102);
    stripLayout->addStretch(119);

    leftLayout->addWidget(strip, 540);
    return left;
}

QWidget* TopView::createRightPart()
{
    auto* right = new QWidget(this);
    right->setObjectName(QStringLiteral("l_pBackground"));
    right->setStyleSheet(QStringLiteral("QWidget#l_pBackground{border-image: url(:/topview/res/images/topview/background.png);} "));
    auto* rightLayout = new QVBoxLayout(right);
    // No side margins: the tool bar needs the width at the least window size.
    const QMargins margins = rightLayout->contentsMargins();
    rightLayout->setContentsMargins(0, margins.top(), 0, margins.bottom());
    rightLayout->addStretch(12);

    auto* row = new QWidget(right);
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    // The stretches keep the buttons apart; the tool bar gets the room gaps would take.
    rowLayout->setSpacing(0);

    m_pToolBar = new FableToolBar(this);
    InitToolBar(m_pToolBar);
    m_pToolBar->installEventFilter(this);
    rowLayout->addWidget(m_pToolBar, 36);

    auto* downloadHolder = new QSizePolicyWidget(row, QSizePolicyWidget::FillHeight, 1.1);
    m_pDownloadBtn->setParent(downloadHolder);
    downloadHolder->m_pChild = m_pDownloadBtn;
    rowLayout->addWidget(downloadHolder, 6);
    rowLayout->addStretch(1);

    auto* runHolder = new QSizePolicyWidget(row, QSizePolicyWidget::FillHeight, 1.1);
    m_pRunButton = new RunButton(runHolder);
    runHolder->m_pChild = m_pRunButton;
    rowLayout->addWidget(runHolder, 6);
    rowLayout->addStretch(3);

    rightLayout->addWidget(row, 106);
    rightLayout->addStretch(52);
    return right;
}

QWidget* TopView::addButton(QWidget* w)
{
    auto* column = new QWidget(this);
    auto* columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(0);
    columnLayout->addStretch(8);
    columnLayout->addWidget(w, 106);
    columnLayout->addStretch(55);
    return column;
}

void TopView::InitSelectedRobotInfo(QHBoxLayout* layout)
{
    m_pRobotInfo = new RobotInfo(this);
    layout->addWidget(m_pRobotInfo, 103);
}

void TopView::InitToolBar(QToolBar* bar)
{
    setupToolBarStyleSheet(bar);
    bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    bar->setAttribute(Qt::WA_TranslucentBackground);
    const QFont font = toolBarFont(12);

    for (const ToolBarRow& row : kToolBarRows) {
        auto* action = new QAction(QIcon(kImages + QLatin1String(row.icon)), tr(row.text), this);
        action->setObjectName(QLatin1String(row.name));
        action->setFont(font);
        if (row.shortcut != QKeySequence::UnknownKey)
            action->setShortcuts(shortcutsFor(row.shortcut));
        bar->addAction(action);
        m_actions.append(action);
        this->*row.member = action;
        if (row.separatorAfter)
            bar->addSeparator();
    }
    m_pUndoAction->setEnabled(true);
    m_pRedoAction->setEnabled(true);

    m_pCloseAction = new QAction();
    m_pCloseAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
    addAction(m_pCloseAction);

    InitLangMenu(m_pLangAction);
    InitHelpMenu(m_pHelpAction);
}

QString TopView::toolBarStyleSheet(int p_barHeight, ToolBarLayout p_layout)
{
    const int h = p_barHeight;
    // Narrow buttons stand close together, each as wide as its label or icon.
    const bool narrow = p_layout != Labels;
    const int spacing = narrow ? 2 : 5;
    const int minWidth = narrow ? 0 : intervalMap(90, 161, 35, 41, h);
    return QStringLiteral("QToolBar::separator  {border-image: url(:/topview/res/images/topview/item_separator.png); width: %1px;} ").arg(2)
           + QStringLiteral("QToolBarSeparator  { background: rgba(255,255,255, 100) } ")
           + QStringLiteral("QToolButton { color: white;  } ")
           + QStringLiteral("QToolButton:hover{border-image: url(:/topview/res/images/topview/menu_item_hover.png);} ")
           + QStringLiteral("QToolButton:pressed{border-image: url(:/topview/res/images/topview/menu_item_pressed.png);}")
           + QStringLiteral("QToolButton:disabled{color: gray;}")
           + QStringLiteral("QToolBar { spacing: %1px;} ").arg(spacing)
           + QStringLiteral("QToolBarSeparator  { max-height: %1px;  width: 2px;} ").arg(intervalMap(90, 161, 20, 31, h))
           + QStringLiteral("QToolButton { min-width: %1px; min-height: %2px; margin-right: 2px; margin-left:2px;  } ")
                 .arg(minWidth)
                 .arg(intervalMap(90, 161, 30, 51, h))
           + QStringLiteral("QToolButton[%1=\"true\"] { padding-right: %2px; border: none; } ")
                 .arg(QLatin1String(s_menuButtonProperty))
                 .arg(s_menuArrowRoom)
           + QStringLiteral("QToolButton::menu-indicator { image: url(%1); width: %2px; height: %3px; "
                            "subcontrol-origin: padding; subcontrol-position: right bottom; bottom: 5px; } ")
                 .arg(QLatin1String(s_menuArrowImage))
                 .arg(s_menuArrowWidth)
                 .arg(s_menuArrowHeight);
}

void TopView::setupToolBarStyleSheet(QToolBar* bar)
{
    bar->setStyleSheet(toolBarStyleSheet(height()));
}

int TopView::toolBarIconSide(int p_barHeight)
{
    // A fifth of the bar's height, rounded down.
    return p_barHeight / 5;
}

int TopView::toolBarFontPixelSize(int p_screenHeight)
{
    if (p_screenHeight >= 1080)
        return 14;
    if (p_screenHeight <= 767)
        return 12;
    return intervalMap(768, 1081, 12, 15, p_screenHeight);
}

void TopView::InitLangMenu(QAction* action)
{
    hangMenu(this, action, kLangRows, false);
}

void TopView::InitHelpMenu(QAction* action)
{
    hangMenu(this, action, kHelpRows, true);
    m_pSoundAction->setCheckable(true);
    m_pSoundAction->setChecked(SoundEffect::isEnable());
}

QPoint TopView::hoverMenuPosition() const
{
    return m_pToolBar->mapToGlobal(QPoint(m_hoverActionRect.left(), m_hoverActionRect.bottom() + 1));
}

void TopView::onHoverMenuHiding(QAction* action)
{
    // Closed (by Escape, say) with the pointer still on its button: when the menu's grab ends the
    // button is entered again, and popping the menu up anew would swallow the next click.
    const QPoint onBar = m_pToolBar->mapFromGlobal(QCursor::pos());
    const bool over = m_pToolBar->actionGeometry(action).contains(onBar);
    m_pClosedOverAction = over ? action : nullptr;
    if (!over)
        leaveButtonOf(action);
}

void TopView::leaveButtonOf(QAction* action)
{
    // While its menu has the mouse, the pointer may leave the button unreported (as where the
    // window system sends no crossing into the menu), and the events that follow the menu's
    // closing tell nothing to a widget they do not meet: the button would keep its hover frame
    // until the pointer passed over it again. It is left here as the pointer leaves a widget.
    QWidget* button = m_pToolBar->widgetForAction(action);
    if (!button || !button->underMouse())
        return;
    button->setAttribute(Qt::WA_UnderMouse, false);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(button, &leave);
    if (button->testAttribute(Qt::WA_Hover)) {
        const QPoint last = button->mapFromGlobal(QCursor::pos());
        QHoverEvent hoverLeave(QEvent::HoverLeave, QPoint(-1, -1), last);
        QCoreApplication::sendEvent(button, &hoverLeave);
    }
    button->update();
}

void TopView::onActionHovered()
{
    auto* action = qobject_cast<QAction*>(sender());
    if (!action || !action->menu() || action == m_pClosedOverAction)
        return;
    popUpMenuOf(action);
}

void TopView::onActionTriggered(bool)
{
    // A click opens the menu of the button clicked.
    auto* action = qobject_cast<QAction*>(sender());
    if (action && action->menu())
        popUpMenuOf(action);
    else if (m_pHoverMenu)
        m_pHoverMenu->popup(hoverMenuPosition());
}

void TopView::popUpMenuOf(QAction* action)
{
    QMenu* menu = action->menu();
    if (m_pHoverMenu && m_pHoverMenu != menu && m_pHoverMenu->isVisible())
        m_pHoverMenu->hide();
    m_hoverActionRect = m_pToolBar->actionGeometry(action);
    m_pHoverMenu = menu;
    m_pHoverMenu->installEventFilter(this);
    if (!menu->isVisible())
        menu->popup(hoverMenuPosition());
}

QAction* TopView::menuActionAt(const QPoint& p_onBar) const
{
    const auto* button = qobject_cast<QToolButton*>(m_pToolBar->childAt(p_onBar));
    QAction* action = button ? button->defaultAction() : nullptr;
    return action && action->menu() ? action : nullptr;
}

bool TopView::eventFilter(QObject* object, QEvent* event)
{
    qCDebug(lcUiTrace) << "TopView::eventFilter" << event;
    const QEvent::Type type = event->type();
    if (object == m_pToolBar && type == QEvent::Resize) {
        fitToolBar();
        return false;
    }
    if (type == QEvent::Leave && m_pClosedOverAction && object == m_pToolBar->widgetForAction(m_pClosedOverAction))
        m_pClosedOverAction = nullptr;
    const bool press = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick;
    const bool mouse = press || type == QEvent::MouseButtonRelease || type == QEvent::MouseMove;
    auto* widget = qobject_cast<QWidget*>(object);
    if (!mouse || !widget || !m_pHoverMenu || !m_pHoverMenu->isVisible()) {
        if (type == QEvent::MouseButtonRelease)
            m_swallowRelease = false;
        return QWidget::eventFilter(object, event);
    }

    // A click on a menu button while a hover menu is open reaches the open menu, which grabs the
    // mouse. The menu would close, and where the window system does not hand that press on (X11)
    // the click would open nothing: the click opens the button's own menu instead, and its
    // release belongs to the click, never to a menu item.
    if (object == m_pHoverMenu && type == QEvent::MouseButtonRelease && m_swallowRelease) {
        m_swallowRelease = false;
        return true;
    }
    const QPoint global = widget->mapToGlobal(static_cast<QMouseEvent*>(event)->localPos().toPoint());
    if (m_pHoverMenu->geometry().contains(global))
        return false;
    const QPoint onBar = m_pToolBar->mapFromGlobal(global);
    if (object == m_pHoverMenu && press) {
        if (QAction* action = menuActionAt(onBar)) {
            popUpMenuOf(action);
            m_swallowRelease = true;
            return true;
        }
    }
    if (m_hoverActionRect.contains(onBar))
        return false;
    // The pointer left the menu for another tool button: close the menu so that button reacts.
    if (qobject_cast<QToolButton*>(m_pToolBar->childAt(onBar))) {
        m_pHoverMenu->hide();
        m_pToolBar->setFocus(Qt::OtherFocusReason);
    }
    return false;
}

void TopView::paintEvent(QPaintEvent* event)
{
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    QWidget::paintEvent(event);
}

void TopView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    fitToolBar();
}

void TopView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    qCDebug(lcUi) << "topveiw size :" << height() << " toolBar size : " << m_pToolBar->height();

    const int side = toolBarIconSide(height());
    m_pToolBar->setIconSize(QSize(side, side));
    // Also the style sheet, which depends on the bar's height and on whether labels show.
    fitToolBar();
    m_pToolBar->update();
}

TopView::ToolBarFit TopView::fitToolBar(int p_available, int p_largestPixelSize,
                                        const std::function<int(const ToolBarFit&)>& p_widthFor)
{
    // The largest labels that fit in wide buttons; narrow buttons win only with larger labels.
    int labels = p_largestPixelSize;
    while (labels >= s_leastToolBarFontSize && p_widthFor({labels, Labels}) > p_available)
        --labels;
    for (int size = p_largestPixelSize; size > labels && size >= s_leastToolBarFontSize; --size) {
        if (p_widthFor({size, NarrowLabels}) <= p_available)
            return {size, NarrowLabels};
    }
    if (labels >= s_leastToolBarFontSize)
        return {labels, Labels};
    return {p_largestPixelSize, IconsOnly};
}

void TopView::fitToolBar()
{
    // Trying the ways out changes the bar's size hint, and with it maybe its height. Hidden, the
    // bar is not styled yet and its width is not its own: it is fitted when shown.
    if (m_fittingToolBar || !isVisible())
        return;
    m_fittingToolBar = true;
    int screenHeight = 0;
    if (QScreen* screen = QGuiApplication::primaryScreen())
        screenHeight = screen->size().height();
    // The style sheet and the icons follow the height.
    if (m_measuredHeight != height()) {
        m_measuredWidths.clear();
        m_measuredHeight = height();
    }
    // The bar's own width comes from the row's stretches, whatever its contents ask.
    const ToolBarFit fit = fitToolBar(m_pToolBar->width(), toolBarFontPixelSize(screenHeight), [this](const ToolBarFit& f) {
        const int key = f.pixelSize * 4 + f.layout;
        auto known = m_measuredWidths.constFind(key);
        if (known != m_measuredWidths.constEnd())
            return *known;
        applyToolBarFit(f);
        const int width = m_pToolBar->sizeHint().width();
        m_measuredWidths.insert(key, width);
        return width;
    });
    applyToolBarFit(fit);
    m_fittingToolBar = false;
}

void TopView::applyToolBarFit(const ToolBarFit& p_fit)
{
    const QString sheet = toolBarStyleSheet(height(), p_fit.layout);
    if (m_pToolBar->styleSheet() != sheet)
        m_pToolBar->setStyleSheet(sheet);
    m_pToolBar->setToolButtonStyle(p_fit.layout == IconsOnly ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextUnderIcon);
    const QFont font = toolBarFont(p_fit.pixelSize);
    for (QAction* action : qAsConst(m_actions))
        action->setFont(font);
}

void TopView::setConnected(bool connected)
{
    m_pLinkStack->setCurrentIndex(connected ? 0 : 1);
}

bool TopView::isFirmwareModel(int p_projectType)
{
    return isCoreZModel(p_projectType);
}

bool TopView::runButtonEnabled(int p_projectType, bool p_hasConnector, bool p_connected, int p_connectType)
{
    return !isFirmwareModel(p_projectType) && p_hasConnector && p_connected && p_connectType == Net::CONNECT_WIFI;
}

QString TopView::runButtonOffReason(int p_projectType, bool p_hasConnector, bool p_connected, int p_connectType)
{
    if (!p_hasConnector || !p_connected)
        return QString();
    // The model keeps it off over any link, the one it is linked by (serial) among them.
    if (isFirmwareModel(p_projectType))
        return tr("此型号的机器人只能运行下载到机器人中的程序，请通过当前连接下载程序");
    const bool downloadOnly = p_connectType == Net::CONNECT_USB || p_connectType == Net::CONNECT_SERIAL;
    if (!downloadOnly)
        return QString();
    return tr("只有热点（Wi-Fi）连接才能在线运行程序，请通过当前连接下载程序");
}

void TopView::updateRunButtonEnabled()
{
    Net::ConnectorInstance* facade = Net::ConnectorInstance::getInstance();
    const Net::Connector* connector = facade->getConnector();
    const int type = CommonHelper::getInstance()->getProjectType();
    const bool connected = connector && connector->m_bConnected;
    // Over any link, a file on its way to the robot keeps the button off until it has arrived or
    // failed, and says so.
    const bool receiving = connected && facade->transferUnderWay();
    m_pRunButton->setEnabled(!receiving && runButtonEnabled(type, connector != nullptr, connected, facade->type()));
    const QString reason = receiving ? tr("机器人正在接收文件，接收完成前不能运行")
                                     : runButtonOffReason(type, connector != nullptr, connected, facade->type());
    // The face's tool tip is the one that shows; the button's own is kept alike.
    m_pRunButton->setOffReason(reason);
    m_pRunButton->setToolTip(reason.isEmpty() ? tr("运行") : reason);
}

void TopView::setCunnrentRobotInfo(int type, QString image, QString name)
{
    m_robotType = type;
    m_pRobotInfo->setInfo(image, name);
}

QString TopView::frimwareTitle()
{
    const QString what = isFirmwareModel(CommonHelper::getInstance()->getProjectType()) ? tr("固件") : tr("机器人软件");
    return what + tr("更新");
}

void TopView::onLinkButtonClicked()
{
    emit linkButtonClicked();
}

void TopView::onProjectTypeChanged(int p_type)
{
    const RobotTypeSelect::RobotInfo_t info = RobotTypeSelect::getRobotInfo(p_type);
    setCunnrentRobotInfo(info.type, info.image, mapProjectTypeName(info.type));
    updateRunButtonEnabled();
    m_pFWupdateAction->setText(frimwareTitle());
    m_pFWupdateAction->setVisible(!isFirmwareModel(CommonHelper::getInstance()->getProjectType()));
}

void TopView::retranslate()
{
    for (const ButtonRow& row : kButtonRows)
        (this->*row.member)->setToolTip(tr(row.toolTip));
    for (const ToolBarRow& row : kToolBarRows)
        (this->*row.member)->setText(tr(row.text));
    for (const MenuRow& row : kHelpRows)
        (this->*row.member)->setText(tr(row.text));
    // The run button's tool tip follows the link: updateRunButtonEnabled sets it.
    m_pFWupdateAction->setText(frimwareTitle());
}

void TopView::languageChanged(LanguageChanger*)
{
    retranslate();
    m_measuredWidths.clear();
    fitToolBar();
    onProjectTypeChanged(CommonHelper::getInstance()->getProjectType());
}
