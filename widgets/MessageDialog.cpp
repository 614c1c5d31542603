#include "widgets/MessageDialog.h"

#include "widgets/DesktopCompositing.h"
#include "widgets/PanelShape.h"
#include "widgets/ScreenFit.h"
#include "widgets/TextLines.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QWheelEvent>
#include <qdrawutil.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

const char* const kInformationIcon = ":/messagedialog/res/images/messagedialog/mymessage_failed.png";
const char* const kWarningIcon = ":/messagedialog/res/images/messagedialog/mymessage_err.png";
const char* const kBoxPicture = ":/messagedialog/res/images/messagedialog/mymessage_background_white.png";
const char* const kBoxPicture2x = ":/messagedialog/res/images/messagedialog/mymessage_background_white@2x.png";

// The least box; a longer text makes it taller, then wider.
constexpr int kBoxWidth = 360;
constexpr int kBoxHeight = 80;
constexpr int kTextInset = 20;
// Above and below the text of a box taller than the least.
constexpr int kTextInsetVertical = 10;
// The box picture's rounded corners and shadowed edges, kept as drawn whatever the box's size.
constexpr int kPictureEdge = 12;
// A box as tall as its room grows wider by this much at a time.
constexpr int kWidthStep = 40;

QPointer<QWidget> s_defaultParent;
// Toasts on screen, and toasts waiting for a free place, oldest first.
QList<QPointer<MessageDialog>> s_shown;
QList<QPointer<MessageDialog>> s_waiting;

void dropGone(QList<QPointer<MessageDialog>>& toasts)
{
    toasts.removeAll(QPointer<MessageDialog>());
}

// A label for the text, or a part of it.
QLabel* textLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QStringLiteral("MessageDialog-text"));
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setAttribute(Qt::WA_TranslucentBackground);
    label->ensurePolished();
    return label;
}

// The box picture drawn at the size, its corners and edges as they are and its middle stretched;
// from the picture of twice the pixels on a screen of more pixels than units.
QPixmap boxPicture(const QSize& size, qreal ratio)
{
    const bool fine = ratio > 1.0;
    QPixmap source(QString::fromLatin1(fine ? kBoxPicture2x : kBoxPicture));
    // Sliced in its own pixels.
    source.setDevicePixelRatio(1.0);
    const int edge = fine ? 2 * kPictureEdge : kPictureEdge;
    QPixmap picture(size * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    if (source.isNull())
        return picture;
    QPainter painter(&picture);
    // The middle and the edges are of one colour along the box: only corners drawn at another
    // scale than their own pixels (a screen of one and a half pixels a unit) need smoothing, which
    // costs a screen-sized box tens of milliseconds.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, !qFuzzyCompare(kPictureEdge * ratio, qreal(edge)));
    qDrawBorderPixmap(&painter, QRect(QPoint(0, 0), size), QMargins(kPictureEdge, kPictureEdge, kPictureEdge, kPictureEdge),
                      source, source.rect(), QMargins(edge, edge, edge, edge));
    return picture;
}

void showToast(const char* icon, const QString& text, QWidget* parent, bool lasting = false)
{
    auto* dialog = new MessageDialog(3, parent);
    dialog->setMymessage(QPixmap(QString::fromLatin1(icon)), text);
    dialog->setLasting(lasting);
    dialog->showAnimation();
}

} // namespace

MessageDialog::MessageDialog(int style, QWidget* parent)
    : QDialog(parent ? parent : s_defaultParent.data())
    , m_style(style)
{
    // A notice, not a dialog: a tool tip's window is shown without activation on every platform
    // (on X11 the window manager passes it by), and it declines the focus when pressed, so keys
    // and shortcuts keep going to the window that had them.
    setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowOpacity(1.0);

    m_pContainer = new QWidget(this);
    m_pContainer->setWindowFlags(Qt::FramelessWindowHint | Qt::CustomizeWindowHint);
    m_pContainer->setAttribute(Qt::WA_OpaquePaintEvent);

    m_pBackgroundLabel = new QLabel(m_pContainer);
    m_pBackgroundLabel->setObjectName(QStringLiteral("MessageDialog-box"));
    m_pBackgroundLabel->lower();
    placeOverHost();
}

