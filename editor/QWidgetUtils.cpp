#include "editor/QWidgetUtils.h"

QString QWidgetUtils::ButtonIconStyleSheet(QString objectName, QString normal, QString hover, QString pressed)
{
    return QStringLiteral("QPushButton#%4{border-image: url(%1);} QPushButton#%4:hover{border-image: url(%2);} "
                          "QPushButton#%4:pressed{border-image: url(%3);}")
        .arg(normal, hover, pressed, objectName);
}
