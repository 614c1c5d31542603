/*
 * Stacks a wrapped, centred message above a short progress bar inside BaseDialog's content widget.
 * The owner drives it through the two setters, which touch the widgets alone: reaching the maximum
 * does not close the dialog.
 */
#include "widgets/ProgressDialog.h"

#include "core/CSS.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

ProgressDialog::ProgressDialog(QString title, QWidget* parent)
    : BaseDialog(title, QStringList(), parent)
{
    setSize(500, 200);

    auto* layout = new QVBoxLayout(m_pContentWidget);
    auto* row = new QHBoxLayout();
    m_pContentLabel = new QLabel(tr("更新进度..."), m_pContentWidget);
    m_pContentLabel->setWordWrap(true);
    m_pContentLabel->setAlignment(Qt::AlignCenter);
    m_pContentLabel->setFont(CSS::font());
    row->addWidget(m_pContentLabel, 2);

    m_pProgressBar = new QProgressBar(m_pContentWidget);
    m_pProgressBar->setAlignment(Qt::AlignCenter);
    // Taken once from the dialog's width at this point; a later resize of the dialog leaves the
    // bar as it is.
    m_pProgressBar->setFixedSize(width() / 6, 30);
    QFont barFont = CSS::font();
    barFont.setPixelSize(12);
    m_pProgressBar->setFont(barFont);

    layout->addLayout(row, 2);
    layout->addWidget(m_pProgressBar, 2, Qt::AlignHCenter);

    hideCloseBtn();
}

void ProgressDialog::setContent(QString content)
{
    m_pContentLabel->setText(content);
}

void ProgressDialog::setProgressValue(qint64 value, qint64 maximum)
{
    m_pProgressBar->show();
    // The maximum goes in first because QProgressBar ignores a value outside its range: with the
    // range still ending at 100, a value of 150 out of 200 would be dropped.
    m_pProgressBar->setMaximum(static_cast<int>(maximum));
    m_pProgressBar->setValue(static_cast<int>(value));
}

void ProgressDialog::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape) {
        e->accept();
        return;
    }
    BaseDialog::keyPressEvent(e);
}