MessageDialog::~MessageDialog()
{
    s_shown.removeAll(this);
    s_waiting.removeAll(this);
    // Later: this toast may be going with its parent, and the waiting ones with it.
    if (!s_waiting.isEmpty() && qApp)
        QMetaObject::invokeMethod(qApp, &MessageDialog::showWaiting, Qt::QueuedConnection);
}

void MessageDialog::setDefaultParent(QWidget* window)
{
    s_defaultParent = window;
}

void MessageDialog::setMymessage(QPixmap icon, QString text)
{
    m_pIconLabel = new QLabel(m_pContainer);
    m_pIconLabel->setObjectName(QStringLiteral("MessageDialog-icon"));
    m_pIconLabel->setScaledContents(true);
    if (!icon.isNull()) {
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            icon.setDevicePixelRatio(screen->devicePixelRatio());
        m_pIconLabel->setPixmap(icon.scaled(90, 90, Qt::IgnoreAspectRatio, Qt::FastTransformation));
    }
    m_pIconLabel->setAttribute(Qt::WA_TranslucentBackground);
    m_pIconLabel->hide();

    m_text = text;
    // The text's place, which it scrolls in where the screen cannot hold it, with a scroll bar in
    // the box's margin then.
    m_pTextClip = new QWidget(m_pContainer);
    m_pTextClip->setAttribute(Qt::WA_TranslucentBackground);
    m_pTextParts = new QWidget(m_pTextClip);
    m_pTextParts->setAttribute(Qt::WA_TranslucentBackground);
    m_pTextLabel = textLabel(m_pTextParts);
    m_pScrollBar = new QScrollBar(Qt::Vertical, m_pContainer);
    m_pScrollBar->setFocusPolicy(Qt::NoFocus);
    m_pScrollBar->hide();
    connect(m_pScrollBar, &QScrollBar::valueChanged, this, [this](int value) {
        m_pTextParts->move(0, -value);
        showMoreText();
    });
    m_lines.clear();
    m_shownLines.reset();
    m_fitFound = false;
    placeOverHost();
}

QString MessageDialog::text() const
{
    return m_text;
}

void MessageDialog::showAnimation()
{
    if (m_pFade || isWaiting())
        return;
    dropGone(s_waiting);
    if (s_waiting.isEmpty() && takeFreePlace()) {
        startShowing();
        return;
    }
    for (const QPointer<MessageDialog>& waiting : qAsConst(s_waiting)) {
        if (waiting->parentWidget() == parentWidget() && waiting->text() == text()) {
            deleteLater();
            return;
        }
    }
    while (s_waiting.size() >= MostWaiting)
        s_waiting.takeFirst()->deleteLater();
    s_waiting.append(this);
}

QRect MessageDialog::boxOnScreen() const
{
    return QRect(m_pBackgroundLabel->mapToGlobal(QPoint(0, 0)), m_pBackgroundLabel->size());
}

bool MessageDialog::isWaiting() const
{
    return s_waiting.contains(const_cast<MessageDialog*>(this));
}

QWidget* MessageDialog::hostWindow() const
{
    if (s_defaultParent)
        return s_defaultParent->window();
    return parentWidget() ? parentWidget()->window() : nullptr;
}

void MessageDialog::placeOverHost()
{
    const QWidget* host = hostWindow();
    const QScreen* screen = host ? host->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 800, 600);
    const QRect over = host ? host->geometry() : area;
    // Within the window where the text fits there; a window too small for it leaves the box the
    // screen's area. A short text keeps the least box, even over a smaller window.
    const QSize window = over.intersected(area).size();
    if (!m_fitFound || window != m_fitWindow || area.size() != m_fitArea) {
        m_fit = boxFor(window, area.size(), [this](int width, int limit) {
            if (!m_pTextLabel || m_text.isEmpty())
                return 0;
            TextLines& lines = linesAt(width);
            lines.layOutTo(limit);
            return int(std::ceil(lines.height()));
        });
        m_fitWindow = window;
        m_fitArea = area.size();
        m_fitFound = true;
        layOutBox(m_fit);
        // The label's own measure has the last word: where it takes more than the lines did, the
        // text scrolls by that much rather than leave the box.
        if (m_pTextLabel && !m_fit.scrolls
            && m_pTextLabel->heightForWidth(m_pTextLabel->width()) > m_fit.size.height() - 2 * kTextInsetVertical)
            m_fit.scrolls = true;
    }
    layOutBox(m_fit);
    m_homeBox = homeBox(area, over, m_fit.size);
    placeBox();
}

