/*
 * Builds a checkable button from an icon, a wrapped name and an arrow, and rescales these parts
 * when its size or the names it must fit change. The constructor lays the parts out once;
 * resizeEvent(), setFitNames() and setFitHeight() then end in applyScale(), which takes the sizes
 * from scaleFor() and the text size from fittingPixelSize(). A click on the button or on its arrow
 * runs through setChecked(checked, true), which brings both to one state and emits
 * buttonClicked().
 */
#include "editor/CatalogItem.h"

#include "core/CSS.h"
#include "core/CommonHelper.h"
#include "core/LogCategories.h"
#include "blocks/Specs.h"
#include "widgets/DeferredStyleSheet.h"
#include "widgets/QSizePolicyWidget.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>

// Every constructor and every applyScale() writes to this shared font, so its size is whatever the
// last writer left.
QFont CatalogItem::s_defaultFont;

namespace {

// The button widths between which the parts scale.
const int s_narrow = 95;
const int s_wide = 257;
const QString s_textColor = QStringLiteral("#434343");
// Names never shrink below this size to fit.
const int s_leastFontSize = 8;

} // namespace

CatalogItem::CatalogItem(int id, QString iconPath, QString checkedBackgroundPath, QWidget* parent)
    : QPushButton(parent)
    , m_pArrowButton(new QPushButton())
    , m_pLabel(new QLabel())
    , m_pIconHolder(new QSizePolicyWidget(nullptr, QSizePolicyWidget::Square, 1.0))
    , m_id(id)
    , m_iconPath(std::move(iconPath))
    , m_checkedBackgroundPath(std::move(checkedBackgroundPath))
{
    setCheckable(true);
    setObjectName(QStringLiteral("CatalogItem"));
    // The checked background (one item at a time shows it) is decoded when first needed.
    const QString unchecked = QStringLiteral("QPushButton#CatalogItem{border-image: url(:/images/res/images/none.png);}");
    DeferredStyleSheet::apply(
        this, unchecked,
        QStringLiteral("QPushButton#CatalogItem::checked{border-image: url(%1);}").arg(m_checkedBackgroundPath) + unchecked);
    connect(this, &QPushButton::clicked, this, &CatalogItem::onButtonClicked);

    auto* column = new QVBoxLayout(this);
    column->setSpacing(0);
    column->setContentsMargins(0, 0, 0, 0);
    // Parts made here without a parent get one when they join a layout, and it then owns them.
    // applyScale() counts on the label's parent being this row.
    auto* row = new QWidget();
    auto* separator = new QWidget();
    // applyScale() repeats this split of 20 to 1 as 20 / 21 for the label's height, so the two
    // change together.
    column->addWidget(row, 20);
    column->addWidget(separator, 1);

    auto* rowLayout = new QHBoxLayout(row);
    m_pIconHolder->setMinimumSize(50, 50);
    auto* icon = new QWidget(m_pIconHolder);
    icon->setObjectName(QStringLiteral("l_pIconWidget"));
    icon->setStyleSheet(QStringLiteral("QWidget#l_pIconWidget{border-image: url(%1);}").arg(m_iconPath));
    m_pIconHolder->m_pChild = icon;
    rowLayout->addWidget(m_pIconHolder, 6);

    s_defaultFont = CSS::font();
    s_defaultFont.setPixelSize(18);
    m_pLabel->setFont(s_defaultFont);
    m_pLabel->setAlignment(Qt::AlignCenter);
    m_pLabel->setText(Specs::nameForCategory(m_id));
    m_pLabel->setFixedWidth(80);
    m_pLabel->setWordWrap(true);
    m_pLabel->setStyleSheet(CSS::fontStyleSheet(s_textColor, 18));
    rowLayout->addWidget(m_pLabel, 4);

    m_pArrowButton->setObjectName(QStringLiteral("m_pArrowButton"));
    m_pArrowButton->setStyleSheet(
        QStringLiteral("QPushButton#m_pArrowButton{border-image: "
                       "url(:/block_catalog/res/images/block_catalog/arrow_normal.png);} "
                       "QPushButton#m_pArrowButton::checked{border-image: "
                       "url(:/block_catalog/res/images/block_catalog/arrow_selected.png);} "));
    m_pArrowButton->setCheckable(true);
    m_pArrowButton->setChecked(false);
    m_pArrowButton->setFixedSize(17, 26);
    // setFixedSize() has pinned the least and the greatest width to 17; raising the greatest
    // afterwards lets the layout widen the arrow to 26.
    m_pArrowButton->setMaximumWidth(26);
    connect(m_pArrowButton, &QPushButton::clicked, this, &CatalogItem::onArrowButtonClicked);
    rowLayout->addWidget(m_pArrowButton, 1);
    rowLayout->addStretch(1);

    separator->setMaximumHeight(2);
    separator->setObjectName(QStringLiteral("l_pSeparator"));
    separator->setStyleSheet(QStringLiteral(
        "QWidget#l_pSeparator{border-image: url(:/block_catalog/res/images/block_catalog/item_separater.png);}"));
}

