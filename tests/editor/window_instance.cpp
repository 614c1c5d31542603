// A second window of the program in a process of its own, with its own sandbox folder, for tests
// of two instances working on one file. It reads one command per line on its standard input and
// answers each with one line on its standard output:
//   open PATH       the open command with PATH chosen in its dialog    -> "tabs=N current=PATH"
//   place X Y       a stack beside the main script placed at X,Y       -> "modified=1"
//   save ANSWER     the save command; a question is answered with the button of that text
//                                           -> "question=TEXT saved=0|1 modified=0|1"
//   quit            ends the process
#include "BlockTestSupport.h"
#include "CanvasFixture.h"
#include "DialogPresser.h"
#include "TestSupport.h"

#include "core/CommonHelper.h"
#include "editor/DocContainer.h"
#include "editor/DocumentView.h"
#include "editor/ScriptsPane.h"
#include "blocks/Block.h"
#include "ui/MainWidget.h"
#include "ui/TopView.h"
#include "widgets/MessageDialog.h"

#include <QAbstractButton>
#include <QAction>
#include <QMessageBox>
#include <QTabWidget>
#include <QTextStream>
#include <QUndoCommand>

#include <cstdio>

namespace {

QString flag(bool p_Value)
{
    return p_Value ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

int main(int argc, char** argv)
{
    QuorinTest::prepareEnvironment();
    QApplication app(argc, argv);
    QuorinTest::initApplication();
    QuorinTest::BlockTables tables;
    CommonHelper::getInstance()->setProjectType(27);
    MainWidget window(nullptr, nullptr);
    MessageDialog::setDefaultParent(&window);
    DocContainer* docs = window.m_pDocContainer;

    QString chosen;
    docs->m_getOpenFileName = [&chosen](QWidget*, const QString&, const QString&, const QString&) { return chosen; };

    QTextStream in(stdin);
    QTextStream out(stdout);
    out.setCodec("UTF-8");
    in.setCodec("UTF-8");
    for (QString line = in.readLine(); !line.isNull(); line = in.readLine()) {
        const QString command = line.section(QLatin1Char(' '), 0, 0);
        const QString rest = line.section(QLatin1Char(' '), 1);
        QCoreApplication::sendPostedEvents();
        DocumentView* view = docs->currentDocument();
        if (command == QLatin1String("open")) {
            chosen = rest;
            window.topView()->m_pOpenAction->trigger();
            QCoreApplication::sendPostedEvents();
            out << "tabs=" << docs->m_pTabWidget->count() << " current=" << docs->currentDocument()->m_path << '\n';
        } else if (command == QLatin1String("place")) {
            Block* stack = QuorinTest::freeStack(*view->m_pScriptPane);
            if (!stack) {
                stack = QuorinTest::blockFromRow(QStringLiteral("t5_resetTime:"));
                view->m_pScriptPane->addChild(stack);
            }
            stack->setPos(rest.section(QLatin1Char(' '), 0, 0).toDouble(),
                          rest.section(QLatin1Char(' '), 1, 1).toDouble());
            view->addUndoCommand(new QUndoCommand(QStringLiteral("place")));
            out << "modified=" << flag(view->IsModified()) << '\n';
        } else if (command == QLatin1String("save")) {
            QString question;
            DialogPresser presser([&](QWidget* modal) {
                auto* box = qobject_cast<QMessageBox*>(modal);
                if (!box)
                    return false;
                question = box->text();
                for (QAbstractButton* button : box->buttons()) {
                    if (button->text() == rest) {
                        button->click();
                        return true;
                    }
                }
                return false;
            });
            const QByteArray before = QuorinTest::fileContents(view->m_path);
            window.topView()->m_pSaveAction->trigger();
            const bool saved = QuorinTest::fileContents(view->m_path) != before;
            out << "question=" << question << " saved=" << flag(saved) << " modified=" << flag(view->IsModified())
                << '\n';
        } else if (command == QLatin1String("quit")) {
            break;
        } else {
            out << "unknown command " << command << '\n';
        }
        out.flush();
    }
    return 0;
}
