#include "editor/CatalogSelector.h"

#include "core/CommonHelper.h"
#include "blocks/Specs.h"
#include "editor/CatalogItem.h"

#include <QFontMetrics>
#include <QLabel>
#include <QVBoxLayout>
#include <QWheelEvent>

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
        m_items.append(item);
    }
    layout->addStretch(3);
    fitNames();

    setSelected(m_items.first(), true);
    m_pBackground->setGeometry(0, 0, width(), height());
}

void CatalogSelector::setSelected(CatalogItem* item, bool emitSignal)
{
    if (item == m_pSelectedItem) {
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
    m_pSelectedItem = item;
    if (!item->m_pArrowButton->isChecked())
        item->m_pArrowButton->setChecked(true);
    item->setChecked(true);
    if (emitSignal)
        emit selectedItemChanged(m_items.indexOf(item));
}

void CatalogSelector::onButtonClicked(bool)
{
    if (auto* item = qobject_cast<CatalogItem*>(sender()))
        setSelected(item, true);
}

void CatalogSelector::onCurrentCatChanged(int p_Index)
{
    if (p_Index < 0 || p_Index >= m_items.size())
        return;
    setSelected(m_items.at(p_Index), false);
}

void CatalogSelector::wheelEvent(QWheelEvent* e)
{
    const int current = m_items.indexOf(m_pSelectedItem);
    const int last = m_items.size() - 1;
    const int step = e->angleDelta().y() <= 0 ? 1 : -1;
    setSelected(m_items.at(clamp(current + step, 0, last)), true);
}

void CatalogSelector::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_pBackground->setGeometry(0, 0, width(), height());
}

void CatalogSelector::languageChanged(LanguageChanger*)
{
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
    font.setPixelSize(intervalMap(95, 257, 14, 19, m_items.first()->width()));
    QStringList names;
    getCatalogNames(names);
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

int CatalogSelector::getTextMaxWidth(QFont& font, QStringList& texts)
{
    const QFontMetrics metrics(font);
    int widest = 0;
    for (const QString& text : qAsConst(texts))
        widest = std::max(widest, metrics.horizontalAdvance(text));
    return widest;
}