// The braces fill Scale in the order of its fields: swapping its int fields would mix up the sizes
// without a compile error.
CatalogItem::Scale CatalogItem::scaleFor(int width)
{
    return {intervalMap(s_narrow, s_wide, 30, 51, width), intervalMap(s_narrow, s_wide, 40, 81, width),
            intervalMap(s_narrow, s_wide, 12, 19, width),
            QSize(intervalMap(s_narrow, s_wide, 10, 18, width), intervalMap(s_narrow, s_wide, 15, 27, width))};
}

// The click has toggled the button already, so only the arrow still has to follow. On the selected
// button the new state is false, and CatalogSelector::setSelected() checks it again when the
// signal arrives.
void CatalogItem::onButtonClicked(bool checked)
{
    setChecked(checked, true);
}

void CatalogItem::onArrowButtonClicked(bool checked)
{
    setChecked(checked, true);
}

// Setting the state emits no clicked(), so the two slots above do not run again. The one-argument
// setChecked() is QPushButton's own and leaves the arrow alone.
void CatalogItem::setChecked(bool checked, bool emitSignal)
{
    if (m_pArrowButton->isChecked() != checked)
        m_pArrowButton->setChecked(checked);
    QPushButton::setChecked(checked);
    if (emitSignal)
        emit buttonClicked(checked);
}

// The sheet carries the size too, since a font set in a style sheet wins over setFont(). The font
// must be sized in pixels: pixelSize() is -1 for one sized in points.
void CatalogItem::updateFontSize(QFont& font)
{
    m_pLabel->setFont(font);
    m_pLabel->setStyleSheet(CSS::fontStyleSheet(s_textColor, font.pixelSize()));
}

int CatalogItem::fittingPixelSize(const QStringList& names, QFont font, const QSize& area, int largest)
{
    // Every item fits the same names into the same area, and again at every resize: the answer
    // of each case is kept (a few window sizes' worth).
    static QHash<QString, int> known;
    const QString key = QStringLiteral("%1|%2x%3|%4|").arg(font.key()).arg(area.width()).arg(area.height()).arg(largest)
                        + names.join(QLatin1Char('\n'));
    const auto found = known.constFind(key);
    if (found != known.constEnd())
        return *found;
    if (known.size() >= 64)
        known.clear();
    int size = largest;
    // The least size is returned unmeasured. From 12 the loop tries 12, 11, 10 and 9 and ends at 8
    // if none fits; a largest size of 8 or less comes back as it is.
    for (; size > s_leastFontSize; --size) {
        font.setPixelSize(size);
        const QFontMetrics metrics(font);
        bool fits = true;
        for (const QString& name : names) {
            // A word longer than the width sticks out of the wrapped text's rectangle.
            const QRect text =
                metrics.boundingRect(QRect(QPoint(0, 0), area), Qt::AlignCenter | Qt::TextWordWrap, name);
            fits = fits && text.width() <= area.width() && text.height() <= area.height();
        }
        if (fits)
            break;
    }
    known.insert(key, size);
    return size;
}

void CatalogItem::setFitNames(const QStringList& names)
{
    m_fitNames = names;
    applyScale();
}

void CatalogItem::setFitHeight(int height)
{
    // The selector hands the height to every button whenever one is resized; an unchanged height
    // must not cost another scaling.
    if (height == m_fitHeight)
        return;
    m_fitHeight = height;
    applyScale();
}

void CatalogItem::resizeEvent(QResizeEvent* event)
{
    QPushButton::resizeEvent(event);
    applyScale();
    qCDebug(lcEditor) << "catalog item width" << width();
}

void CatalogItem::applyScale()
{
    const Scale scale = scaleFor(width());
    m_pIconHolder->setMinimumSize(scale.icon, scale.icon);
    m_pLabel->setFixedWidth(scale.labelWidth);
    s_defaultFont.setPointSize(scale.fontSize);

    // The label's height is what the row leaves of the button's, less the row's margins.
    const QMargins margins = m_pLabel->parentWidget()->layout()->contentsMargins();
    // A fit height of 0 means that none was given. With buttons 83 and 82 high, both fit their
    // names to 82.
    const int buttonHeight = m_fitHeight > 0 ? std::min(height(), m_fitHeight) : height();
    // A height of 100 gives 2000 / 21 = 95 before the margins are taken off. Multiplying first
    // matters, as 20 / 21 alone is 0 in integers.
    const QSize area(scale.labelWidth, buttonHeight * 20 / 21 - margins.top() - margins.bottom());
    const QStringList names = m_fitNames.isEmpty() ? QStringList{m_pLabel->text()} : m_fitNames;
    // A button not yet laid out, or a very low one, may leave no height for text; the size from
    // scaleFor() is then used unfitted.
    const int size = area.height() > 0 ? fittingPixelSize(names, CSS::font(), area, scale.fontSize) : scale.fontSize;
    QFont font = s_defaultFont;
    font.setPixelSize(size);
    m_pLabel->setFont(font);
    // Setting a sheet, even the same one, styles the label anew.
    const QString sheet = CSS::fontStyleSheet(s_textColor, size);
    if (m_pLabel->styleSheet() != sheet)
        m_pLabel->setStyleSheet(sheet);
    m_pArrowButton->setFixedSize(scale.arrow);
    m_pArrowButton->setMaximumWidth(scale.arrow.height());
}
