#pragma once

#include <QWidget>

class DocContainer;
class Scratch;
class TopView;

// The main content widget: top bar, palette, document tabs.
class MainWidget : public QWidget
{
    Q_OBJECT
public:
    MainWidget(Scratch* scratch, QWidget* parent);

    // The document tabs connect and update the top bar's file and edit actions through it.
    TopView* topView() const { return m_pTopView; }

    DocContainer* m_pDocContainer = nullptr;
    TopView* m_pTopView = nullptr;

private:
    Scratch* m_pScratch;
};
