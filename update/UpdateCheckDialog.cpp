#include "update/UpdateCheckDialog.h"

#include "core/CSS.h"
#include "core/Log.h"
#include "core/LogCategories.h"
#include "update/CheckUpdate.h"
#include "update/VersionCheck.h"
#include "widgets/GifWidget.h"
#include "widgets/StatusRow.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QMovie>
#include <QUrl>
#include <QVBoxLayout>

namespace {

UpdateCheckDialog* s_instance = nullptr;
// The lines a failure's cause may take in the status row.
constexpr int kCauseLines = 3;

// The text broken into lines of at most p_Width at its spaces, at most p_MaxLines of them: a word
// wider than a line is cut to it, and what does not fit ends the last line with an ellipsis.
QString wrapped(const QString& p_Text, const QFontMetrics& p_Metrics, int p_Width, int p_MaxLines)
{
    QStringList l_Lines{QString()};
    for (const QString& l_Part : p_Text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString l_Word = p_Metrics.elidedText(l_Part, Qt::ElideRight, p_Width);
        QString& l_Line = l_Lines.last();
        const QString l_Longer = l_Line.isEmpty() ? l_Word : l_Line + QLatin1Char(' ') + l_Word;
        if (p_Metrics.horizontalAdvance(l_Longer) <= p_Width) {
            l_Line = l_Longer;
        } else if (l_Lines.size() < p_MaxLines) {
            l_Lines << l_Word;
        } else {
            l_Line = p_Metrics.elidedText(l_Longer, Qt::ElideRight, p_Width);
            break;
        }
    }
    return l_Lines.join(QLatin1Char('\n'));
}

void destroyInstance()
{
    delete s_instance;
    s_instance = nullptr;
}

} // namespace

UpdateCheckDialog* UpdateCheckDialog::getInstance()
{
    if (!s_instance) {
        s_instance = new UpdateCheckDialog();
        qAddPostRoutine(destroyInstance);
    }
    return s_instance;
}

UpdateCheckDialog::UpdateCheckDialog(QWidget* parent)
    : BaseDialog(tr("新版本检测"), QStringList{tr("确定")}, parent)
    , m_pCheckUpdate(new CheckUpdate(this))
{
    setSize(400, 300);

    auto* layout = new QVBoxLayout(m_pContentWidget);
    auto* row = new StatusRow(tr("正在检测新版本"), m_pContentWidget);
    m_pStatusLabel = row->m_pLabel;
    m_pStatusLabel->setObjectName(QStringLiteral("UpdateCheckDialog-status"));
    // A failure's cause may hold the server's own words.
    m_pStatusLabel->setTextFormat(Qt::PlainText);
    m_pGifWidget = row->m_pGifWidget;

    m_pVersionLabel = new QLabel(tr("当前版本: %1").arg(g_scratchVersion), m_pContentWidget);
    m_pVersionLabel->setObjectName(QStringLiteral("UpdateCheckDialog-version"));
    m_pVersionLabel->setAlignment(Qt::AlignCenter);
    QFont versionFont = CSS::font();
    versionFont.setPixelSize(12);
    m_pVersionLabel->setFont(versionFont);

    layout->addWidget(row, 2);
    layout->addWidget(m_pVersionLabel, 1, Qt::AlignCenter);

    connect(m_pCheckUpdate, &CheckUpdate::checkFinished, this, &UpdateCheckDialog::onCheckFinished);
    connect(this, &BaseDialog::buttonClicked, this, &UpdateCheckDialog::onButtonClicked);
    setDefaultButton(0);
}

void UpdateCheckDialog::setButtonRow(const QStringList& p_texts)
{
    setButtons(p_texts);
    // Return confirms: "确定" ends every row.
    setDefaultButton(p_texts.size() - 1);
}

void UpdateCheckDialog::check()
{
    m_pTitleLabel->setText(tr("新版本检测"));
    m_pStatusLabel->setText(tr("正在检测新版本"));
    setButtonRow({tr("确定")});
    m_pVersionLabel->setText(tr("当前版本: %1").arg(g_scratchVersion));

    m_error = false;
    m_needUpdate = false;
    m_fileUrl.clear();

    m_pGifWidget->m_pMovie->start();
    m_pGifWidget->parentWidget()->show();
    m_pGifWidget->show();

    m_pCheckUpdate->gotoCheck();
}

void UpdateCheckDialog::onCheckFinished(bool p_error, bool p_needUpdate, QString p_fileUrl)
{
    m_error = p_error;
    m_needUpdate = p_needUpdate;
    m_fileUrl = p_fileUrl;
    m_pGifWidget->m_pMovie->stop();
    m_pGifWidget->hide();

    if (p_error) {
        const QString reason = m_pCheckUpdate->failureText();
        if (reason.isEmpty()) {
            m_pStatusLabel->setText(tr("检查更新失败."));
        } else {
            // The cause, below the failure, has the whole row, the animation's room too, over a few
            // lines: the server's words can be of any length.
            m_pGifWidget->parentWidget()->hide();
            const QWidget* row = m_pStatusLabel->parentWidget();
            const int room = row->contentsRect().marginsRemoved(row->layout()->contentsMargins()).width();
            // A row never laid out yet has no room to fit to.
            const QString shown = room > 0 ? wrapped(reason, m_pStatusLabel->fontMetrics(), room, kCauseLines) : reason;
            m_pStatusLabel->setText(tr("检查更新失败：\n%1").arg(shown));
        }
        setButtonRow({tr("确定")});
    } else if (p_needUpdate) {
        m_pStatusLabel->setText(tr("检查到新版本，点击确定下载最新版."));
        setButtonRow({tr("取消"), tr("确定")});
    } else {
        m_pStatusLabel->setText(tr("已是最新版本，无须更新."));
        setButtonRow({tr("确定")});
    }
}

void UpdateCheckDialog::onButtonClicked(int p_Index)
{
    // Index 1 exists only in the newer-release row, as its "确定".
    if (p_Index == 1 && m_needUpdate && !m_error) {
        if (!CheckUpdate::isReleaseAddress(m_fileUrl))
            WRITE_LOG(1, QStringLiteral("UpdateCheckDialog: the release address is not an http or https address; not opened"));
        else if (!QDesktopServices::openUrl(QUrl(m_fileUrl, QUrl::StrictMode)))
            WRITE_LOG(1, QStringLiteral("UpdateCheckDialog: the browser did not open %1")
                             .arg(QUrl(m_fileUrl, QUrl::StrictMode).toString(QUrl::FullyEncoded)));
    }
    close();
}

void UpdateCheckDialog::closeEvent(QCloseEvent* event)
{
    m_pCheckUpdate->cannel();
    BaseDialog::closeEvent(event);
}
