/*
 * Keeps a fixed column of category buttons with one selected, in step with the sections of the
 * palette. m_items and m_sections run parallel to s_itemRows: the same index gives a button and
 * its section in the current palette, or -1. Clicks and wheel turns call setSelected() with
 * emitSignal true and so report the section; onCurrentCatChanged() and onProjectTypeChanged() pass
 * false, so that the palette's own report is not sent back to it. Changed names go through
 * fitNames() and changed heights through fitHeights(), which keep the text of the column in one
 * size.
 */
#include "editor/CatalogSelector.h"

#include "core/CommonHelper.h"
#include "blocks/Specs.h"
#include "editor/BlockPalette.h"
#include "editor/CatalogItem.h"

#include <QFontMetrics>
#include <QLabel>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>

namespace {

struct ItemRow
{
    int id;
    const char* icon;
    const char* checkedBackground;
};

// clang-format off
const ItemRow s_itemRows[] = {
    { 201, ":/block_catalog/res/images/block_catalog/item_motion.png",        ":/block_catalog/res/images/block_catalog/item_bg_blue.png" },
    { 202, ":/block_catalog/res/images/block_catalog/item_acousto-optic.png", ":/block_catalog/res/images/block_catalog/item_bg_purple.png" },
    { 203, ":/block_catalog/res/images/block_catalog/item_sensor.png",        ":/block_catalog/res/images/block_catalog/item_bg_yellow.png" },
    {   6, ":/block_catalog/res/images/block_catalog/item_control.png",       ":/block_catalog/res/images/block_catalog/item_bg_red.png" },
    {   8, ":/block_catalog/res/images/block_catalog/item_math.png",          ":/block_catalog/res/images/block_catalog/item_bg_green.png" },
};
// clang-format on

// Names wider than this make the shared font smaller.
const int s_maxNameWidth = 80;

// The robot families' motion, sound and light, and sensing categories: 201-203, 211-213, 221-223.
bool isRobotCategory(int id)
{
    return id > 200 && id < 300;
}

} // namespace

CatalogSelector::CatalogSelector(QWidget* parent)
    : QWidget(parent)
{
    Initialize();
}

void CatalogSelector::Initialize()
{
    m_pBackground = new QWidget(this);
    m_pBackground->setObjectName(QStringLiteral("CatalogSelector-m_pBackground"));
    m_pBackground->setStyleSheet(QStringLiteral("QWidget#CatalogSelector-m_pBackground{border-image: "
                                                "url(:/block_catalog/res/images/block_catalog/bg.png);}"));

    auto* layout = new QVBoxLayout(m_pBackground);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch(1);
    for (const ItemRow& row : s_itemRows) {
        auto* item = new CatalogItem(row.id, QString::fromUtf8(row.icon), QString::fromUtf8(row.checkedBackground), this);
        item->setMaximumHeight(100);
        layout->addWidget(item, 1);
        connect(item, &CatalogItem::buttonClicked, this, &CatalogSelector::onButtonClicked);
        item->installEventFilter(this);
        m_items.append(item);
    }
    layout->addStretch(3);
    fitNames();

    // Has to run after the buttons exist and before the first selection: it fills m_sections, in
    // which itemOfSection() looks.
    showSectionsOf(CommonHelper::getInstance()->getProjectType());
    connect(CommonHelper::getInstance(), &CommonHelper::projectTypeChanged, this,
            &CatalogSelector::onProjectTypeChanged);

    if (CatalogItem* first = itemOfSection(0))
        setSelected(first, true);
    m_pBackground->setGeometry(0, 0, width(), height());
}

// The first palette entry that matches wins. For a palette of 6 and 8 the result is -1, -1, -1, 0,
// 1: rows 201 to 203 find no robot category, and the other two match by their own id.
QVector<int> CatalogSelector::sectionsOf(const QVector<int>& paletteCategories)
{
    QVector<int> sections;
    for (const ItemRow& row : s_itemRows) {
        int section = -1;
        for (int i = 0; i < paletteCategories.size() && section < 0; ++i) {
            const int id = paletteCategories.at(i);
            if (id == row.id || (isRobotCategory(id) && isRobotCategory(row.id) && id % 10 == row.id % 10))
                section = i;
        }
        sections.append(section);
    }
    return sections;
}

void CatalogSelector::onProjectTypeChanged(int p_type)
{
    // The selection keeps its section where the new palette has it. The palette reports its
    // own section after reloading too, before or after this, whichever connection runs first.
    const int current = std::max(sectionOf(m_pSelectedItem), 0);
    showSectionsOf(p_type);
    CatalogItem* item = itemOfSection(current);
    if (!item)
        item = itemOfSection(0);
    if (item)
        setSelected(item, false);
}

void CatalogSelector::showSectionsOf(int projectType)
{
    m_sections = sectionsOf(BlockPalette::categoriesOf(projectType));
    // Only a button hidden before is shown again: showing one that never was would polish it
    // ahead of its window.
    for (int i = 0; i < m_items.size(); ++i) {
        CatalogItem* item = m_items.at(i);
        if (m_sections.at(i) < 0)
            item->setHidden(true);
        else if (item->isHidden() && item->testAttribute(Qt::WA_WState_ExplicitShowHide))
            item->setHidden(false);
    }
    fitHeights();
}

int CatalogSelector::sectionOf(CatalogItem* item) const
{
    const int index = m_items.indexOf(item);
    return index < 0 ? -1 : m_sections.value(index, -1);
}

