/*
 * Shows the robot models of one family as a picture grid and makes the clicked one the current
 * project type. The picture table fills the static m_robotInfoList, while a second table decides
 * which models each family offers. Choosing a family clears the list and reloads it through
 * loadListItem, which also marks the current model; showEvent settles the scroll offset once the
 * real size is known. A pick closes the dialog, stores the type in CommonHelper and then emits
 * robotTypeSelected. initialize has to run before a dialog is built, because the entries take
 * their names and pictures from the map.
 */
#include "ui/RobotTypeSelect.h"

#include "core/CommonHelper.h"
#include "core/LogCategories.h"
#include "core/ProjectType.h"
#include "editor/QWidgetUtils.h"
#include "ui/RobotFamily.h"
#include "widgets/PanelShape.h"
#include "widgets/ScreenFit.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

// Shared by all dialogs and keyed by project type. It starts empty, and until initRobotInfoList
// has run each lookup yields type 0 and no picture.
QMap<int, RobotTypeSelect::RobotInfo_t> RobotTypeSelect::m_robotInfoList;

namespace {

const QString kPictureFolder = QStringLiteral(":/robotSelect/res/images/robotSelect/");

// Holds only a number and a literal, so the whole table can be constexpr; the picture is a bare
// file name that gets its folder in initRobotInfoList.
struct RobotRow
{
    int type;
    const char* picture;
};

// Every robot model with its picture file, in insertion order. Files of models that are never
// offered for selection are named but not all drawn; those models show no picture.
constexpr RobotRow kRobotRows[] = {
    {8, "Tarsel_0.png"},   {73, "Tarsel_1.png"},  {75, "Tarsel_2.png"},  {25, "Tarsel_3.png"},
    {26, "Tarsel_4.png"},  {27, "Tarsel_5.png"},  {28, "Tarsel_6.png"},  {29, "Tarsel_7.png"},
    {30, "Tarsel_8.png"},  {10, "Tarsel_9.png"},  {170, "Tarsel_10.png"},
    {52, "Vona_0.png"},    {53, "Vona_1.png"},    {54, "Vona_2.png"},    {55, "Vona_3.png"},
    {56, "Vona_4.png"},    {57, "Vona_5.png"},    {58, "Vona_6.png"},    {59, "Vona_7.png"},
    {60, "Vona_8.png"},    {61, "Vona_9.png"},
    {12, "Ferrow_0.png"},  {76, "Ferrow_1.png"},  {77, "Ferrow_2.png"},  {14, "Ferrow_3.png"},
    {15, "Ferrow_4.png"},  {16, "Ferrow_5.png"},  {18, "Ferrow_6.png"},  {19, "Ferrow_7.png"},
    {20, "Ferrow_8.png"},  {21, "Ferrow_9.png"},
    {32, "Brannic_0.png"}, {33, "Brannic_1.png"}, {34, "Brannic_2.png"}, {35, "Brannic_3.png"},
    {36, "Brannic_4.png"}, {37, "Brannic_5.png"}, {38, "Brannic_6.png"}, {39, "Brannic_7.png"},
    {40, "Brannic_8.png"}, {41, "Brannic_9.png"},
    {42, "Orvo_0.png"},    {43, "Orvo_1.png"},    {44, "Orvo_2.png"},    {45, "Orvo_3.png"},
    {46, "Orvo_4.png"},    {47, "Orvo_5.png"},    {48, "Orvo_6.png"},    {49, "Orvo_7.png"},
    {50, "Orvo_8.png"},    {51, "Orvo_9.png"},
};

// The models that the dialog offers, by robot family.
const QMap<int, QVector<int>>& offeredTypes()
{
    // Built on the first call and shared afterwards, which is why a reference can be returned. A
    // model may have a picture row and still be left out here, as 10 and 170 are; it then has a
    // record but never appears in the dialog. A type added here needs a row in kRobotRows too, or
    // its entry has no picture.
    static const QMap<int, QVector<int>> table = {
        {1, {8, 73, 75, 25, 26, 27, 28, 29, 30}}, // Tarsel
        {2, {77, 14, 15, 16, 18}},                // Ferrow
        {3, {35, 36, 37, 38}},                    // Brannic
        {4, {43, 44}},                            // Orvo
        {5, {55, 56, 57, 58, 59, 60}},            // Vona
    };
    return table;
}

// Both file names are relative to kPictureFolder. The callers pass the button's own object name as
// name.
QString buttonStyle(const QString& name, const QString& hover, const QString& pressed)
{
    return QWidgetUtils::ButtonIconStyleSheet(name, QStringLiteral(":/images/res/images/none.png"),
                                              kPictureFolder + hover, kPictureFolder + pressed);
}

} // namespace

