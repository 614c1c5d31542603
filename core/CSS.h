#pragma once

#include <QColor>
#include <QFont>
#include <QObject>
#include <QString>

// The interface font (14 px), the white text colour and the font part of style sheets.
class CSS : public QObject
{
    Q_OBJECT
public:
    explicit CSS(QObject* parent = nullptr);

    static void initialize();
    static QFont font();
    static QColor white();
    static QString fontStyleSheet(QString color, int size);

    // The family that initialize() picks from the installed ones.
    static QString chooseFamily(const QStringList& installed, const QString& fallback);

private:
    QFont m_font;
    QColor m_white;
    QString m_family;
};

extern CSS g_css;
