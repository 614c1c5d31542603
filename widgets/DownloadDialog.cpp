/*
 * Asks for a file name and passes an accepted one on through downloadFile. The length is held down
 * on each change of the field, in onTextChanged, whereas checkName runs only when button 0 is
 * clicked, so an empty name or one with a slash can stand in the field until then. proposeName
 * goes through the same textChanged path, with its text cut first.
 */
#include "widgets/DownloadDialog.h"

#include "core/CSS.h"
#include "widgets/MessageDialog.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QTextBoundaryFinder>

DownloadDialog::DownloadDialog(QWidget* parent)
    : BaseDialog(tr("输入下载名称"), QStringList{tr("下载"), tr("取消")}, parent)
{
    setButtonsVisible(true);
    setSize(400, 300);

    auto* layout = new QHBoxLayout(m_pContentWidget);
    m_pNameEdit = new QLineEdit(m_pContentWidget);
    m_pNameEdit->setEnabled(true);
    m_pNameEdit->setFont(CSS::font());
    // The text keeps off the rounded border, and the longest allowed name (of the widest
    // characters, Chinese ones) shows whole. The picture is drawn at the field's usual size.
    m_pNameEdit->setStyleSheet(
        QStringLiteral("QLineEdit{border-image: url(:/save_dialog/res/images/save_dialog/save_edit.png); padding: 0px %1px;}")
            .arg(FieldPadding));
    // At 16 pixels a character this gives 20 * 16 + 2 * 10 + 4 = 344, wider than the usual 320; at
    // 14 it gives 304 and 320 stands.
    const int longest = m_pNameEdit->fontMetrics().horizontalAdvance(QString(MaxNameLength, QChar(0x6C49)));
    m_pNameEdit->setFixedSize(qMax(FieldSize.width(), longest + 2 * FieldPadding + 4), FieldSize.height());
    m_pNameEdit->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_pNameEdit->raise();
    layout->addStretch(1);
    layout->addWidget(m_pNameEdit, 6);
    layout->addStretch(1);

    connect(m_pNameEdit, &QLineEdit::textChanged, this, &DownloadDialog::onTextChanged);
    connect(this, &BaseDialog::buttonClicked, this, &DownloadDialog::onButtonClicked);
    // Return downloads, as "下载" does.
    setDefaultButton(0);
}

void DownloadDialog::showEvent(QShowEvent* e)
{
    BaseDialog::showEvent(e);
    // The proposed name, filled in before the dialog is shown, is typed over at once.
    m_pNameEdit->setFocus(Qt::OtherFocusReason);
    m_pNameEdit->selectAll();
}

DownloadDialog::NameProblem DownloadDialog::checkName(const QString& name)
{
    if (name.isEmpty())
        return NameProblem::Empty;
    // Counted in UTF-16 units, so ten characters outside the basic plane fill the limit. Tested
    // before the characters: a long name with a slash is reported as TooLong.
    if (name.size() > MaxNameLength)
        return NameProblem::TooLong;
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.contains(QLatin1String("..")))
        return NameProblem::BadCharacter;
    for (const QChar c : name) {
        if (c.category() == QChar::Other_Control)
            return NameProblem::BadCharacter;
    }
    return NameProblem::None;
}

QString DownloadDialog::cutToLimit(const QString& name)
{
    if (name.size() <= MaxNameLength)
        return name;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, name);
    int cut = 0;
    // The finder returns -1 past the end. With 19 letters and then a surrogate pair the boundaries
    // run 19, 21, so the cut stays at 19. The text is longer than the limit here, so at(next)
    // stays in range.
    for (int next = finder.toNextBoundary(); next > 0 && next <= MaxNameLength; next = finder.toNextBoundary()) {
        // Qt's finder parts a surrogate pair near the letters of some scripts: that is no boundary.
        if (name.at(next - 1).isHighSurrogate() && name.at(next).isLowSurrogate())
            continue;
        cut = next;
    }
    return name.left(cut);
}

void DownloadDialog::proposeName(const QString& name)
{
    // The textChanged this sets off also makes the proposal the text that onTextChanged falls back
    // to.
    m_pNameEdit->setText(cutToLimit(name));
}

QString DownloadDialog::problemText(NameProblem problem) const
{
    switch (problem) {
    case NameProblem::Empty: return tr("文件名不能为空，请重新输入!");
    case NameProblem::TooLong: return tr("文件名长度不能超过20，请重新输入!");
    case NameProblem::BadCharacter: return tr("文件名不能包含“/”、“\\”、“..”或控制字符，请重新输入!");
    case NameProblem::None: break;
    }
    return QString();
}

void DownloadDialog::onTextChanged(QString text)
{
    if (text.size() <= MaxNameLength) {
        m_lastValidName = text;
        return;
    }
    MessageDialog::warning(problemText(NameProblem::TooLong), this);
    // Calls this slot again with a text within the limit, which takes the branch above, so it ends
    // there. An overlong paste is undone whole, not trimmed.
    m_pNameEdit->setText(m_lastValidName);
}

void DownloadDialog::onButtonClicked(int p_Index)
{
    if (p_Index != 0) {
        close();
        return;
    }
    const QString name = m_pNameEdit->text();
    const NameProblem problem = checkName(name);
    // A refused name leaves the dialog open with the text still there to correct.
    if (problem != NameProblem::None) {
        MessageDialog::warning(problemText(problem), this);
        return;
    }
    emit downloadFile(name);
    close();
}
