#pragma once

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>

class QGridLayout;
class QHBoxLayout;
class QLabel;
class QMouseEvent;
class QPushButton;
class QVBoxLayout;

// What BaseDialog and InternalDialog share: the drawn frame (a stretchable background picture, a
// bold title over a thin rule, a small close button, an empty content area) in the middle cell
// of a 3 x 3 grid, and the button row. A row button never closes the dialog by itself.
// Keyboard: Tab reaches the row buttons, which show when they have the focus, and Return or Space
// presses the one focused. The dialog opens with nothing focused unless a subclass says otherwise,
// and is no stop of its own.
class DialogFrame : public QDialog
{
    Q_OBJECT
public:
    // Replaces the whole button row by one button per text; indexes refer to the new row.
    void setButtons(const QStringList& buttons);
    // Makes a button of the current row what Return presses; without it Return presses nothing.
    void setDefaultButton(int p_Index);
    void setButtonsVisible(bool visible);
    // Hides the close button for good.
    void hideCloseBtn();

    // One push button of the button row, in the frame's button style; Tab reaches it.
    static QPushButton* createButton(const QString& text, QWidget* parent);

    // Stretches of the leading, middle and trailing grid cells that give the middle cell about
    // `wanted` of `available` pixels; the side cells never get a negative stretch.
    static std::array<int, 3> centredStretches(int available, int wanted);

signals:
    void buttonClicked(int p_Index);

public slots:
    void onButtonClicked();
    void onCloseButtonClicked();

protected:
    explicit DialogFrame(QWidget* parent);

    // Lays a 3 x 3 grid of equal stretches on host, the frame into its middle cell and the buttons.
    void buildFrame(QWidget* host, const QString& title, const QStringList& buttons, const QString& closeToolTip);
    void cleanButtons();
    void mousePressEvent(QMouseEvent* e) override;
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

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
