#pragma once

#include <QDialog>
#include <QRect>
#include <QString>

class QLabel;
class QLineEdit;
class QMouseEvent;
class QPushButton;

// Asks for the name (SSID) and the password of the robot's Wi-Fi hotspot. It only checks the
// entries and is accepted or rejected; after an accepted exec() the caller reads the two fields
// and stores them. The dialog covers the screen's working area and draws only its panel; a press
// outside the panel rejects it.
class SsidDialog : public QDialog
{
    Q_OBJECT
public:
    // Longest name and password, in UTF-16 code units as typed.
    static constexpr int MaxLength = 50;

    SsidDialog(QString title, QString ssid, QString pwd, QWidget* parent = nullptr);

    void setSsidAndPwd(QString ssid, QString pwd);

    // A rectangle in design units as pixels: each value times its scale factor, cut towards zero.
    static QRect scaled(int x, int y, int w, int h);
    // The panel's place in a dialog that covers an available screen area of the given size.
    static QRect panelGeometry(const QSize& available);

    // Read by the caller after an accepted exec().
    QLineEdit* m_pSsidEdit = nullptr;
    QLineEdit* m_pPwdEdit = nullptr;

public slots:
    void onComfrimBtnClicked();
    void onClose();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    // The warning for the first entry that fails its check; empty when both pass.
    QString entryWarning() const;

    QWidget* m_pPanel = nullptr;
    QLabel* m_pBackgroundLabel = nullptr;
    QLabel* m_pTitleLabel = nullptr;
    QPushButton* m_pOkButton = nullptr;
    QPushButton* m_pCancelButton = nullptr;
    const bool m_bCloseOnPressOutside = true;
};
