// Times showing long toasts over a main window that fills the screen's available area: each text
// is made a lasting warning (the box sized and the lines it shows laid out, its picture drawn),
// shown (placed, and cut to its picture where the desktop does not composite) and painted once;
// a text that scrolls is then scrolled to its end a page at a time, each step timed with its
// repaint. The texts: 1,380 CJK characters, a path of about 4,000 characters, 9,999 characters of
// words, Thai followed by emoji, and 100,000 characters. Goal: every step under 100 ms.
// Build (optimized, so that the figures mean something):
//   cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release && ninja -C build-rel bench_toasts
// Run: build-rel/bench/bench_toasts [runs]; QT_SCALE_FACTOR=2 for a screen of two pixels a unit,
// and under xvfb-run -s "-screen 0 1440x900x24" with QT_QPA_PLATFORM=xcb for a larger screen.
#include "bench/BenchSupport.h"
#include "widgets/MessageDialog.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScreen>
#include <QScrollBar>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

QString cjkText(int length)
{
    const QString sentence = QStringLiteral("文件在保存时被其他程序修改了，原来的文件保留在同一个文件夹中。");
    QString text;
    while (text.size() < length)
        text += sentence;
    return text.left(length);
}

QString pathText(int length)
{
    QString path = QStringLiteral("/home/teacher");
    for (int i = 0; path.size() < length; ++i)
        path += QStringLiteral("/Robotics_Club_Spring_Competition_Round_%1").arg(i);
    return QStringLiteral("无法保存文件 %1：权限不足").arg(path.left(length));
}

QString wordText(int length)
{
    QString text;
    for (int i = 0; text.size() < length; ++i)
        text += QStringLiteral("word%1 ").arg(i);
    return text.left(length);
}

QString thaiEmojiText(int length)
{
    QString text = QStringLiteral("ภาษาไทยข้อความ");
    while (text.size() < length)
        text += QStringLiteral("😀👨‍👩‍👧🇹🇭e\u0301");
    return text.left(length);
}

struct Timing
{
    double wallMs;
};

template <typename F>
Timing timed(F&& step)
{
    QElapsedTimer wall;
    wall.start();
    step();
    return {double(wall.nsecsElapsed()) / 1e6};
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    Bench::preparePlatform();
    QApplication app(argc, argv);
    Bench::Environment environment;
    const int runs = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 5;
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget window;
    window.setGeometry(area);
    window.show();
    MessageDialog::setDefaultParent(&window);
    std::printf("toasts over a window of %dx%d (the available area), %.1f pixels a unit, %d runs\n", area.width(),
                area.height(), qApp->devicePixelRatio(), runs);

    const QList<QPair<const char*, QString>> texts{{"1,380 CJK characters", cjkText(1380)},
                                                   {"a path of 4,000 characters", pathText(4000)},
                                                   {"9,999 characters of words", wordText(9999)},
                                                   {"Thai and emoji, 4,000 characters", thaiEmojiText(4000)},
                                                   {"100,000 characters of words", wordText(100000)},
                                                   {"100,000 CJK characters", cjkText(100000)}};
    // The fonts of each script load at their first use: apart from the figures.
    const Timing first = timed([&] {
        MessageDialog::lastingWarning(QStringLiteral("字 ไทย 😀 e\u0301 မြန်မာ हिन्दी"), &window);
        window.findChild<MessageDialog*>()->grab();
    });
    delete window.findChild<MessageDialog*>();
    std::printf("the first toast, its fonts loading: %.1f ms\n", first.wallMs);

    double worst = 0;
    for (const auto& [name, text] : texts) {
        std::vector<double> laidOut;
        std::vector<double> shown;
        std::vector<double> painted;
        std::vector<double> whole;
        std::vector<double> scrolls;
        QSize box;
        int parts = 0;
        for (int run = 0; run < runs; ++run) {
            // As MessageDialog::lastingWarning() does it, a step at a time.
            MessageDialog* toast = nullptr;
            const Timing sized = timed([&] {
                toast = new MessageDialog(3, &window);
                toast->setMymessage(QPixmap(), text);
                toast->setLasting(true);
            });
            const Timing showing = timed([&] { toast->showAnimation(); });
            const Timing painting = timed([&] { toast->grab(); });
            laidOut.push_back(sized.wallMs);
            shown.push_back(showing.wallMs);
            painted.push_back(painting.wallMs);
            whole.push_back(sized.wallMs + showing.wallMs + painting.wallMs);
            box = toast->boxOnScreen().size();
            // A page at a time to the end, each step with its repaint.
            if (auto* bar = toast->findChild<QScrollBar*>(); bar && bar->isVisible()) {
                for (int step = 0; step < 100000 && bar->value() < bar->maximum(); ++step) {
                    const Timing scrolled = timed([&] {
                        bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
                        toast->grab();
                    });
                    scrolls.push_back(scrolled.wallMs);
                }
            }
            parts = toast->findChildren<QObject*>(QStringLiteral("MessageDialog-text")).size();
            delete toast;
        }
        const double slowest = *std::max_element(whole.begin(), whole.end());
        const double slowestScroll = scrolls.empty() ? 0 : *std::max_element(scrolls.begin(), scrolls.end());
        worst = std::max({worst, slowest, slowestScroll});
        std::printf("%s: box %dx%d\n  sized and laid out %.1f ms, shown %.1f ms, painted %.1f ms (medians); in all "
                    "median %.1f ms, max %.1f ms\n",
                    name, box.width(), box.height(), median(laidOut), median(shown), median(painted), median(whole),
                    slowest);
        if (!scrolls.empty())
            std::printf("  scrolled to the end a page at a time (%zu pages, %d parts), each page laid out and painted: "
                        "median %.1f ms, max %.1f ms\n",
                        scrolls.size() / runs, parts, median(scrolls), slowestScroll);
    }
    std::printf("\nslowest step %.1f ms; goal: every step under 100 ms\n", worst);
    return 0;
}