CatalogItem* CatalogSelector::itemOfSection(int section) const
{
    // The test for a negative section is needed: -1 marks the hidden buttons in m_sections, and
    // indexOf(-1) would return the first of them.
    const int index = section < 0 ? -1 : m_sections.indexOf(section);
    return index < 0 ? nullptr : m_items.at(index);
}

// The item must not be null. Its arrow is set separately because the setChecked() used here is
// QPushButton's, which does not touch it.
void CatalogSelector::setSelected(CatalogItem* item, bool emitSignal)
{
    if (item == m_pSelectedItem) {
        // A click on the selected button has just unchecked it; this checks it again, without a
        // signal.
        if (!item->m_pArrowButton->isChecked())
            item->m_pArrowButton->setChecked(true);
        item->setChecked(true);
        return;
    }
    if (m_pSelectedItem) {
        if (m_pSelectedItem->m_pArrowButton->isChecked())
            m_pSelectedItem->m_pArrowButton->setChecked(false);
        m_pSelectedItem->setChecked(false);
    }
    // Stored before the signal goes out: a slot that reports the same section back then ends in
    // the branch above.
    m_pSelectedItem = item;
    if (!item->m_pArrowButton->isChecked())
        item->m_pArrowButton->setChecked(true);
    item->setChecked(true);
    if (emitSignal)
        emit selectedItemChanged(sectionOf(item));
}

void CatalogSelector::onButtonClicked(bool)
{
    // The button is known by sender() alone, so this slot works only when reached through a
    // button's signal.
    if (auto* item = qobject_cast<CatalogItem*>(sender()))
        setSelected(item, true);
}

void CatalogSelector::onCurrentCatChanged(int p_Index)
{
    if (CatalogItem* item = itemOfSection(p_Index))
        setSelected(item, false);
}

void CatalogSelector::wheelEvent(QWheelEvent* e)
{
    QList<CatalogItem*> shown;
    for (int i = 0; i < m_items.size(); ++i) {
        if (m_sections.at(i) >= 0)
            shown.append(m_items.at(i));
    }
    if (shown.isEmpty())
        return;
    const int current = shown.indexOf(m_pSelectedItem);
    const int last = shown.size() - 1;
    const int step = e->angleDelta().y() <= 0 ? 1 : -1;
    // One step per event, however far the wheel turned. At either end the clamp gives the selected
    // button again and no signal goes out; a selection that is not shown has index -1 and leads to
    // the first button.
    setSelected(shown.at(clamp(current + step, 0, last)), true);
}

void CatalogSelector::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_pBackground->setGeometry(0, 0, width(), height());
}

bool CatalogSelector::eventFilter(QObject* watched, QEvent* event)
{
    // The filter runs before the button's own resizeEvent(), but height() is the new one already,
    // so the button then scales itself with the fit height set here.
    if (event->type() == QEvent::Resize && m_items.contains(qobject_cast<CatalogItem*>(watched)))
        fitHeights();
    return QWidget::eventFilter(watched, event);
}

void CatalogSelector::fitHeights()
{
    // 0 stands for no height found yet. If no button is shown, 0 reaches setFitHeight() and each
    // button fits its own height. Hidden buttons are left out, as the layout no longer sizes them.
    int least = 0;
    for (int i = 0; i < m_items.size(); ++i) {
        if (m_sections.value(i, -1) >= 0)
            least = least > 0 ? std::min(least, m_items.at(i)->height()) : m_items.at(i)->height();
    }
    for (CatalogItem* item : qAsConst(m_items))
        item->setFitHeight(least);
}

void CatalogSelector::languageChanged(LanguageChanger*)
{
    // The labels change first, because fitNames() reads the names back from them.
    for (CatalogItem* item : qAsConst(m_items))
        item->m_pLabel->setText(Specs::nameForCategory(item->id()));
    fitNames();
}

void CatalogSelector::fitNames()
{
    QStringList names;
    getCatalogNames(names);
    for (CatalogItem* item : qAsConst(m_items))
        item->setFitNames(names);
}

void CatalogSelector::updateFontSize()
{
    QFont& font = CatalogItem::s_defaultFont;
    // CatalogItem::applyScale() leaves the shared font sized in points, with a pixelSize() of -1;
    // the loop below needs a pixel size to count down from.
    font.setPixelSize(intervalMap(95, 257, 14, 19, m_items.first()->width()));
    QStringList names;
    getCatalogNames(names);
    // Stops at 9 pixels even if a name is still too wide. If the widest name took 86 pixels at
    // size 15 and 80 at 14, the result would be 14, as 80 is not above the limit.
    while (font.pixelSize() > 9 && getTextMaxWidth(font, names) > s_maxNameWidth)
        font.setPixelSize(font.pixelSize() - 1);
    for (CatalogItem* item : qAsConst(m_items))
        item->updateFontSize(font);
}

void CatalogSelector::getCatalogNames(QStringList& names)
{
    names.clear();
    for (CatalogItem* item : qAsConst(m_items))
        names.append(item->m_pLabel->text());
}

// Measures each name on a single line, unlike CatalogItem::fittingPixelSize(), which wraps it. An
// empty list gives 0.
int CatalogSelector::getTextMaxWidth(QFont& font, QStringList& texts)
{
    const QFontMetrics metrics(font);
    int widest = 0;
    for (const QString& text : qAsConst(texts))
        widest = std::max(widest, metrics.horizontalAdvance(text));
    return widest;
}
