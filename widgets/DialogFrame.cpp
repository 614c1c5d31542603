/*
 * Builds the frame shared by the dialogs and runs its button row, close button and keyboard
 * handling. buildFrame must come before the other members are used, because it creates the widgets
 * they work on. Row buttons are kept in m_buttons in the order of their texts, and that position
 * is the index that buttonClicked reports. A click goes from the button through onButtonClicked to
 * the signal; Return on a focused button is caught by the event filter and turned into the same
 * click.
 */
#include "widgets/DialogFrame.h"

#include "core/CSS.h"
#include "core/LogCategories.h"
#include "widgets/PanelShape.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The slices and the border width are both 100 pixels, so the corners of the picture keep their
// size while its edges and middle stretch.
const char* const kBackgroundStyle =
    "QLabel#m_bgLabel{ border-width: 100px; border-image: url(:/base_dialog/res/images/base_dialog/backround.png) "
    "100 100 100 100 stretch stretch;}";
const char* const kTitleStyle = "color:rgb(37,37,40);font:bold;font-size:14px;";
const char* const kRuleStyle = "QWidget#BaseDialog-line{border-image: url(:/base_dialog/res/images/base_dialog/line.png);}";
const char* const kCloseIcon = ":/connector_dialog/res/images/connector_dialog/close_icon.png";
const char* const kCloseStyle =
    " QPushButton{border-image: url(:/images/res/images/none.png) ; }"
    " QPushButton:hover{border-image: url(:/connector_dialog/res/images/connector_dialog/close_hover.png);}"
    " QPushButton:pressed{border-image: url(:/connector_dialog/res/images/connector_dialog/close_pressed.png);}";
const char* const kButtonStyle =
    "QPushButton{color:rgb(37,37,40);font-size:14px;border-image: url(:/base_dialog/res/images/base_dialog/button_normal.png);}"
    "QPushButton:focus{color:rgb(23,124,200);outline:none;border-image: url(:/base_dialog/res/images/base_dialog/button_hover.png);}"
    "QPushButton:pressed{color:rgb(37,37,40);font-size:14px;border-image: url(:/base_dialog/res/images/base_dialog/button_pressed.png);}"
    "QPushButton:hover{color:rgb(37,37,40);font-size:14px;border-image: url(:/base_dialog/res/images/base_dialog/button_hover.png);}";

} // namespace

// Creates no widgets, so the member pointers stay null until a subclass calls buildFrame; showing
// the dialog and pressing the mouse on it before that is not provided for, as mousePressEvent
// reads m_bgLabel.
DialogFrame::DialogFrame(QWidget* parent)
    : QDialog(parent)
{
}

