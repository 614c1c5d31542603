/*
 * Fills the frame that BaseDialog has built with an icon, the product name and the version text,
 * stacked in one column. The base constructor must have run first, since the content widget and
 * the grid that setSize changes come from it. Nothing is updated after construction.
 */
#include "widgets/AboutDialog.h"

#include "core/CSS.h"
#include "widgets/QSizePolicyWidget.h"
#include "core/AppVersion.h"

#include <QLabel>
#include <QVBoxLayout>

AboutDialog::AboutDialog(QWidget* parent)
    : BaseDialog(tr("关于"), QStringList{tr("确定")}, parent)
{
    // Hides the row with the button passed to the base, which leaves the frame's close button.
    setButtonsVisible(false);
    setSize(400, 300);

    auto* layout = new QVBoxLayout(m_pContentWidget);

    auto* iconHolder = new QSizePolicyWidget(m_pContentWidget, QSizePolicyWidget::Square, 1.0);
    auto* icon = new QWidget(iconHolder);
    icon->setObjectName(QStringLiteral("AboutDialog-Icon"));
    // The selector names this one object, so the picture does not spread to other widgets.
    icon->setStyleSheet(QStringLiteral("QWidget#AboutDialog-Icon{border-image:url(:/images/res/images/scratch-icon.png);  }"));
    iconHolder->m_pChild = icon;

    auto* nameLabel = new QLabel(QStringLiteral("Quorin Scratch"), m_pContentWidget);
    nameLabel->setAlignment(Qt::AlignCenter);
    nameLabel->setFont(CSS::font());

    auto* versionLabel = new QLabel(tr("版本:") + g_scratchVersion, m_pContentWidget);
    versionLabel->setAlignment(Qt::AlignCenter);
    // A copy, so the 12 pixel size stays with the version line.
    QFont versionFont = CSS::font();
    versionFont.setPixelSize(12);
    versionLabel->setFont(versionFont);

    layout->addWidget(iconHolder, 12);
    layout->addWidget(nameLabel, 1, Qt::AlignCenter);
    layout->addWidget(versionLabel, 1, Qt::AlignCenter);
}
