#pragma once

#include <QDialog>
#include <QHash>
#include <QPixmap>
#include <QPointer>

#include <functional>
#include <memory>

class QLabel;
class QPropertyAnimation;
class QScrollBar;
class TextLines;

// The short-lived message: a white box with a centred, word-wrapped text over the main window. It
// is a notice, never the active window: shown without activating, it never takes the keyboard
// focus, so keys go on reaching the widget that had it. It fades out over two seconds and deletes
// itself. Its window is the box alone, so a press outside the box reaches whatever window lies
// below, in this program or another; one in this program also closes the toast at once. A lasting
// toast (one that says where a file is) neither fades nor goes on such a press: a press on the box
// closes it. Reached through information() and warning(); nobody keeps a pointer to it.
// The box holds its whole text: a longer one makes it taller, up to the window's height, then
// wider, up to its width (a window too small for the text leaves it the screen's available area);
// a word too wide for a line (a long file name) wraps between any two of its characters. A text
// that the area cannot hold either scrolls in a box of the area's size; it is laid out a few
// pages at a time as it is scrolled, so that however long it is, showing it stays quick.
// Toasts on screen together never cover each other: a new box takes the first free place below
// the middle of its window (then above it); with no place free it waits, unshown, until one is.
// At most MostWaiting toasts wait: a newer one takes the place of the oldest waiting one.
class MessageDialog : public QDialog
{
    Q_OBJECT
public:
    // The box is centred over the main window (setDefaultParent) and follows it while the toast
    // shows; without a main window over the parent's window, without either over the screen. The
    // parent (else the main window) owns the toast: it goes with it.
    MessageDialog(int style, QWidget* parent);
    ~MessageDialog() override;

    void setMymessage(QPixmap icon, QString text);
    // Shows the toast shaped for the desktop (DesktopCompositing) and starts its fade, or leaves
    // it waiting for a free place. A waiting toast with the text of one waiting already over the
    // same window is dropped: the one before says it. With MostWaiting waiting already, the
    // oldest of them is dropped.
    void showAnimation();
    // The window is the box alone; without compositing it is cut to the box's own pixels, as its
    // rounded corners would show black.
    void shapeForDesktop(bool composited);
    QString text() const;
    int style() const { return m_style; }

    // The window every toast goes over, and the owner of a toast without a parent; the main window
    // sets itself here.
    static void setDefaultParent(QWidget* window);

    static void information(QString text, QWidget* parent);
    static void warning(QString text, QWidget* parent);
    // A warning that stays, unfaded, until the user clicks it: one that names where a file is, or
    // a folder that stays unusable until the user acts. Not shown again while one with the text
    // shows over the same window.
    static void lastingWarning(QString text, QWidget* parent);
    // Whether the toast stays until it is clicked, instead of fading out; a click elsewhere
    // leaves it.
    void setLasting(bool lasting) { m_lasting = lasting; }
    bool isLasting() const { return m_lasting; }

    static constexpr int FadeMs = 2000;
    // Between the boxes of toasts stacked one below the other.
    static constexpr int StackGap = 8;
    // Toasts waiting for a place at most: messages that come faster than they can be shown do not
    // pile up as hidden windows.
    static constexpr int MostWaiting = 3;

    // The box in screen coordinates.
    QRect boxOnScreen() const;
    bool isWaiting() const;

    // The home place of a box of the size: centred over the window `over` (halves truncated),
    // then moved into the available area `area` as far as it must, so that it stays whole in the
    // area when the window reaches off it or under a panel.
    static QRect homeBox(const QRect& area, const QRect& over, const QSize& box);
    // The offsets below (positive) or above the home place that a stacked box tries, in order: the
    // home place itself, then one step lower at a time while the box stays in the area, then one
    // step higher at a time while it does.
    static QList<int> stackOffsets(const QRect& area, const QRect& home, int step);

    // The size of a box for a text, and whether the text scrolls in it.
    struct BoxFit
    {
        QSize size;
        bool scrolls = false;
    };
    // The height a text takes in lines of the width; where that is more than `limit`, any height
    // over it.
    using TextHeight = std::function<int(int width, int limit)>;
    // The box over a window of the size, in a screen of the available area: the least box where
    // that holds the text; else as tall as the window, then wider, up to the window's width; where
    // the window cannot hold the text (or is lower than the least box), the same within the area;
    // where the area cannot either, as large as the area, the text scrolling.
    static BoxFit boxFor(const QSize& window, const QSize& area, const TextHeight& textHeight);
    // The same within one room.
    static BoxFit boxWithin(const QSize& room, const TextHeight& textHeight);

public slots:
    void Destory();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    // The window the box is centred over.
    QWidget* hostWindow() const;
    // Sizes the box for its text and centres its home place over the host window, within the
    // host's screen.
    void placeOverHost();
    // The text's lines at the width, laid out as far as they have been.
    TextLines& linesAt(int p_width);
    // Gives the box, its picture (and the window's shape) and the text that size.
    void layOutBox(const BoxFit& p_fit);
    // Lays out and shows more of a scrolling text, down to two pages below what shows.
    void showMoreText();
    // Puts the window (the box) at the home place moved by the stacking offset.
    void placeBox();
    // Moves the box (and its text) to the first free place; false when there is none.
    bool takeFreePlace();
    void startShowing();
    static void showWaiting();

    QWidget* m_pContainer = nullptr;
    QLabel* m_pBackgroundLabel = nullptr;
    QLabel* m_pIconLabel = nullptr;
    // The text, or the first part of a scrolling one; the parts after it follow it as they are
    // laid out.
    QLabel* m_pTextLabel = nullptr;
    QWidget* m_pTextClip = nullptr;
    QWidget* m_pTextParts = nullptr;
    QScrollBar* m_pScrollBar = nullptr;
    QList<QLabel*> m_moreText;
    // The text's lines at each width the box has tried, as far as they have been laid out.
    QHash<int, std::shared_ptr<TextLines>> m_lines;
    // The lines shown, where those shown end in the text and the height they take.
    std::shared_ptr<TextLines> m_shownLines;
    bool m_shownScrolling = false;
    int m_shownEnd = 0;
    int m_shownHeight = 0;
    // The box for the window and area sizes it was found for.
    BoxFit m_fit;
    QSize m_fitWindow;
    QSize m_fitArea;
    bool m_fitFound = false;
    int m_style;
    QPropertyAnimation* m_pFade = nullptr;
    // The box's place in the middle of the host window, in screen coordinates.
    QRect m_homeBox;
    // Below (positive) or above the home place, for toasts stacked together.
    int m_stackOffset = 0;
    QString m_text;
    bool m_lasting = false;
};
