#pragma once

#include "widgets/BaseDialog.h"

class QLabel;
class QProgressBar;

// The transfer dialog: a message over a progress bar, without buttons or close button; shown
// modelessly and closed by its owner.
class ProgressDialog : public BaseDialog
{
    Q_OBJECT
public:
    explicit ProgressDialog(QString title, QWidget* parent = nullptr);

    void setContent(QString content);
    // Values are narrowed to 32 bits; transfers report package counts well inside that range.
    void setProgressValue(qint64 value, qint64 maximum);

protected:
    // Escape would close it behind its owner's back.
    void keyPressEvent(QKeyEvent* e) override;

private:
    QLabel* m_pContentLabel = nullptr;
    QProgressBar* m_pProgressBar = nullptr;
};
