#pragma once

#include <QDialog>
#include <QList>
#include <QStringList>

class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

// The framed dialog over the whole available screen: a faint overlay carries the frame in the
// middle of a 3 x 3 grid. Subclasses fill m_pContentWidget and handle buttonClicked themselves;
// a row button never closes the dialog by itself.
class BaseDialog : public QDialog
{
    Q_OBJECT
public:
    BaseDialog(QString title, QStringList buttons, QWidget* parent = nullptr);

    // Replaces the whole button row by one button per text; indexes refer to the new row.
    void setButtons(const QStringList& buttons);
    // Gives the frame about w x h pixels in the middle of the screen.
    void setSize(int w, int h);
    void setButtonsVisible(bool visible);
    // Hides the close button for good.
    void hideCloseBtn();

signals:
    void buttonClicked(int p_Index);

public slots:
    void onButtonClicked();
    void onCloseButtonClicked();

protected:
    void mousePressEvent(QMouseEvent* e) override;

    void initContentView(const QString& title, const QStringList& buttons);
    void cleanButtons();

    QWidget* m_pInfoBackground = nullptr;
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
