#pragma once

#include <QDialog>
#include <QPixmap>
#include <QPointer>

class QLabel;

// The short-lived message: a white box with a centred, word-wrapped text over a window. It is
// shown modelessly, fades out over two seconds and deletes itself; a press outside the box
// closes it at once. Reached through information() and warning(); nobody keeps a pointer to it.
class MessageDialog : public QDialog
{
    Q_OBJECT
public:
    // Without a parent the toast is centred over the main window, else over the screen.
    MessageDialog(int style, QWidget* parent);

    void setMymessage(QPixmap icon, QString text);
    // Shows the toast shaped for the desktop (DesktopCompositing) and starts its fade.
    void showAnimation();
    // Without compositing the window is cut to the box, whose surroundings would show black.
    void shapeForDesktop(bool composited);
    QString text() const;
    int style() const { return m_style; }

    // The window a toast without a parent goes over; the main window sets itself here.
    static void setDefaultParent(QWidget* window);

    static void information(QString text, QWidget* parent);
    static void warning(QString text, QWidget* parent);

    static constexpr int FadeMs = 2000;

public slots:
    void Destory();

protected:
    void mousePressEvent(QMouseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_pContainer = nullptr;
    QLabel* m_pBackgroundLabel = nullptr;
    QLabel* m_pIconLabel = nullptr;
    QLabel* m_pTextLabel = nullptr;
    int m_style;
};