void RobotTypeSelect::initialize()
{
    initRobotInfoList();
}

void RobotTypeSelect::initRobotInfoList()
{
    // insert replaces a record with the same key, so a second run leaves the map as it was. Type
    // 8, for example, gets ":/robotSelect/res/images/robotSelect/Tarsel_0.png".
    for (const RobotRow& row : kRobotRows)
        m_robotInfoList.insert(row.type, RobotInfo_t{row.type, kPictureFolder + QLatin1String(row.picture)});
}

RobotTypeSelect::RobotInfo_t RobotTypeSelect::getRobotInfo(int p_type)
{
    // value() returns a default record for an unknown type without adding it to the map, which
    // operator[] would do.
    return m_robotInfoList.value(p_type);
}

QVector<int> RobotTypeSelect::familyTypes(int p_family)
{
    // Returns a copy, so a caller can change its list without touching the table. Family 4 gives
    // 43 and 44; an unknown family gives an empty list.
    return offeredTypes().value(p_family);
}

QRect RobotTypeSelect::dialogGeometry(const QRect& available)
{
    // The list scrolls: on a smaller screen the dialog takes the whole area and shows fewer models.
    return ScreenFit::centred(available, QSize(1150, 700));
}

RobotTypeSelect::RobotTypeSelect(QWidget* parent)
    : QDialog(parent)
{
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);

    auto* dialogLayout = new QHBoxLayout(this);
    m_pBackground = new QLabel(this);
    m_pBackground->setObjectName(QStringLiteral("RobotTypeSelect_bg"));
    m_pBackground->setStyleSheet(QStringLiteral(
        "QLabel#RobotTypeSelect_bg{ border-image: url(:/robotSelect/res/images/robotSelect/background.png);padding-bottom:;}"));
    dialogLayout->addWidget(m_pBackground, 1);
    PanelShape::attach(this, m_pBackground);

    // The column has no parent widget yet, so the rows added below stay children of the dialog
    // until the column joins the background's layout at the end of the constructor.
    auto* column = new QVBoxLayout();
    column->setSpacing(0);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(createTopRow(), 1);

    m_pRightButton = createArrowButton(QStringLiteral("RobotTypeSelect_right"), QStringLiteral("arrow_right.png"));
    connect(m_pRightButton, &QPushButton::released, this, &RobotTypeSelect::onRightButtonClicked);
    m_pLeftButton = createArrowButton(QStringLiteral("RobotTypeSelect_left"), QStringLiteral("arrow_left.png"));
    connect(m_pLeftButton, &QPushButton::released, this, &RobotTypeSelect::onLeftButtonClicked);

    // The list area takes 5 of the 7 stretch parts of the height; the top row and the empty strip
    // below get one each.
    column->addWidget(createListArea(), 5);
    column->addStretch(1);

    // Return must not press the close button, made first and so the dialog's default otherwise.
    for (QPushButton* button : findChildren<QPushButton*>())
        button->setAutoDefault(false);

    // Needs m_pListWidget, so it must come after createListArea. The family is that of the current
    // project type; if it offers no models the list stays empty.
    onFamilyItemSelected(getRobotFamily(CommonHelper::getInstance()->getProjectType()));

    setGeometry(dialogGeometry(ScreenFit::availableArea()));

    // Adding the column to this layout makes its rows children of m_pBackground, so they are drawn
    // on top of the picture. The stretches divide the width 2 : 20 : 1: of 1150 pixels of
    // background, about 100 stay free on the left, 1000 go to the column and 50 stay free on the
    // right.
    auto* backgroundLayout = new QHBoxLayout(m_pBackground);
    backgroundLayout->setContentsMargins(0, 0, 0, 0);
    backgroundLayout->addStretch(2);
    backgroundLayout->addLayout(column, 20);
    backgroundLayout->addStretch(1);
}

