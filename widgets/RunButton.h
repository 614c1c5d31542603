#pragma once

#include "core/LanguageListener.h"

#include <QWidget>

class QPushButton;
class QStackedWidget;

// The top bar's run/stop button. Page 0 shows the run face, page 1 the stop face; a release
// reports which was showing. The receiver decides and switches the face with setRun.
class RunButton : public QWidget, public LanguageListener
{
    Q_OBJECT
public:
    explicit RunButton(QWidget* parent = nullptr);

    void setRun(bool p_bRun);
    bool isRunFace() const;
    // Why the button is off, shown as the run face's tool tip in place of "Run"; empty: "Run".
    void setOffReason(const QString& p_reason);

    void languageChanged(LanguageChanger* changer) override;

signals:
    void buttonClicked(bool p_bRun);

public slots:
    void onButtonRelease();

private:
    void retranslate();

    QStackedWidget* m_stackedWidget = nullptr;
    QPushButton* m_runButton = nullptr;
    QPushButton* m_stopButton = nullptr;
    QString m_offReason;
};