void DialogFrame::buildFrame(QWidget* host, const QString& title, const QStringList& buttons, const QString& closeToolTip)
{
    m_pGridLayout = new QGridLayout(host);
    // Equal thirds to start with; a subclass changes the stretches to give the frame its size.
    for (int i = 0; i < 3; ++i) {
        m_pGridLayout->setRowStretch(i, 1);
        m_pGridLayout->setColumnStretch(i, 1);
    }

    // Background and content lie on top of each other; the content is the current page.
    auto* holder = new QWidget(host);
    auto* stack = new QStackedLayout(holder);
    // The default mode shows the current page alone and would hide the background behind the
    // content.
    stack->setStackingMode(QStackedLayout::StackAll);
    m_pGridLayout->addWidget(holder, 1, 1);
    PanelShape::attach(this, holder);

    m_pContentFrame = new QWidget(holder);
    m_bgLabel = new QLabel(holder);
    m_bgLabel->setObjectName(QStringLiteral("m_bgLabel"));
    m_bgLabel->setScaledContents(true);
    m_bgLabel->setStyleSheet(QString::fromLatin1(kBackgroundStyle));
    stack->addWidget(m_pContentFrame);
    stack->addWidget(m_bgLabel);
    stack->setCurrentWidget(m_pContentFrame);
    m_bgLabel->lower();

    m_pMainLayout = new QVBoxLayout(m_pContentFrame);
    m_pMainLayout->setContentsMargins(40, 40, 40, 40);

    auto* titleRow = new QHBoxLayout();
    auto* titleBlock = new QVBoxLayout();
    m_pTitleLabel = new QLabel(title, m_pContentFrame);
    m_pTitleLabel->setWordWrap(true);
    m_pTitleLabel->setStyleSheet(QString::fromLatin1(kTitleStyle));
    m_pTitleLabel->setFont(CSS::font());
    m_pTitleLabel->setAlignment(Qt::AlignCenter);
    m_pTitleLabel->raise();
    auto* rule = new QWidget(m_pContentFrame);
    rule->setObjectName(QStringLiteral("BaseDialog-line"));
    rule->setFixedHeight(2);
    rule->setStyleSheet(QString::fromLatin1(kRuleStyle));
    titleBlock->addWidget(m_pTitleLabel, 7);
    titleBlock->addWidget(rule, 1);

    m_pCloseButton = new QPushButton(m_pContentFrame);
    m_pCloseButton->setMaximumSize(20, 20);
    m_pCloseButton->setIcon(QIcon(QString::fromLatin1(kCloseIcon)));
    m_pCloseButton->setToolTip(closeToolTip);
    m_pCloseButton->setStyleSheet(QString::fromLatin1(kCloseStyle));
    // Made first, it would be what Return presses and where the focus lands: it takes neither.
    m_pCloseButton->setAutoDefault(false);
    m_pCloseButton->setFocusPolicy(Qt::NoFocus);

    // The close button stands in a column as wide as the empty column on the left, so that the
    // title and its rule keep to the middle line of the content below, button shown or not.
    auto* leftColumn = new QWidget(m_pContentFrame);
    auto* closeColumn = new QWidget(m_pContentFrame);
    auto* closeLayout = new QHBoxLayout(closeColumn);
    closeLayout->setContentsMargins(0, 0, 0, 0);
    closeLayout->addWidget(m_pCloseButton, 0, Qt::AlignRight | Qt::AlignTop);
    // Ignored keeps the button's own width out of the layout, so both side columns follow their
    // stretch alone: 1 : 12 : 1, or one fourteenth of the shared width each.
    for (QWidget* column : {leftColumn, closeColumn})
        column->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    titleRow->addWidget(leftColumn, 1);
    titleRow->addLayout(titleBlock, 12);
    titleRow->addWidget(closeColumn, 1);

    m_pContentWidget = new QWidget(m_pContentFrame);
    m_pContentWidget->setObjectName(QStringLiteral("ContentWidget"));

    m_pButtonsWidget = new QWidget(m_pContentFrame);
    m_pButtonsLayout = new QHBoxLayout(m_pButtonsWidget);

    // Title, content, buttons and the empty rest share the height about 1 : 3 : 2 : 1, as far as
    // their minimum sizes allow.
    m_pMainLayout->addLayout(titleRow, 1);
    m_pMainLayout->addWidget(m_pContentWidget, 3);
    m_pMainLayout->addWidget(m_pButtonsWidget, 2);
    m_pMainLayout->addStretch(1);
    connect(m_pCloseButton, &QPushButton::released, this, &DialogFrame::onCloseButtonClicked);

    // Last, because it needs the row's widget and layout from above.
    setButtons(buttons);
}

void DialogFrame::cleanButtons()
{
    // Deferred: the row is often replaced from a handler of one of its own buttons.
    for (QPushButton* button : qAsConst(m_buttons)) {
        // The old button lives until the event loop runs again, so it leaves the layout and is
        // hidden now; otherwise it would stand beside the new row.
        m_pButtonsLayout->removeWidget(button);
        button->hide();
        button->deleteLater();
    }
    // Emptied at once, so that indexes count the new buttons alone.
    m_buttons.clear();
}

