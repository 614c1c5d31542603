#pragma once

#include "widgets/BaseDialog.h"

class CheckUpdate;
class GifWidget;
class QCloseEvent;
class QLabel;

// The help menu's software update: shows the application's version, checks for a newer release
// while the loading animation plays, tells the result, and opens a newer release's address in
// the browser when the user confirms. One instance serves every opening: check(), then exec().
class UpdateCheckDialog : public BaseDialog
{
    Q_OBJECT
public:
    // Built on first use without a parent; destroyed while the application object still exists.
    static UpdateCheckDialog* getInstance();

    // Back to the checking state, and a new check.
    void check();

public slots:
    void onCheckFinished(bool p_error, bool p_needUpdate, QString p_fileUrl);
    void onButtonClicked(int p_Index);

protected:
    explicit UpdateCheckDialog(QWidget* parent = nullptr);

    void closeEvent(QCloseEvent* event) override;
    void setButtonRow(const QStringList& p_texts);

    QLabel* m_pStatusLabel = nullptr;
    QLabel* m_pVersionLabel = nullptr;
    GifWidget* m_pGifWidget = nullptr;
    CheckUpdate* m_pCheckUpdate = nullptr;
    bool m_error = false;
    bool m_needUpdate = false;
    QString m_fileUrl;
};