TextLines& MessageDialog::linesAt(int p_width)
{
    std::shared_ptr<TextLines>& lines = m_lines[p_width];
    if (!lines)
        lines = std::make_shared<TextLines>(m_text, m_pTextLabel->font(), p_width);
    return *lines;
}

MessageDialog::BoxFit MessageDialog::boxWithin(const QSize& room, const TextHeight& textHeight)
{
    // The least box stands even in a lower room.
    const int tallest = qMax(room.height(), kBoxHeight);
    const int limit = tallest - 2 * kTextInsetVertical;
    auto heightAt = [&](int boxWidth) { return textHeight(boxWidth - 2 * kTextInset, limit); };
    auto boxOf = [](int boxWidth, int height) {
        return BoxFit{QSize(boxWidth, qMax(kBoxHeight, height + 2 * kTextInsetVertical)), false};
    };
    const int least = heightAt(kBoxWidth);
    if (least <= limit)
        return boxOf(kBoxWidth, least);
    const int widest = qMax(kBoxWidth, room.width());
    const int steps = (widest - kBoxWidth + kWidthStep - 1) / kWidthStep;
    auto widthOf = [&](int step) { return qMin(kBoxWidth + step * kWidthStep, widest); };
    int fitting = steps;
    int fittingHeight = steps > 0 ? heightAt(widest) : least;
    if (fittingHeight > limit)
        return BoxFit{QSize(widest, tallest), true};
    // The least width that holds the text: a wider box never takes more lines.
    int failing = 0;
    while (fitting - failing > 1) {
        const int middle = failing + (fitting - failing) / 2;
        const int height = heightAt(widthOf(middle));
        if (height <= limit) {
            fitting = middle;
            fittingHeight = height;
        } else {
            failing = middle;
        }
    }
    return boxOf(widthOf(fitting), fittingHeight);
}

MessageDialog::BoxFit MessageDialog::boxFor(const QSize& window, const QSize& area, const TextHeight& textHeight)
{
    const BoxFit inWindow = boxWithin(window, textHeight);
    if (!inWindow.scrolls)
        return inWindow;
    return boxWithin(area, textHeight);
}