void DialogFrame::setButtons(const QStringList& buttons)
{
    cleanButtons();
    for (const QString& text : buttons) {
        QPushButton* button = createButton(text, m_pButtonsWidget);
        connect(button, &QPushButton::clicked, this, &DialogFrame::onButtonClicked);
        // Sends the button's key events through eventFilter, which handles Return.
        button->installEventFilter(this);
        m_pButtonsLayout->addWidget(button, 1);
        m_buttons.append(button);
    }
}

void DialogFrame::setDefaultButton(int p_Index)
{
    // An index outside the row is ignored. The choice belongs to the button and goes with it, so
    // it has to be made again after setButtons.
    if (p_Index >= 0 && p_Index < m_buttons.size())
        m_buttons.at(p_Index)->setDefault(true);
}

void DialogFrame::setButtonsVisible(bool visible)
{
    m_pButtonsWidget->setVisible(visible);
}

void DialogFrame::hideCloseBtn()
{
    m_pCloseButton->hide();
}

void DialogFrame::onButtonClicked()
{
    // The sender tells which button was clicked, so one slot serves the whole row, and two buttons
    // with the same text still have different indexes. Called other than by a row button's signal,
    // this reports -1.
    emit buttonClicked(m_buttons.indexOf(qobject_cast<QPushButton*>(sender())));
}

void DialogFrame::onCloseButtonClicked()
{
    // Emits no buttonClicked: a handler of that signal does not hear of the close button.
    close();
}

void DialogFrame::mousePressEvent(QMouseEvent* e)
{
    // Both the frame and the mouse position are in global coordinates for the comparison. The
    // result is only logged; a press outside the frame does not close the dialog.
    const QRect frame(m_bgLabel->mapToGlobal(QPoint(0, 0)), m_bgLabel->size());
    qCDebug(lcWidgets) << QStringLiteral("%1::mousePressEvent").arg(QString::fromLatin1(metaObject()->className()))
                       << frame << e->globalPos() << frame.contains(e->globalPos());
    QDialog::mousePressEvent(e);
}


void DialogFrame::showEvent(QShowEvent* e)
{
    // The base class goes first, and a focus widget that is already set, for example by a
    // subclass, is then kept. setFocus works here even under a NoFocus policy, which rules Tab and
    // clicks but not calls.
    QDialog::showEvent(e);
    // The dialog holds the keys itself, so that opening puts the focus on no button.
    if (!focusWidget())
        setFocus(Qt::OtherFocusReason);
}

bool DialogFrame::eventFilter(QObject* watched, QEvent* event)
{
    // Return presses the focused row button, not the default one. Return on a row button has no
    // meaning of its own: row buttons are never what Return presses elsewhere (not auto-default).
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        auto* button = qobject_cast<QPushButton*>(watched);
        // The keypad's Enter carries KeypadModifier, which is masked out so that it counts like
        // Return; with Ctrl, Shift or Alt held the key goes on as usual. A replaced button still
        // waiting for deletion is no longer in m_buttons and is passed over.
        if (button && m_buttons.contains(button) && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            // A held key clicks once; its repeats are swallowed below without a click.
            if (!key->isAutoRepeat())
                button->click();
            // Stops the key here, or the dialog would go on to press its default button as well.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

QPushButton* DialogFrame::createButton(const QString& text, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setMaximumSize(100, 40);
    // Tab reaches it, a click keeps the focus where it is.
    button->setFocusPolicy(Qt::TabFocus);
    // A push button inside a QDialog is auto-default unless told otherwise, and Return would then
    // press one that nobody chose.
    button->setAutoDefault(false);
    button->setStyleSheet(QString::fromLatin1(kButtonStyle));
    button->setFont(CSS::font());
    button->raise();
    button->setAttribute(Qt::WA_TranslucentBackground);
    return button;
}

std::array<int, 3> DialogFrame::centredStretches(int available, int wanted)
{
    // With 1080 available and 300 wanted the result is 390, 300, 390. An odd remainder loses one
    // pixel to the division, which hardly matters for shares. Wanting 500 of 400 gives 0, 500, 0,
    // and the middle cell takes all the room.
    const int side = std::max(0, (available - wanted) / 2);
    return {side, std::max(0, wanted), side};
}
