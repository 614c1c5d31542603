/*
 * Brings the editor's window to ask about a file with a 240-character name, and checks that the
 * question box fits the screen and its text fits the box. The table gives twelve rows, three
 * languages by four questions. For a row, the check replaces the container's prompt hooks with one
 * callback that shows the box, measures it and answers Cancel, then compares the text asked with
 * the translated one. The measuring functions return the first problem they meet as text, and an
 * empty string when there is none.
 */
#include "LongNameQuestions.h"

#include "BlockTestSupport.h"
#include "TestSupport.h"

#include "core/CommonHelper.h"
#include "core/LanguageChanger.h"
#include "editor/DocContainer.h"
#include "editor/DocumentView.h"
#include "ui/MainWidget.h"
#include "ui/TopView.h"
#include "widgets/MessageDialog.h"

#include <QAction>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QScopeGuard>
#include <QScreen>
#include <QTabWidget>
#include <QTextLayout>
#include <QUndoCommand>

#include <cmath>
#include <memory>

namespace QuorinTest {

namespace {

QString rectText(const QRect& r)
{
    return QStringLiteral("(%1,%2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// The label's text laid out as the label lays it out: every line within the width, all of them
// within its height.
QString labelProblem(const QLabel* label)
{
    if (label->heightForWidth(label->width()) > label->height())
        return QStringLiteral("the text needs %1 in %2: %3")
            .arg(label->heightForWidth(label->width()))
            .arg(label->height())
            .arg(label->text());
    const QRect place = label->contentsRect();
    // QTextLayout breaks lines at the line separator character, not at a newline. One character
    // replaces another, so positions and the total length stay those of the label's text.
    const QString text = QString(label->text()).replace(QLatin1Char('\n'), QChar(QChar::LineSeparator));
    QTextLayout layout(text, label->font());
    QTextOption option;
    // Word wrap never splits a run that has no break point, so a name that is too long for the
    // label shows up as a line whose natural width exceeds the place.
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    int laidOut = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(place.width());
        laidOut += line.textLength();
        if (line.naturalTextWidth() > place.width())
            return QStringLiteral("the line \"%1\" is %2 wide in %3")
                .arg(text.mid(line.textStart(), line.textLength()))
                .arg(line.naturalTextWidth())
                .arg(place.width());
    }
    layout.endLayout();
    // Each character must belong to a line; a layout that stopped early would otherwise pass on
    // the lines it did make.
    if (laidOut != text.size())
        return QStringLiteral("%1 of %2 characters laid out").arg(laidOut).arg(text.size());
    return QString();
}

const int kTypeT5 = 27;
const QString kEmptyProjectFile = QStringLiteral(":/res/empty_project.sb2");

} // namespace

QString wholeQuestionProblem(const QMessageBox& box, const QRect& area)
{
    if (!box.isVisible())
        return QStringLiteral("the question does not show");
    // The box itself; its frame is the window manager's (Qt places a box at the screen's edge
    // with the frame's far border past it, and window managers move it in).
    const QRect frame = box.geometry();
    if (!area.contains(frame))
        return QStringLiteral("the box %1 reaches out of %2").arg(rectText(frame), rectText(area));
    for (const char* name : {"qt_msgbox_label", "qt_msgbox_informativelabel"}) {
        const auto* label = box.findChild<QLabel*>(QLatin1String(name));
        if (!label || !label->isVisible())
            continue;
        // Both rectangles have to be in screen coordinates to be compared: the box is a window, so
        // its geometry already is, while the label's position is relative to its parent.
        const QRect place(label->mapToGlobal(QPoint(0, 0)), label->size());
        if (!box.geometry().contains(place))
            return QStringLiteral("the text %1 reaches out of the box %2")
                .arg(rectText(place), rectText(box.geometry()));
        const QString problem = labelProblem(label);
        if (!problem.isEmpty())
            return problem;
    }
    return QString();
}

void addLongNameQuestionTable()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("question");
    const QList<QPair<const char*, int>> languages{{"zh_CN", LanguageChanger::SChinese},
                                                   {"en", LanguageChanger::English},
                                                   {"zh_TW", LanguageChanger::TChinese}};
    for (const auto& [languageName, language] : languages) {
        for (const char* question : {"replace", "close", "changed", "unreadable"})
            QTest::addRow("%s, %s", languageName, question) << language << QString::fromLatin1(question);
    }
}

void checkLongNameQuestionShowsWhole()
{
    QFETCH(int, language);
    QFETCH(QString, question);
    LanguageChanger::getInstance()->setLanguage(static_cast<LanguageChanger::eLanguage>(language));
    static const BlockTables tables;
    QTemporaryDir dir;
    const SandboxScope sandbox;
    CommonHelper::getInstance()->setProjectType(kTypeT5);
    g_lastFileDir = dir.path();

    // The phrase has 46 characters, so six rounds give 276; cut to 236 and with the four of ".sb2"
    // added, the name has 240, still within the 255 bytes that common file systems allow.
    QString name;
    while (name.size() < 236)
        name += QStringLiteral("a_very_long_name_for_testing_the_dialog_width_");
    name = name.left(236) + QStringLiteral(".sb2");
    QCOMPARE(name.size(), 240);
    const QString path = dir.filePath(name);
    QVERIFY(writeFile(path, fileContents(kEmptyProjectFile)));

    MainWidget main(nullptr, nullptr);
    MessageDialog::setDefaultParent(&main);
    // Declared after the window, so it runs before the window is destroyed and the default parent
    // never points to a dead widget.
    const auto reset = qScopeGuard([] { MessageDialog::setDefaultParent(nullptr); });
    DocContainer* docs = main.m_pDocContainer;
    QStringList asked;
    QString problem;
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // Shows the box without exec(), so nothing waits for a user, and processes events so that it
    // is laid out before it is measured. Line separators are taken out of the recorded text
    // because the expected texts have none. Cancel is what makes the close and save calls below
    // return false.
    const DocContainer::Prompt ask = [&](QMessageBox& box) {
        box.show();
        QCoreApplication::processEvents();
        asked << QString(box.text()).remove(QChar(QChar::LineSeparator));
        problem += wholeQuestionProblem(box, area);

        box.hide();
        return int(QMessageBox::Cancel);
    };
    // All three hooks share the callback, so a question of the wrong kind is recorded too, and the
    // count of exactly one below catches a second question as well as none.
    docs->m_execReplacePrompt = ask;
    docs->m_execOverwritePrompt = ask;
    docs->m_execClosePrompt = ask;

    QString expected;
    if (question == QLatin1String("replace")) {
        // Stands in for the file dialog and picks the file written above, so Save As meets a name
        // that already exists.
        docs->m_getSaveFileName = [&path](QWidget*, const QString&, const QString&, const QString&) { return path; };
        main.topView()->m_pSaveAsAction->trigger();
        expected = DocContainer::tr("文件 %1 已经存在。").arg(name);
    } else {
        DocumentView* view = docs->openDocument(path);
        QVERIFY(view);
        // A plain QUndoCommand does nothing when redone; it only gives the document an edit that
        // is not saved.
        view->addUndoCommand(new QUndoCommand(QStringLiteral("edit")));
        if (question == QLatin1String("close")) {
            QVERIFY(!docs->closeDocument(docs->m_pTabWidget->indexOf(view)));
            expected = DocContainer::tr("文件 %1 已经修改.").arg(name);
        } else if (question == QLatin1String("changed")) {
            // Written after the document was opened, so the contents on disk no longer match what
            // was loaded.
            QVERIFY(writeFile(path, "another program's project"));
            QVERIFY(!docs->saveDocument(view));
            expected = DocContainer::tr("文件 %1 已被其他程序修改，是否覆盖？").arg(name);
        } else {
            // The object lives to the end of this branch, so it covers the save attempt.
            const RestrictedFile unreadable(path, QFileDevice::Permissions());
            QVERIFY(!docs->saveDocument(view));
            expected = DocContainer::tr("无法读取文件 %1：%2。无法确定它是否已被其他程序修改，是否覆盖？").arg(name);
        }
    }
    QCOMPARE(asked.size(), 1);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    // The unreadable file's question gives the system's reason where %2 stands.
    const QString before = expected.left(expected.indexOf(QStringLiteral("%2")));
    // For texts without %2, indexOf() gives -1 and left(-1) returns the whole string, so this
    // compares the full text; otherwise only the part before the system's reason.
    QVERIFY2(asked.first().startsWith(before), qPrintable(asked.first()));
    QVERIFY2(asked.first().contains(name), qPrintable(asked.first()));
    if (!expected.contains(QStringLiteral("%2")))
        QCOMPARE(asked.first(), expected);
}

} // namespace QuorinTest
