// Another program's window, for the tests that click beside a toast: one button filling a window
// that stays above the others, placed where the arguments say (x y width height). Each click on
// the button writes the line "clicked" to the standard output.
#include <QApplication>
#include <QPushButton>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 5)
        return 2;
    QPushButton button(QStringLiteral("another program"));
    button.setWindowFlags(Qt::Window | Qt::WindowStaysOnTopHint);
    button.setGeometry(arguments.at(1).toInt(), arguments.at(2).toInt(), arguments.at(3).toInt(),
                       arguments.at(4).toInt());
    QObject::connect(&button, &QPushButton::clicked, [] {
        std::fputs("clicked\n", stdout);
        std::fflush(stdout);
    });
    button.show();
    return application.exec();
}