QWidget* RobotTypeSelect::createTopRow()
{
    auto* row = new QWidget(this);
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);

    // The family chooser keeps its place but shows nothing: the user stays within one family.
    m_pRobotFamily = new RobotFamily(row);
    m_pRobotFamily->setMaximumSize(140, 24);
    // This call goes to RobotFamily's own setGeometry, which places the line, text and button; the
    // size equals the maximum set above, so the layout cannot make the widget larger than its
    // parts expect.
    m_pRobotFamily->setGeometry(QRect(0, 0, 140, 24));
    m_pRobotFamily->setContentVisible(false);
    connect(m_pRobotFamily, &RobotFamily::itemSelected, this, &RobotTypeSelect::onFamilyItemSelected);
    // Runs while m_pListWidget is still null. That works because RobotFamily::setCurrentItem emits
    // no itemSelected, so onFamilyItemSelected is not entered from here.
    m_pRobotFamily->setCurrentItem(getRobotFamily(CommonHelper::getInstance()->getProjectType()));
    rowLayout->addWidget(m_pRobotFamily, 10);
    rowLayout->addStretch(5);

    auto* titleBlock = new QWidget(row);
    auto* titleLayout = new QVBoxLayout(titleBlock);
    m_pTitle = new QLabel(tr("选择机器人"), titleBlock);
    m_pTitle->setObjectName(QStringLiteral("RobotTypeSelect_title"));
    m_pTitle->setAlignment(Qt::AlignCenter);
    QFont titleFont = QApplication::font();
    titleFont.setPointSize(15);
    titleFont.setWeight(QFont::Bold);
    m_pTitle->setFont(titleFont);
    titleLayout->addWidget(m_pTitle, 1, Qt::AlignHCenter);
    m_pTitleLine = new QLabel(titleBlock);
    m_pTitleLine->setObjectName(QStringLiteral("RobotTypeSelect_line"));
    m_pTitleLine->setMaximumHeight(1);
    m_pTitleLine->setStyleSheet(QStringLiteral("QLabel#RobotTypeSelect_line{background-color:rgba(0,0,0,10%);}"));
    titleLayout->addWidget(m_pTitleLine, 1);
    rowLayout->addWidget(titleBlock, 10);
    rowLayout->addStretch(10);

    m_pCloseButton = new QPushButton(row);
    m_pCloseButton->setObjectName(QStringLiteral("RobotTypeSelect_close"));
    m_pCloseButton->setMaximumSize(20, 20);
    m_pCloseButton->setToolTip(tr("关闭"));
    m_pCloseButton->setIcon(QIcon(kPictureFolder + QStringLiteral("close.png")));
    // Reads the object name back, so the name has to be set before this line.
    m_pCloseButton->setStyleSheet(
        buttonStyle(m_pCloseButton->objectName(), QStringLiteral("close_hover.png"), QStringLiteral("close_pressed.png")));
    connect(m_pCloseButton, &QPushButton::released, this, &RobotTypeSelect::onCloseButtonClicked);
    rowLayout->addWidget(m_pCloseButton, 10);
    return row;
}

// The dialog is the parent, and name serves both as object name and in the style sheet, which
// keeps the two in agreement.
QPushButton* RobotTypeSelect::createArrowButton(const QString& name, const QString& icon)
{
    auto* button = new QPushButton(this);
    button->setObjectName(name);
    button->setIcon(QIcon(kPictureFolder + icon));
    button->setStyleSheet(buttonStyle(name, QStringLiteral("arrow_hover.png"), QStringLiteral("arrow_pressed.png")));
    button->hide();
    return button;
}

