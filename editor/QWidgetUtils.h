#pragma once

#include <QString>

// Static helpers shared by several widgets.
class QWidgetUtils
{
public:
    // Border images of a push button, addressed by its object name: normal, hover and pressed.
    static QString ButtonIconStyleSheet(QString objectName, QString normal, QString hover, QString pressed);
};