void MessageDialog::layOutBox(const BoxFit& p_fit)
{
    const QSize box = p_fit.size;
    const bool resized = m_pContainer->size() != box || m_pBackgroundLabel->pixmap(Qt::ReturnByValue).isNull();
    m_pContainer->setGeometry(QRect(QPoint(0, 0), box));
    m_pBackgroundLabel->setGeometry(QRect(QPoint(0, 0), box));
    if (resized)
        m_pBackgroundLabel->setPixmap(boxPicture(box, devicePixelRatioF()));
    if (resized && isVisible())
        shapeForDesktop(DesktopCompositing::active());
    if (!m_pTextLabel)
        return;

    // A scrolling text has its scroll bar beside it, in the box's margin where that is wide enough.
    const int bar = p_fit.scrolls ? m_pScrollBar->sizeHint().width() : 0;
    const int width = box.width() - 2 * kTextInset - qMax(0, bar - kTextInset / 2);
    if (p_fit.scrolls) {
        const int height = box.height() - 2 * kTextInsetVertical;
        m_pTextClip->setGeometry(kTextInset, kTextInsetVertical, width, height);
        m_pScrollBar->setGeometry(kTextInset + width, kTextInsetVertical, bar, height);
        m_pScrollBar->setPageStep(height);
        m_pScrollBar->setSingleStep(m_pTextLabel->fontMetrics().lineSpacing());
    } else {
        m_pTextClip->setGeometry(kTextInset, 0, width, box.height());
    }
    m_pScrollBar->setVisible(p_fit.scrolls);
    TextLines& lines = linesAt(width);
    if (!p_fit.scrolls) {
        // The whole text, centred in the box.
        m_pTextLabel->setGeometry(0, 0, width, box.height());
        m_pTextParts->resize(width, box.height());
    }
    if (m_shownLines.get() == &lines && m_shownScrolling == p_fit.scrolls)
        return;

    m_shownLines = m_lines.value(width);
    m_shownScrolling = p_fit.scrolls;
    qDeleteAll(m_moreText);
    m_moreText.clear();
    m_shownEnd = 0;
    m_shownHeight = 0;
    {
        const QSignalBlocker still(m_pScrollBar);
        m_pScrollBar->setRange(0, 0);
    }
    m_pTextParts->move(0, 0);
    if (p_fit.scrolls) {
        showMoreText();
        return;
    }
    lines.layOutTo(std::numeric_limits<qreal>::max());
    m_pTextLabel->setText(lines.shown(0, lines.end()));
    m_shownEnd = lines.end();
}

void MessageDialog::showMoreText()
{
    if (!m_shownLines || !m_fit.scrolls)
        return;
    TextLines& lines = *m_shownLines;
    const int page = qMax(1, m_pTextClip->height());
    const int wanted = m_pScrollBar->value() + 3 * page;
    const int width = lines.width();
    while (m_shownHeight < wanted && m_shownEnd < m_text.size()) {
        // A part of about a page: its label lays out no more than that when it is painted.
        lines.layOutTo(lines.height() + page);
        const int to = lines.settledEnd();
        if (to <= m_shownEnd)
            continue;
        QLabel* label = m_pTextLabel;
        if (m_shownEnd > 0) {
            label = textLabel(m_pTextParts);
            m_moreText.append(label);
        }
        label->setText(lines.shown(m_shownEnd, to));
        const int height = label->heightForWidth(width);
        label->setGeometry(0, m_shownHeight, width, height);
        label->show();
        m_shownHeight += height;
        m_shownEnd = to;
    }
    m_pTextParts->resize(width, m_shownHeight);
    const QSignalBlocker still(m_pScrollBar);
    m_pScrollBar->setRange(0, qMax(0, m_shownHeight - page));
}

QRect MessageDialog::homeBox(const QRect& area, const QRect& over, const QSize& box)
{
    const QPoint centre = over.topLeft() + QPoint(over.width() / 2, over.height() / 2);
    QRect home(QPoint(centre.x() - box.width() / 2, centre.y() - box.height() / 2), box);
    home.moveLeft(qBound(area.left(), home.left(), qMax(area.left(), area.right() + 1 - box.width())));
    home.moveTop(qBound(area.top(), home.top(), qMax(area.top(), area.bottom() + 1 - box.height())));
    return home;
}

QList<int> MessageDialog::stackOffsets(const QRect& area, const QRect& home, int step)
{
    // The middle first, whether in the area or not: with nothing else shown a toast always shows.
    QList<int> offsets{0};
    for (int k = 1; home.translated(0, k * step).bottom() <= area.bottom(); ++k)
        offsets << k * step;
    for (int k = 1; home.translated(0, -k * step).top() >= area.top(); ++k)
        offsets << -k * step;
    return offsets;
}

void MessageDialog::placeBox()
{
    setGeometry(m_homeBox.translated(0, m_stackOffset));
}

bool MessageDialog::takeFreePlace()
{
    dropGone(s_shown);
    placeOverHost();
    const QRect home = m_homeBox;
    auto isFree = [](const QRect& box) {
        return std::none_of(s_shown.cbegin(), s_shown.cend(),
                            [&box](const QPointer<MessageDialog>& t) { return t->boxOnScreen().intersects(box); });
    };
    for (const int offset : stackOffsets(ScreenFit::availableAreaAt(home.center()), home, home.height() + StackGap)) {
        if (isFree(home.translated(0, offset))) {
            m_stackOffset = offset;
            placeBox();
            return true;
        }
    }
    return false;
}