QWidget* RobotTypeSelect::createListArea()
{
    auto* area = new QWidget(this);
    auto* areaLayout = new QHBoxLayout(area);
    areaLayout->setContentsMargins(10, 10, 10, 10);

    m_pListWidget = new QListWidget(area);
    // Despite the slot's name a single click is enough to pick a model.
    connect(m_pListWidget, &QListWidget::itemClicked, this, &RobotTypeSelect::onItemDoubleClicked);
    // Icon mode wraps the entries into rows, so with the left-to-right flow the grid grows
    // downwards and is scrolled vertically.
    m_pListWidget->setViewMode(QListView::IconMode);
    m_pListWidget->setFocusPolicy(Qt::NoFocus);
    m_pListWidget->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Lays the entries out again on each resize, so the number of models in a row follows the
    // width.
    m_pListWidget->setResizeMode(QListView::Adjust);
    // Icon mode would otherwise let the user drag entries out of their places.
    m_pListWidget->setMovement(QListView::Static);
    m_pListWidget->setAutoScroll(true);
    m_pListWidget->setAutoScrollMargin(6);
    m_pListWidget->setSpacing(10);
    m_pListWidget->setIconSize(QSize(200, 200));
    m_pListWidget->setFlow(QListView::LeftToRight);
    m_pListWidget->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pListWidget->setHorizontalScrollMode(QAbstractItemView::ScrollPerItem);
    // A bar that is always there keeps the width for the rows the same whether or not the models
    // fill more than one screen.
    m_pListWidget->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    // The policy above only hides this bar; the object still exists and holds the horizontal
    // offset that the left and right slots step.
    m_pScrollBar = m_pListWidget->horizontalScrollBar();
    m_pScrollBar->setObjectName(QStringLiteral("RobotTypeSelect-ScrollBar"));
    m_pScrollBar->setSingleStep(212);
    m_pScrollBar->setStyleSheet(scrollBarStyleSheet());
    // A style sheet also applies to child widgets, so appending the scroll bar rules here styles
    // the vertical bar as well.
    m_pListWidget->setStyleSheet(
        QStringLiteral("QListWidget{border:0px; background: transparent; margin:0px,0px,0px,0px;}"
                       "QListView::item:selected {border:5px; border-image: "
                       "url(:/robotSelect/res/images/robotSelect/Item_pressed.png) 25 25 25 25 stretch stretch;color:black; }"
                       "QListView::item:hover {border:5px; border-image: "
                       "url(:/robotSelect/res/images/robotSelect/Item_hover.png) 25 25 25 25 stretch stretch;color:black;}")
        + scrollBarStyleSheet());
    areaLayout->addWidget(m_pListWidget, 1);
    return area;
}

void RobotTypeSelect::onFamilyItemSelected(int p_type)
{
    // clear() deletes the items, so pointers obtained earlier from getListItem are invalid after
    // this. It comes before the check for an empty family, so such a family shows an empty list
    // and not the previous one's models.
    m_pListWidget->clear();
    // A named copy is needed because loadListItem takes a non-const reference.
    QVector<int> types = familyTypes(p_type);
    if (types.isEmpty())
        return;
    loadListItem(types);
}

void RobotTypeSelect::loadListItem(QVector<int>& p_types)
{
    for (int type : p_types) {
        const RobotInfo_t info = getRobotInfo(type);
        // The project type travels as the item type, which getListItem and the click handler read
        // back. The item has no owner until addItem hands it to the list.
        auto* item = new QListWidgetItem(nullptr, type);
        // Uses the record's type and not the loop's: for a type without a record the name asked
        // for is that of type 0, though the item keeps its real type.
        item->setText(mapProjectTypeName(info.type));
        item->setIcon(QIcon(info.image));
        m_pListWidget->addItem(item);
    }
    // New items start unselected, so the current model has to be marked again after each load. If
    // it belongs to another family, nothing is selected.
    setCurrentType(CommonHelper::getInstance()->getProjectType());
}

void RobotTypeSelect::setCurrentType(int p_type)
{
    QListWidgetItem* item = getListItem(p_type);
    if (!item)
        return;
    // Only marks the entry. itemClicked comes from mouse clicks, so the project type is not
    // changed and no signal of this dialog is sent.
    item->setSelected(true);
    // Before the dialog is shown the list has not its final size yet: scrolled then, it would
    // keep an offset that hides the first row. showEvent scrolls instead.
    if (m_pListWidget->isVisible())
        m_pListWidget->scrollToItem(item, QAbstractItemView::EnsureVisible);
}

