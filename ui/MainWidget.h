#pragma once

#include <QWidget>

class DocContainer;
class Scratch;

// The main content widget: top bar, palette, document tabs.
class MainWidget : public QWidget
{
    Q_OBJECT
public:
    MainWidget(Scratch* scratch, QWidget* parent);

    DocContainer* m_pDocContainer;

private:
    Scratch* m_pScratch;
};