void MessageDialog::startShowing()
{
    shapeForDesktop(DesktopCompositing::active());
    show();
    s_shown.append(this);
    // The window may still be on its way to its place (maximised at start-up, say).
    if (QWidget* host = hostWindow())
        host->installEventFilter(this);

    // A child of the toast: it goes with the toast and never touches it afterwards.
    m_pFade = new QPropertyAnimation(this, "windowOpacity", this);
    m_pFade->setDuration(FadeMs);
    m_pFade->setKeyValueAt(0.0, 1.0);
    m_pFade->setKeyValueAt(0.5, 0.7);
    m_pFade->setKeyValueAt(1.0, 0.0);
    m_pFade->setEasingCurve(QEasingCurve::Linear);
    connect(m_pFade, &QPropertyAnimation::finished, this, &MessageDialog::Destory);
    if (!m_lasting)
        m_pFade->start();
}

void MessageDialog::showWaiting()
{
    dropGone(s_waiting);
    const QList<QPointer<MessageDialog>> waiting = s_waiting;
    for (const QPointer<MessageDialog>& toast : waiting) {
        if (toast && toast->takeFreePlace()) {
            s_waiting.removeAll(toast.data());
            toast->startShowing();
        }
    }
}

void MessageDialog::shapeForDesktop(bool composited)
{
    if (composited) {
        clearMask();
        return;
    }
    // Only the box's own pixels make the window: its rounded corners would show black.
    setMask(PanelShape::paintedRegion(this, m_pBackgroundLabel));
}

bool MessageDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == hostWindow() && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
        placeOverHost();
        return QDialog::eventFilter(watched, event);
    }
    if (event->type() == QEvent::MouseButtonPress) {
        // A lasting toast goes when it is clicked, and only then; a press on the scroll bar of a
        // scrolling text scrolls it.
        const QPoint at = static_cast<QMouseEvent*>(event)->globalPos();
        const bool onBar = m_pScrollBar && m_pScrollBar->isVisible()
                           && QRect(m_pScrollBar->mapToGlobal(QPoint(0, 0)), m_pScrollBar->size()).contains(at);
        if (boxOnScreen().contains(at) == m_lasting && !onBar)
            close();
    }
    return QDialog::eventFilter(watched, event);
}

void MessageDialog::wheelEvent(QWheelEvent* event)
{
    // Over the text (whose labels pass the wheel on) as over the bar.
    if (m_pScrollBar && m_pScrollBar->isVisible())
        QCoreApplication::sendEvent(m_pScrollBar, event);
    else
        QDialog::wheelEvent(event);
}

void MessageDialog::showEvent(QShowEvent* event)
{
    // The window is the box alone: a press outside it goes to the window below. Those of this
    // program are watched on their way, never taken, to close the toast.
    qApp->installEventFilter(this);
    QDialog::showEvent(event);
}

void MessageDialog::hideEvent(QHideEvent* event)
{
    qApp->removeEventFilter(this);
    QDialog::hideEvent(event);
}

void MessageDialog::Destory()
{
    deleteLater();
}

void MessageDialog::information(QString text, QWidget* parent)
{
    showToast(kInformationIcon, text, parent);
}

void MessageDialog::warning(QString text, QWidget* parent)
{
    showToast(kWarningIcon, text, parent);
}

void MessageDialog::lastingWarning(QString text, QWidget* parent)
{
    // One on screen with the text still says it until it is clicked: the same failure met again
    // (a download tried twice) does not pile up boxes.
    QWidget* owner = parent ? parent : s_defaultParent.data();
    for (const QPointer<MessageDialog>& shown : qAsConst(s_shown)) {
        if (shown && shown->isLasting() && shown->parentWidget() == owner && shown->text() == text)
            return;
    }
    showToast(kWarningIcon, text, parent, true);
}