void RobotTypeSelect::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The list lays its entries out for its new width only after a delay; do it now.
    m_pListWidget->doItemsLayout();
    // Drops any offset left from an earlier showing, so the check below measures from the first
    // row.
    m_pListWidget->scrollToTop();
    const QList<QListWidgetItem*> selected = m_pListWidget->selectedItems();
    if (selected.isEmpty())
        return;
    // The first row stays in view while the current model shows at least half; only a model
    // further down is scrolled to.
    const QRect entry = m_pListWidget->visualItemRect(selected.first());
    // For an entry 250 high, 100 visible pixels give 200 < 250 and the list scrolls, while 125
    // give 250 < 250, which is false, and it stays. An entry wholly out of view has an empty
    // intersection of height 0 and is scrolled to.
    if (entry.intersected(m_pListWidget->viewport()->rect()).height() * 2 < entry.height())
        m_pListWidget->scrollToItem(selected.first(), QAbstractItemView::EnsureVisible);
}

QListWidgetItem* RobotTypeSelect::getListItem(int p_type)
{
    return getListWidgetItem(m_pListWidget, p_type);
}

void RobotTypeSelect::onItemDoubleClicked(QListWidgetItem* item)
{
    // Read first, because a receiver that reloads the list would delete the item.
    const int type = item->type();
    qCDebug(lcUi) << "RobotTypeSelect: model picked" << type;
    close();
    // Stored before the signal goes out, so receivers that ask CommonHelper already see the new
    // type. Since close() ends a QDialog as rejected, the pick is reported by the signal and not
    // by the dialog's result.
    CommonHelper::getInstance()->setProjectType(type);
    emit robotTypeSelected(type);
}

void RobotTypeSelect::onCloseButtonClicked()
{
    // Leaves the project type alone and emits no robotTypeSelected.
    close();
}

void RobotTypeSelect::onRightButtonClicked()
{
    // Moves by one single step; Qt keeps the value within the bar's range, so at the end nothing
    // moves.
    m_pScrollBar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
}

void RobotTypeSelect::onLeftButtonClicked()
{
    m_pScrollBar->triggerAction(QAbstractSlider::SliderSingleStepSub);
}

void RobotTypeSelect::onRobotSpecSelected(int p_RobotType)
{
    // Follows the same order as a click on an entry, for a caller that has a type number and no
    // list item.
    close();
    CommonHelper::getInstance()->setProjectType(p_RobotType);
    emit robotTypeSelected(p_RobotType);
}

QListWidgetItem* getListWidgetItem(QListWidget* list, int p_type)
{
    // Compares item types, so it works for any list whose entries carry their number that way.
    // list must not be null.
    for (int i = 0; i < list->count(); ++i) {
        if (list->item(i)->type() == p_type)
            return list->item(i);
    }
    return nullptr;
}

void setRobotMainType(int p_type)
{
    // Sets the type alone: unlike a pick in the dialog it sends no robotTypeSelected.
    CommonHelper::getInstance()->setProjectType(p_type);
}

QString scrollBarStyleSheet()
{
    // One sheet serves both bars: rules marked horizontal or vertical apply to the matching one,
    // while the handle rule names no direction and colours both.
    return QStringLiteral(
        "QScrollBar:horizontal {border: none;background: rgba(0,0,0,90%); height: 15px;margin: 4px 10px 4px 10px; left:100px;right:100px}"
        "QScrollBar:vertical {border: none;background: rgba(0,0,0,90%); width: 15px;margin: 10px 4px 10px 4px;}"
        "QScrollBar::handle { background: rgb(113,216,217);min-width: 10px; max-width: 15px;} "
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical, QScrollBar::add-page:horizontal, "
        "QScrollBar::sub-page:horizontal {background:rgba(255,255,255,50%);}"
        "QScrollBar::add-line:horizontal { border: none;background: transparent;width: 10px;subcontrol-position: right;subcontrol-origin: margin;}"
        "QScrollBar::sub-line:horizontal {border: none;background: transparent;width: 10px;subcontrol-position: left; subcontrol-origin: margin;}"
        "QScrollBar::add-line:vertical { border: none;background: transparent;height: 10px;subcontrol-position: bottom;subcontrol-origin: margin;}"
        "QScrollBar::sub-line:vertical {border: none;background: transparent;height: 10px;subcontrol-position: top; subcontrol-origin: margin;}");
}
