#include "widgets/MessageDialog.h"

#include "widgets/DesktopCompositing.h"
#include "widgets/PanelShape.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScreen>
#include <QTextBoundaryFinder>
#include <qdrawutil.h>

#include <algorithm>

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

QRect screenAreaAt(const QPoint& point)
{
    const QScreen* screen = QGuiApplication::screenAt(point);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

// The text as a label of the width shows it: every piece that no line may break (a file name, a
// path part) and that is wider than the width gets a break opportunity (a zero-width space)
// between each two of its characters, so that it wraps where it must and shows whole.
QString wrappableText(const QString& text, const QFontMetrics& metrics, int width)
{
    const QChar breakHere(0x200B);
    QString shown;
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
    int start = 0;
    while (start < text.size()) {
        int end = breaks.toNextBoundary();
        if (end <= start)
            end = text.size();
        const QString piece = text.mid(start, end - start);
        int wordEnd = piece.size();
        while (wordEnd > 0 && piece.at(wordEnd - 1).isSpace())
            --wordEnd;
        const QString word = piece.left(wordEnd);
        if (metrics.horizontalAdvance(word) > width) {
            QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, word);
            int from = 0;
            for (int to = characters.toNextBoundary(); to > from; to = characters.toNextBoundary()) {
                if (from > 0)
                    shown += breakHere;
                shown += word.midRef(from, to - from);
                from = to;
            }
            shown += piece.midRef(wordEnd);
        } else {
            shown += piece;
        }
        start = end;
    }
    return shown;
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
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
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
    m_pTextLabel = new QLabel(m_pContainer);
    m_pTextLabel->setObjectName(QStringLiteral("MessageDialog-text"));
    m_pTextLabel->setWordWrap(true);
    m_pTextLabel->setTextFormat(Qt::PlainText);
    m_pTextLabel->setAlignment(Qt::AlignCenter);
    m_pTextLabel->raise();
    m_pTextLabel->setAttribute(Qt::WA_TranslucentBackground);
    m_pTextLabel->ensurePolished();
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
    QSize box = boxSizeWithin(window);
    if (box.height() > qMax(kBoxHeight, window.height()))
        box = boxSizeWithin(area.size());
    layOutBox(box);
    m_homeBox = homeBox(area, over, box);
    placeBox();
}

int MessageDialog::textHeightAt(int p_boxWidth)
{
    if (!m_pTextLabel)
        return 0;
    const int width = p_boxWidth - 2 * kTextInset;
    m_pTextLabel->setText(wrappableText(m_text, m_pTextLabel->fontMetrics(), width));
    return m_pTextLabel->heightForWidth(width);
}

QSize MessageDialog::boxSizeWithin(const QSize& p_room)
{
    int width = kBoxWidth;
    for (;;) {
        const int height = qMax(kBoxHeight, textHeightAt(width) + 2 * kTextInsetVertical);
        // Wider only while that makes it lower: the least box stands even in a lower room.
        if (height <= qMax(p_room.height(), kBoxHeight) || width >= p_room.width())
            return QSize(width, height);
        width = qMin(width + kWidthStep, p_room.width());
    }
}

void MessageDialog::layOutBox(const QSize& p_box)
{
    const bool resized = m_pContainer->size() != p_box || m_pBackgroundLabel->pixmap(Qt::ReturnByValue).isNull();
    m_pContainer->setGeometry(QRect(QPoint(0, 0), p_box));
    m_pBackgroundLabel->setGeometry(QRect(QPoint(0, 0), p_box));
    if (resized)
        m_pBackgroundLabel->setPixmap(boxPicture(p_box, devicePixelRatioF()));
    if (m_pTextLabel) {
        m_pTextLabel->setGeometry(kTextInset, 0, p_box.width() - 2 * kTextInset, p_box.height());
        textHeightAt(p_box.width());
    }
    if (resized && isVisible())
        shapeForDesktop(DesktopCompositing::active());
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
    for (const int offset : stackOffsets(screenAreaAt(home.center()), home, home.height() + StackGap)) {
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
        // A lasting toast goes when it is clicked, and only then.
        if (boxOnScreen().contains(static_cast<QMouseEvent*>(event)->globalPos()) == m_lasting)
            close();
    }
    return QDialog::eventFilter(watched, event);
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
    showToast(kWarningIcon, text, parent, true);
}
