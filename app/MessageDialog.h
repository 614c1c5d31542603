#pragma once

#include <QDialog>
#include <QPixmap>

class QLabel;

// A short-lived message over a window that fades out and deletes itself.
class MessageDialog : public QDialog
{
    Q_OBJECT
public:
    MessageDialog(int style, QWidget* parent);

    void setMymessage(QPixmap icon, QString text);
    void showAnimation();
    QString text() const;

    static void information(QString text, QWidget* parent);
    static void warning(QString text, QWidget* parent);

public slots:
    void Destory();

private:
    QLabel* m_pTextLabel = nullptr;
    int m_style;
};
