/*
 * Builds a stack of two pages, each holding one button drawn from four pictures, and starts on the
 * run face. A release of either button ends in onButtonRelease, which emits the face showing at
 * that moment but does not change it; the page changes later only through setRun. The run face's
 * tool tip depends on both the language and the stored reason, so both changes go through
 * retranslate.
 */
#include "widgets/RunButton.h"

#include "widgets/DeferredStyleSheet.h"

#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// Four rules, one per line: normal, hover, pressed, disabled. The button starts with the normal
// and disabled ones (its state at rest); the others' pictures are decoded when first drawn.
void setFaceStyle(QPushButton* button, const QString& normal, const QString& hover, const QString& pressed,
                  const QString& disabled)
{
    // The rules select the button by its object name, so the name must be set before this is
    // called.
    const QString name = button->objectName();
    const QString rule = QStringLiteral("QPushButton#%1%2{border-image: url(:/topview/res/images/topview/%3);}\n");
    const QString resting = rule.arg(name, QString(), normal) + rule.arg(name, QStringLiteral(":disabled"), disabled);
    // Hover and pressed match together while the mouse holds the button down, and of equally
    // specific rules the later one wins, so pressed has to follow hover.
    DeferredStyleSheet::apply(button, resting,
                              rule.arg(name, QString(), normal) + rule.arg(name, QStringLiteral(":hover"), hover)
                                  + rule.arg(name, QStringLiteral(":pressed"), pressed)
                                  + rule.arg(name, QStringLiteral(":disabled"), disabled));
}

// Pictures are given in the order normal, hover, pressed, disabled, and all four must be there.
// The page goes to the end of the stack, so the order of the calls decides its index.
QPushButton* addFace(QStackedWidget* stack, const QString& pageName, const QString& layoutName,
                     const QString& buttonName, const QStringList& pictures)
{
    auto* page = new QWidget(stack);
    page->setObjectName(pageName);
    auto* layout = new QVBoxLayout(page);
    layout->setObjectName(layoutName);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* button = new QPushButton(page);
    button->setObjectName(buttonName);
    QSizePolicy policy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    policy.setHorizontalStretch(0);
    policy.setVerticalStretch(0);
    button->setSizePolicy(policy);
    setFaceStyle(button, pictures.at(0), pictures.at(1), pictures.at(2), pictures.at(3));
    layout->addWidget(button);
    stack->addWidget(page);
    return button;
}

} // namespace

RunButton::RunButton(QWidget* parent)
    : QWidget(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("RunButton"));
    resize(144, 124);

    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setContentsMargins(0, 0, 0, 0);
    m_stackedWidget = new QStackedWidget(this);
    m_stackedWidget->setObjectName(QStringLiteral("m_stackedWidget"));
    layout->addWidget(m_stackedWidget);

    // Added first to become page 0; setRun and isRunFace rely on run being 0 and stop being 1.
    m_runButton = addFace(m_stackedWidget, QStringLiteral("page"), QStringLiteral("verticalLayout_2"),
                          QStringLiteral("m_runButton"),
                          {QStringLiteral("run_normal.png"), QStringLiteral("run_hover.png"),
                           QStringLiteral("run_pressed.png"), QStringLiteral("run_disable.png")});
    m_stopButton = addFace(m_stackedWidget, QStringLiteral("page_2"), QStringLiteral("verticalLayout_3"),
                           QStringLiteral("m_stopButton"),
                           {QStringLiteral("stop_normal.png"), QStringLiteral("stop_hover.png"),
                            QStringLiteral("stop_pressed.png"), QStringLiteral("stop_disabled.png")});
    m_stackedWidget->setCurrentIndex(0);
    retranslate();

    // Both buttons share one slot, which tells them apart by the current page and not by the
    // sender.
    connect(m_runButton, &QPushButton::released, this, &RunButton::onButtonRelease);
    connect(m_stopButton, &QPushButton::released, this, &RunButton::onButtonRelease);
}

void RunButton::setRun(bool p_bRun)
{
    // Does not emit buttonClicked, so a receiver may call it while handling that signal without
    // setting off another.
    m_stackedWidget->setCurrentIndex(p_bRun ? 0 : 1);
}

bool RunButton::isRunFace() const
{
    return m_stackedWidget->currentIndex() == 0;
}

void RunButton::setOffReason(const QString& p_reason)
{
    // Only the tool tip follows from the reason; the button's enabled state is not touched here.
    m_offReason = p_reason;
    retranslate();
}

void RunButton::onButtonRelease()
{
    emit buttonClicked(isRunFace());
}

void RunButton::languageChanged(LanguageChanger*)
{
    retranslate();
}

void RunButton::retranslate()
{
    // The reason comes translated from the owner, which sets it again on a language change.
    m_runButton->setToolTip(m_offReason.isEmpty() ? tr("运行") : m_offReason);
    // The stop face keeps its own tip whatever the reason is.
    m_stopButton->setToolTip(tr("停止"));
}
