/*
 * Checks that long save messages fit into a toast. A table row gives a language, a kind of message
 * and a project name; the check builds the message from translated templates, shows it over a
 * ToastWindow and asks wholeTextProblem() for the first thing that cuts it. The language must be
 * set before the message is built, since the templates are translated as they are fetched.
 */
#include "LastingMessages.h"

#include "core/LanguageChanger.h"
#include "widgets/MessageDialog.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QScopeGuard>
#include <QScreen>
#include <QTest>
#include <QTextLayout>
#include <QWidget>

#include <cmath>

namespace QuorinTest {

ToastWindow::ToastWindow()
{
    setGeometry(area());
    MessageDialog::setDefaultParent(this);
}

// Takes the window back as default parent before it is destroyed, so that no later toast is given
// a dangling parent.
ToastWindow::~ToastWindow()
{
    MessageDialog::setDefaultParent(nullptr);
}

QRect ToastWindow::area()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

namespace {

// These texts are both the row names and the keys messageOf() compares with, so a change here must
// be made there too. The last kind has no comparison of its own: it is what messageOf() falls
// through to.
const char* const kKinds[] = {"kept file", "other program's file", "kept folder", "fewer rights",
                              "kept file and folder"};

QString rectText(const QRect& r)
{
    return QStringLiteral("(%1,%2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

QString translated(const char* context, const char* source)
{
    // Looks the text up in the translators installed at this moment and gives back the source text
    // itself when none of them has it.
    return QCoreApplication::translate(context, source);
}

// The name a save keeps a file under beside the project, and one of its own folder.
QString keptFileOf(const QString& project)
{
    QString kept = project;
    // The mark goes before the last dot, so that the extension stays: "a.sb2" becomes
    // "a.kept-qEUVdBO0.sb2".
    return kept.insert(kept.lastIndexOf(QLatin1Char('.')), QStringLiteral(".kept-qEUVdBO0"));
}

const QString kKeptFolder = QStringLiteral(".quorin-save-3f9a0c7d12e4b856-48213-kQ7vXbTz/new");
// The folder of the project, whose path the message names it by.
const QString kProjectFolder = QStringLiteral("/home/student/Documents/Class 5B");

// The message of the kind, and the names in it that must show whole.
QString messageOf(const QString& kind, const QString& project, QStringList* names)
{
    const QString path = kProjectFolder + QLatin1Char('/') + project;
    const QString saved = translated("DocContainer", "文件 %1 保存成功！").arg(path);
    const QString failed = translated("DocContainer", "保存文件 %1 失败：%2");
    const QString keptOld = translated("AtomicFile", "文件在保存时被其他程序修改了。原来的文件保留为 %1。");
    const QString keptOther = translated("AtomicFile", "文件在保存时被其他程序修改了。其他程序的文件保留为 %1。");
    const QString keptStray = translated("AtomicFile", "保存时发现其他程序的文件，已保留为 %1。");
    const QString fewerRights = translated("AtomicFile", "无法完全保留文件原来的所有者、组和访问权限：保存的文件给出的权限更少。");
    const QString kept = keptFileOf(project);
    if (kind == QLatin1String("kept file")) {
        *names = QStringList{kept, path};
        // Giving arg() both texts at once fills %1 and %2 in a single pass, so a percent sign
        // inside the path is not taken for a place marker.
        return failed.arg(path, keptOld.arg(kept));
    }
    if (kind == QLatin1String("other program's file")) {
        *names = QStringList{kept, path};
        return failed.arg(path, keptOther.arg(kept));
    }
    if (kind == QLatin1String("kept folder")) {
        *names = QStringList{path, kKeptFolder};
        return saved + QLatin1Char('\n') + keptStray.arg(kKeptFolder);
    }
    if (kind == QLatin1String("fewer rights")) {
        *names = QStringList{path};
        return saved + QLatin1Char('\n') + fewerRights;
    }
    *names = QStringList{kept, kKeptFolder, path};
    return failed.arg(path, keptOld.arg(kept) + QLatin1Char('\n') + keptStray.arg(kKeptFolder));
}

} // namespace

void addLastingMessageTable()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("project");
    const QList<QPair<const char*, int>> languages{{"zh_CN", LanguageChanger::SChinese},
                                                   {"en", LanguageChanger::English},
                                                   {"zh_TW", LanguageChanger::TChinese}};
    const QList<QPair<const char*, QString>> projects{
        {"spaced name", QStringLiteral("Unit 3 - Robot lights and sounds - final version for class 5B.sb2")},
        {"unbroken name", QStringLiteral("Unit3_Robot_lights_and_sounds_final_version_for_class_5B_of_2026.sb2")}};
    // Three languages, five kinds and two project names make 30 rows, named like "en, kept folder,
    // unbroken name".
    for (const auto& [languageName, language] : languages) {
        for (const char* kind : kKinds) {
            for (const auto& [projectName, project] : projects)
                QTest::addRow("%s, %s, %s", languageName, kind, projectName)
                    << language << QString::fromLatin1(kind) << project;
        }
    }
}

QString shownText(const MessageDialog* toast)
{
    QString text;
    for (const QLabel* part : toast->findChildren<QLabel*>(QStringLiteral("MessageDialog-text")))
        text += part->text();
    // The separators mark where lines were broken for display; without them the text can be
    // compared with the message, and a name broken over two lines is still found.
    return text.remove(QChar(QChar::LineSeparator));
}

// Goes from the outside in: the box within the room, the label's place within the box, the text
// within the label. The first failure is described and ends the check, so the later steps can rely
// on the earlier ones.
QString wholeTextProblem(const MessageDialog* toast, const QRect& room)
{
    const auto* label = toast->findChild<QLabel*>(QStringLiteral("MessageDialog-text"));
    if (!label)
        return QStringLiteral("no text label");
    if (!toast->isVisible())
        return QStringLiteral("the toast does not show");
    const QRect box = toast->boxOnScreen();
    if (!room.contains(box))
        return QStringLiteral("the box %1 reaches out of %2").arg(rectText(box), rectText(room));
    // Mapped to screen coordinates, since the box and the room are given in those.
    const QRect text(label->mapToGlobal(label->contentsRect().topLeft()), label->contentsRect().size());
    if (!box.contains(text))
        return QStringLiteral("the text's place %1 reaches out of the box %2").arg(rectText(text), rectText(box));
    // Shortened text could fit perfectly well, so the sizes below mean something only once the
    // labels are known to show the full message.
    if (shownText(toast) != toast->text())
        return QStringLiteral("shows \"%1\" for \"%2\"").arg(label->text(), toast->text());

    // The label's own measure, and the text laid out apart: every line within the width, all
    // lines within the height.
    const int needed = label->heightForWidth(text.width());
    if (needed > text.height())
        return QStringLiteral("needs %1 in %2: %3").arg(needed).arg(text.height()).arg(label->text());
    QTextOption option(Qt::AlignCenter);
    option.setWrapMode(QTextOption::WordWrap);
    // Lines placed as a label places them: each on a whole pixel, the font's leading (which may
    // be negative) between them.
    const qreal leading = QFontMetricsF(label->font()).leading();
    // Starts one leading below zero, which the first line adds back, so leading counts between
    // lines and not above the first.
    qreal height = -leading;
    QStringList lines;
    // QTextLayout does not start a new line at a newline character, so each paragraph gets its own
    // layout while the height runs on through all of them.
    const QStringList paragraphs = label->text().split(QLatin1Char('\n'));
    for (const QString& paragraph : paragraphs) {
        QTextLayout part(paragraph, label->font());
        part.setTextOption(option);
        part.beginLayout();
        for (QTextLine line = part.createLine(); line.isValid(); line = part.createLine()) {
            line.setLineWidth(text.width());
            // With ascent 12.25, descent 3.5 and leading 0.5, the first line ends at 15.75; the
            // second starts at ceil(16.25) = 17 and ends at 32.75, so two lines need 33 pixels.
            height = std::ceil(height + leading) + line.ascent() + line.descent();
            lines << paragraph.mid(line.textStart(), line.textLength());
            // Word wrap breaks only between words, so a long name without a break place can come
            // out wider than the line it was given.
            if (line.naturalTextWidth() > text.width())
                return QStringLiteral("the line \"%1\" is %2 wide in %3")
                    .arg(lines.last())
                    .arg(line.naturalTextWidth())
                    .arg(text.width());
        }
        part.endLayout();
    }
    if (std::ceil(height) > text.height())
        return QStringLiteral("%1 lines take %2 in %3: %4")
            .arg(lines.size())
            .arg(height)
            .arg(text.height())
            .arg(lines.join(QLatin1Char('|')));
    return QString();
}

void checkLastingMessageShowsWhole()
{
    QFETCH(int, language);
    QFETCH(QString, message);
    QFETCH(QString, project);
    // Has to come before messageOf(), which translates its templates while it runs.
    LanguageChanger::getInstance()->setLanguage(static_cast<LanguageChanger::eLanguage>(language));
    QStringList names;
    const QString text = messageOf(message, project, &names);
    // Tests the message itself before a toast is made: a translation that lost its place marker
    // would leave the name out.
    QVERIFY2(text.contains(names.first()), qPrintable(text));

    ToastWindow window;
    MessageDialog::lastingWarning(text, &window);
    auto* toast = window.findChild<MessageDialog*>();
    QVERIFY(toast);
    // A failing check returns from the function early, so the guard deletes the toast on every way
    // out. It is declared after the window and therefore runs first; the window then no longer has
    // the toast as a child to delete.
    const auto done = qScopeGuard([toast] { delete toast; });
    QVERIFY(toast->isLasting());
    QCOMPARE(toast->text(), text);
    // The window has no parent, so its geometry is in screen coordinates, as the room must be.
    const QString problem = wholeTextProblem(toast, window.geometry());
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    for (const QString& name : qAsConst(names))
        QVERIFY2(shownText(toast).contains(name), qPrintable(name));
}

} // namespace QuorinTest
