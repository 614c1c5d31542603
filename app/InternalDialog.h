#pragma once

#include <QDialog>
#include <QList>
#include <QRect>
#include <QStringList>

class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

// The same frame as BaseDialog in a window of exactly the requested size, centred on the
// screen, without overlay. Subclasses handle buttonClicked themselves.
class InternalDialog : public QDialog
{
    Q_OBJECT
public:
    InternalDialog(QString title, QStringList buttons, QWidget* parent = nullptr);

    // Replaces the whole button row by one button per text; indexes refer to the new row.
    void setButtons(const QStringList& buttons);
    // Gives the window w x h pixels, centred on the primary screen's available area.
    void setSize(int w, int h);
    void setButtonsVisible(bool visible);
    // Hides the close button for good.
    void hideCloseBtn();

    // The window's place for a size on a screen with the given available size.
    static QRect placement(const QSize& available, int w, int h);

signals:
    void buttonClicked(int p_Index);

public slots:
    void onButtonClicked();
    void onCloseButtonClicked();

protected:
    void mousePressEvent(QMouseEvent* e) override;

    void initContentView(const QString& title, const QStringList& buttons);
    void cleanButtons();

    QGridLayout* m_pGridLayout = nullptr;
    QVBoxLayout* m_pMainLayout = nullptr;
    QLabel* m_bgLabel = nullptr;
    QWidget* m_pContentFrame = nullptr;
    QLabel* m_pTitleLabel = nullptr;
    QPushButton* m_pCloseButton = nullptr;
    QWidget* m_pContentWidget = nullptr;
    QList<QPushButton*> m_buttons;
    QHBoxLayout* m_pButtonsLayout = nullptr;
    QWidget* m_pButtonsWidget = nullptr;
};
